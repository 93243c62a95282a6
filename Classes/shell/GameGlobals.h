#pragma once

#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "shell/DesignSpace.h"

// Layout published by start-up; every scene lays out with these.
extern engine::Size designResolutionSize;
extern engine::Size CurscreenSize;
extern engine::Size deviceResolutionSize;
extern float deviceResolutionScale;
extern float designResolutionScale;
extern engine::Size ViewResolutionSize;
extern engine::Size screenSize;
extern float GameLayerPositionX;
extern float GameLayerPositionY;
extern float LongdeviceScaleYDiff;

// Sound switches, mirrored in the store under "isMusicOn" and "isSoundOn".
extern bool isMusicOn;
extern bool isSoundOn;

// The run's progress: fresh at every launch, never stored.
extern int Which_Level;
extern int Is_Level_Complated[15];

// Item chosen last in each makeup and dress-up category (index from 0).
extern int Blush_count;
extern int Eyeball_count;
extern int EyeLine_Count;
extern int Lip_Count;
extern int eyeShadow_Count;
extern int Necklace_Count;
extern int Eye_Maskara;
extern int Hair_Count;
extern int Earring_count;
extern int EyeBrow_Count;
extern int Dress_Count;
extern int Bag_Count;
extern int Gloves_Count;
extern int Crown_Count;
extern int Shoes_Count;
extern int Boy_Top;
extern int Boy_Bottom;
extern int Boy_Shoes;
extern int Boy_Necklash;
extern int Boy_Crown;

// Store links of other games, filled by the splash screen.
extern std::vector<std::string> More_Link;
// Ad network sequences and the full-screen interval, loaded from the store by the ad manager.
extern std::vector<std::string> BannerAd;
extern std::vector<std::string> FullAd;
extern std::vector<std::string> RewardAd;
extern int SECOND_AFTER_AD;

// Class of the app's main activity, used for every host call.
extern std::string AppActivityPath;
extern std::string AppActivityPath1;

/// Puts every global back to its value at load, as a new launch of the process finds them (hosts that launch
/// the game more than once in one process call it before each launch).
void resetGameGlobals();

/// One selection count by its global's name, for dumps and tests; null for an unknown name.
int* selectionCount(const std::string& name);
/// The names of all selection counts, in their table order.
const std::vector<std::string>& selectionCountNames();
