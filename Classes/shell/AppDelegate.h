#pragma once

#include "engine/host/Application.h"

/// The application object: fits the screen at launch, writes the launch keys, restores the sound switches
/// and runs the first scene; silences and restores sound when the app leaves and returns.
class AppDelegate : public engine::Application {
public:
    AppDelegate();
    ~AppDelegate() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    /// The Android glue calls these two on the host's thread under the engine's frame lock: they touch only the
    /// frame loop and the sound player, never a node.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    /// Music switch: stores it and sets the music volume (0.15 on, 0 off).
    static void setMusicStatus(float on);
    /// Sound-effects switch: stores it and sets the effects volume (1.0 on, 0 off).
    static void setSoundStatus(float on);
    /// The one sound button of the main screen and the settings panel: both switches, music first.
    static void setSoundSwitches(bool on);

    /// Fits the design space to the window and publishes the layout globals.
    static void fitScreen();
    /// The first-launch defaults, committed as one block so that an interrupted first launch is redone.
    static void writeFirstLaunchDefaults();
};

/// Runs the game's first scene at launch, with the ad manager's banner squeeze hooked onto every later scene change.
/// Start-up sits below the menus and the bridge and includes neither: this is defined beside the first scene, in
/// menus/SplashScreen.cpp.
void runFirstScene();
