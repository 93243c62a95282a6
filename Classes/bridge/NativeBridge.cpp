/*
 * Creates the bridge singleton on demand and passes static calls on to the sound player, the
 * host's main activity and the settings store. The instance holds no state that these methods use.
 * soundOn and soundOff are the volume functions with the singleton ensured first, while
 * HostCallbacks calls the volume functions directly. Each setter pairs its write with a flush, and
 * the getters supply 0, false or an empty string for an absent key.
 */
#include "bridge/NativeBridge.h"

#include "engine/audio/SoundPlayer.h"
#include "engine/host/HostBridge.h"
#include "engine/store/UserDefault.h"
#include "shell/GameGlobals.h"

using engine::UserDefault;

namespace {
// Held for the process; a plain pointer so that nothing is torn down behind the engine at exit.
NativeBridge* g_bridge = nullptr;

constexpr float kHostMusicVolume = 0.25f;
constexpr float kHostEffectsVolume = 1.f;
}  // namespace

NativeBridge* NativeBridge::getInstance() {
    // There is no lock around the check and the creation, so the first call has to come from the
    // main thread.
    if (!g_bridge) {
        g_bridge = new NativeBridge();
        g_bridge->init();
    }
    return g_bridge;
}

bool NativeBridge::exists() {
    return g_bridge != nullptr;
}

void NativeBridge::destroyInstance() {
    delete g_bridge;
    g_bridge = nullptr;
}

bool NativeBridge::init() {
    return true;
}

void NativeBridge::ExitGame() {
    engine::callStaticMethod(AppActivityPath, "exitGame", "()V");
}

void NativeBridge::soundOn() {
    getInstance();
    soundOnVolumes();
}

void NativeBridge::soundOff() {
    getInstance();
    soundOffVolumes();
}

void NativeBridge::soundOnVolumes() {
    // While isMusicOn is false the volumes stay as they are, so a host report does not bring back
    // sound the game has switched off.
    if (!isMusicOn) return;
    engine::SoundPlayer::getInstance()->setBackgroundMusicVolume(kHostMusicVolume);
    engine::SoundPlayer::getInstance()->setEffectsVolume(kHostEffectsVolume);
}

// Mutes whatever isMusicOn says. As soundOnVolumes restores fixed levels, no earlier volume has to
// be remembered here.
void NativeBridge::soundOffVolumes() {
    engine::SoundPlayer::getInstance()->setBackgroundMusicVolume(0.f);
    engine::SoundPlayer::getInstance()->setEffectsVolume(0.f);
}

void NativeBridge::shareComplate() {
    getInstance();
}

void NativeBridge::SetUserDefaultInt(const std::string& key, int value) {
    UserDefault::getInstance()->setIntegerForKey(key, value);
    UserDefault::getInstance()->flush();
}

void NativeBridge::SetUserDefaultBool(const std::string& key, bool value) {
    UserDefault::getInstance()->setBoolForKey(key, value);
    UserDefault::getInstance()->flush();
}

void NativeBridge::SetUserDefaultFloat(const std::string& key, float value) {
    UserDefault::getInstance()->setFloatForKey(key, value);
    UserDefault::getInstance()->flush();
}

void NativeBridge::SetUserDefaultString(const std::string& key, const std::string& value) {
    UserDefault::getInstance()->setStringForKey(key, value);
    UserDefault::getInstance()->flush();
}

int NativeBridge::GetUserDefaultInt(const std::string& key) {
    return UserDefault::getInstance()->getIntegerForKey(key, 0);
}

bool NativeBridge::GetUserDefaultBool(const std::string& key) {
    return UserDefault::getInstance()->getBoolForKey(key, false);
}

float NativeBridge::GetUserDefaultFloat(const std::string& key) {
    return UserDefault::getInstance()->getFloatForKey(key, 0.f);
}

std::string NativeBridge::GetUserDefaultString(const std::string& key) {
    return UserDefault::getInstance()->getStringForKey(key, std::string());
}
