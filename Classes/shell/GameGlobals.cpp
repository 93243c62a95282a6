/*
 * Defines the state shared by all scenes: layout values, sound switches, level progress, selection
 * counters and link lists. The counters are plain globals, and one table also pairs each with its
 * name, so resetting, lookup by name and listing the names all work from the same entries.
 */
#include "shell/GameGlobals.h"

#include <utility>

#include "BuildSettings.h"

engine::Size designResolutionSize = kDesignSize;
engine::Size CurscreenSize{0.f, 0.f};
engine::Size deviceResolutionSize = kDesignSize;
float deviceResolutionScale = 0.f;
float designResolutionScale = 0.f;
engine::Size ViewResolutionSize = kDesignSize;
// Stays zero until fitScreen picks the portrait or landscape design size.
engine::Size screenSize{0.f, 0.f};
float GameLayerPositionX = 0.f;
float GameLayerPositionY = 0.f;
float LongdeviceScaleYDiff = 0.f;

bool isMusicOn = true;
bool isSoundOn = true;

int Which_Level = 1;
int Is_Level_Complated[15] = {};

int Blush_count = 0;
int Eyeball_count = 0;
int EyeLine_Count = 0;
int Lip_Count = 0;
int eyeShadow_Count = 0;
int Necklace_Count = 0;
int Eye_Maskara = 0;
int Hair_Count = 0;
int Earring_count = 0;
int EyeBrow_Count = 0;
int Dress_Count = 0;
int Bag_Count = 0;
int Gloves_Count = 0;
int Crown_Count = 0;
int Shoes_Count = 0;
int Boy_Top = 0;
int Boy_Bottom = 0;
int Boy_Shoes = 0;
int Boy_Necklash = 0;
int Boy_Crown = 0;

std::vector<std::string> More_Link;
std::vector<std::string> BannerAd;
std::vector<std::string> FullAd;
std::vector<std::string> RewardAd;
int SECOND_AFTER_AD = 0;

std::string AppActivityPath = build_settings::MainActivity;
std::string AppActivityPath1 = build_settings::MainActivity;

namespace {
// Holds addresses, not values, so changes made through the table and through the globals are the
// same. A new counter needs an entry here, or reset and lookup will miss it.
const std::vector<std::pair<std::string, int*>>& countTable() {
    // clang-format off
    static const std::vector<std::pair<std::string, int*>> table = {
        {"Blush_count", &Blush_count},   {"Eyeball_count", &Eyeball_count},     {"EyeLine_Count", &EyeLine_Count},
        {"Lip_Count", &Lip_Count},       {"eyeShadow_Count", &eyeShadow_Count}, {"Necklace_Count", &Necklace_Count},
        {"Eye_Maskara", &Eye_Maskara},   {"Hair_Count", &Hair_Count},           {"Earring_count", &Earring_count},
        {"EyeBrow_Count", &EyeBrow_Count}, {"Dress_Count", &Dress_Count},       {"Bag_Count", &Bag_Count},
        {"Gloves_Count", &Gloves_Count}, {"Crown_Count", &Crown_Count},         {"Shoes_Count", &Shoes_Count},
        {"Boy_Top", &Boy_Top},           {"Boy_Bottom", &Boy_Bottom},           {"Boy_Shoes", &Boy_Shoes},
        {"Boy_Necklash", &Boy_Necklash}, {"Boy_Crown", &Boy_Crown},
    };
    // clang-format on
    return table;
}
}  // namespace

// Repeats the initial values given at the definitions above, so a changed default has to be
// changed in both places.
void resetGameGlobals() {
    designResolutionSize = kDesignSize;
    CurscreenSize = engine::Size(0.f, 0.f);
    deviceResolutionSize = kDesignSize;
    deviceResolutionScale = 0.f;
    designResolutionScale = 0.f;
    ViewResolutionSize = kDesignSize;
    screenSize = engine::Size(0.f, 0.f);
    GameLayerPositionX = GameLayerPositionY = LongdeviceScaleYDiff = 0.f;
    isMusicOn = isSoundOn = true;
    Which_Level = 1;
    for (int& done : Is_Level_Complated) done = 0;
    for (const auto& entry : countTable()) *entry.second = 0;
    More_Link.clear();
    BannerAd.clear();
    FullAd.clear();
    RewardAd.clear();
    SECOND_AFTER_AD = 0;
    AppActivityPath = build_settings::MainActivity;
    AppActivityPath1 = build_settings::MainActivity;
}

// Returns a writable pointer to the global itself, or null for an unknown name. The match is exact
// and the spellings vary: "Blush_count" is found, "Blush_Count" is not.
int* selectionCount(const std::string& name) {
    for (const auto& [n, p] : countTable())
        if (n == name) return p;
    return nullptr;
}

// Built once on first use, in table order; the returned reference stays valid on later calls.
const std::vector<std::string>& selectionCountNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& entry : countTable()) out.push_back(entry.first);
        return out;
    }();
    return names;
}
