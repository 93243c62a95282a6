#pragma once

#include <string>

#include "engine/core/Layer.h"

/// The game's door to the host: static calls into the app's Java side and the settings-store wrappers that
/// every scene uses. Each setter writes and flushes at once; an absent key reads as the getter's default.
class NativeBridge : public engine::Layer {
public:
    /// The singleton, created (and initialised) on first use; it lives for the process.
    static NativeBridge* getInstance();
    /// Whether the singleton was created.
    [[nodiscard]] static bool exists();
    /// Forgets the singleton (a new desktop session plays a new process).
    static void destroyInstance();
    bool init();

    /// "exitGame" on the main activity: the host decides how the app is left.
    static void ExitGame();

    /// Host reports of the main activity, run on the main thread: each makes sure the singleton exists, then acts.
    static void soundOn();
    static void soundOff();
    static void shareComplate();
    /// The volume changes of soundOn and soundOff alone. They touch no node, so HostCallbacks applies them at
    /// once on the host's thread, under the engine's frame lock.
    static void soundOnVolumes();
    static void soundOffVolumes();

    static void SetUserDefaultInt(const std::string& key, int value);
    static void SetUserDefaultBool(const std::string& key, bool value);
    static void SetUserDefaultFloat(const std::string& key, float value);
    static void SetUserDefaultString(const std::string& key, const std::string& value);

    static int GetUserDefaultInt(const std::string& key);
    static bool GetUserDefaultBool(const std::string& key);
    static float GetUserDefaultFloat(const std::string& key);
    static std::string GetUserDefaultString(const std::string& key);
};
