#pragma once

#include <string>

/// The game's typed access to the settings store: every write is flushed at once, and an absent key reads as the
/// getter's default (0, false, 0.0 or the empty string). `NativeBridge` offers these same calls to the scenes under
/// the game's names; start-up uses them here, below the bridge.
class SettingsStore {
public:
    static void setInt(const std::string& key, int value);
    static void setBool(const std::string& key, bool value);
    static void setFloat(const std::string& key, float value);
    static void setString(const std::string& key, const std::string& value);

    [[nodiscard]] static int getInt(const std::string& key);
    [[nodiscard]] static bool getBool(const std::string& key);
    [[nodiscard]] static float getFloat(const std::string& key);
    [[nodiscard]] static std::string getString(const std::string& key);
};
