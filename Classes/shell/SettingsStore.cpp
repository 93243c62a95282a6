#include "shell/SettingsStore.h"

#include "engine/store/UserDefault.h"

using engine::UserDefault;

void SettingsStore::setInt(const std::string& key, int value) {
    UserDefault::getInstance()->setIntegerForKey(key, value);
    UserDefault::getInstance()->flush();
}

void SettingsStore::setBool(const std::string& key, bool value) {
    UserDefault::getInstance()->setBoolForKey(key, value);
    UserDefault::getInstance()->flush();
}

void SettingsStore::setFloat(const std::string& key, float value) {
    UserDefault::getInstance()->setFloatForKey(key, value);
    UserDefault::getInstance()->flush();
}

void SettingsStore::setString(const std::string& key, const std::string& value) {
    UserDefault::getInstance()->setStringForKey(key, value);
    UserDefault::getInstance()->flush();
}

int SettingsStore::getInt(const std::string& key) {
    return UserDefault::getInstance()->getIntegerForKey(key, 0);
}

bool SettingsStore::getBool(const std::string& key) {
    return UserDefault::getInstance()->getBoolForKey(key, false);
}

float SettingsStore::getFloat(const std::string& key) {
    return UserDefault::getInstance()->getFloatForKey(key, 0.f);
}

std::string SettingsStore::getString(const std::string& key) {
    return UserDefault::getInstance()->getStringForKey(key, std::string());
}
