#pragma once

#include <vector>

#include "BuildSettings.h"
#include "bridge/NativeBridge.h"
#include "engine/core/Node.h"
#include "kit/SceneKit.h"
#include "menus/SettingPanel.h"
#include "shell/GameGlobals.h"
