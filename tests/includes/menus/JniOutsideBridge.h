#pragma once

#include <jni.h>

#include "kit/SceneKit.h"
