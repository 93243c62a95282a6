#include "bridge/NativeBridge.h"

#include "engine/audio/SoundPlayer.h"
#include "engine/host/HostBridge.h"
#include "shell/GameGlobals.h"
#include "shell/SettingsStore.h"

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
    SettingsStore::setInt(key, value);
}

void NativeBridge::SetUserDefaultBool(const std::string& key, bool value) {
    SettingsStore::setBool(key, value);
}

void NativeBridge::SetUserDefaultFloat(const std::string& key, float value) {
    SettingsStore::setFloat(key, value);
}

void NativeBridge::SetUserDefaultString(const std::string& key, const std::string& value) {
    SettingsStore::setString(key, value);
}

int NativeBridge::GetUserDefaultInt(const std::string& key) {
    return SettingsStore::getInt(key);
}

bool NativeBridge::GetUserDefaultBool(const std::string& key) {
    return SettingsStore::getBool(key);
}

float NativeBridge::GetUserDefaultFloat(const std::string& key) {
    return SettingsStore::getFloat(key);
}

std::string NativeBridge::GetUserDefaultString(const std::string& key) {
    return SettingsStore::getString(key);
}
