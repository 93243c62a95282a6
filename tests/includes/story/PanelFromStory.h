#pragma once

#include "kit/StoryScene.h"
#include "menus/SettingPanel.h"
