#pragma once

#include "bridge/NativeBridge.h"
#include "menus/Loading_Screen.h"
