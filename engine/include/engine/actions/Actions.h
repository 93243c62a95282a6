#pragma once

/// All timed actions and easings in one include.
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionGroups.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animate.h"
#include "engine/actions/ProgressActions.h"
#include "engine/core/Action.h"
