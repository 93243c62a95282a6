#include "bridge/NativeBridge.h"

#include "engine/store/UserDefault.h"

using engine::UserDefault;

void NativeBridge::SetUserDefaultInt(std::string key, int value) {
    UserDefault::getInstance()->setIntegerForKey(key, value);
    UserDefault::getInstance()->flush();
}

void NativeBridge::SetUserDefaultBool(std::string key, bool value) {
    UserDefault::getInstance()->setBoolForKey(key, value);
    UserDefault::getInstance()->flush();
}

void NativeBridge::SetUserDefaultFloat(std::string key, float value) {
    UserDefault::getInstance()->setFloatForKey(key, value);
    UserDefault::getInstance()->flush();
}

void NativeBridge::SetUserDefaultString(std::string key, std::string value) {
    UserDefault::getInstance()->setStringForKey(key, value);
    UserDefault::getInstance()->flush();
}

int NativeBridge::GetUserDefaultInt(std::string key) { return UserDefault::getInstance()->getIntegerForKey(key, 0); }

bool NativeBridge::GetUserDefaultBool(std::string key) { return UserDefault::getInstance()->getBoolForKey(key, false); }

float NativeBridge::GetUserDefaultFloat(std::string key) {
    return UserDefault::getInstance()->getFloatForKey(key, 0.f);
}

std::string NativeBridge::GetUserDefaultString(std::string key) {
    return UserDefault::getInstance()->getStringForKey(key, std::string());
}
