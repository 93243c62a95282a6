#include "engine/store/UserDefault.h"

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

}  // namespace

UserDefault* UserDefault::getInstance() {
    const std::lock_guard<std::recursive_mutex> lock(instanceMutex());
    if (!instance()) {
        instance() = std::make_unique<SqliteUserDefault>(getDataFolder());
        instance()->finishOpening();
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
    return folderSetting();
}

void UserDefault::destroyInstance() {
    const std::lock_guard<std::recursive_mutex> lock(instanceMutex());
    instance().reset();
}

}  // namespace engine
