#include "engine/store/UserDefault.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "store/SqliteUserDefault.h"

namespace engine {

namespace {

std::recursive_mutex& instanceMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::unique_ptr<SqliteUserDefault>& instance() {
    static std::unique_ptr<SqliteUserDefault> store;
    return store;
}

std::string& folderSetting() {
    static std::string folder;
    return folder;
}

std::string defaultFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid for XDG_DATA_HOME and are ignored.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/wedding-salon";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0') return {};
    return std::string(home) + "/.local/share/wedding-salon";
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    const std::lock_guard<std::recursive_mutex> lock(instanceMutex());
    if (!instance()) {
        instance() = std::make_unique<SqliteUserDefault>(getDataFolder());
        instance()->emitOpenTraces();
    }
    return instance().get();
}

void UserDefault::setDataFolder(const std::string& folder) {
    const std::lock_guard<std::recursive_mutex> lock(instanceMutex());
    instance().reset();
    folderSetting() = folder;
}

std::string UserDefault::getDataFolder() {
    const std::lock_guard<std::recursive_mutex> lock(instanceMutex());
    return folderSetting().empty() ? defaultFolder() : folderSetting();
}

void UserDefault::destroyInstance() {
    const std::lock_guard<std::recursive_mutex> lock(instanceMutex());
    instance().reset();
}

}  // namespace engine
