#pragma once

#include "engine/core/Node.h"
#include "menus/Main_Screen.h"
