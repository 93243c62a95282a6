#pragma once

#include "engine/core/Geometry.h"

// The game's one vocabulary for placing things. Scenes lay out in a fixed portrait design space; start-up fits
// it to the window and publishes the fitting as globals (GameGlobals.h). Every placement goes through these
// few rules, each named for what it means.

/// The fixed design size (portrait).
inline constexpr engine::Size kDesignSize{640.f, 1136.f};
/// The design size of the other orientation.
inline constexpr engine::Size kDesignSizeLandscape{kDesignSize.height, kDesignSize.width};

/// The design space's centre, where full-screen backgrounds and popups sit.
inline constexpr engine::Vec2 kDesignCentre{kDesignSize.width / 2.f, kDesignSize.height / 2.f};

/// The design scale: screenSize over the design size of its orientation.
engine::Vec2 designScale();
/// The mean of the design scale's two components (a uniform sprite scale).
float meanDesignScale();

/// A design point converted by the design scale (for content in a game layer, a page or a popup).
engine::Vec2 designPoint(float x, float y);
inline engine::Vec2 designPoint(const engine::Vec2& p) {
    return designPoint(p.x, p.y);
}
/// A design rectangle converted by the design scale.
engine::Rect designRect(const engine::Rect& r);

/// Where a game layer (and anything laid out like one: the tool strip, the clock, popups) sits on its scene:
/// the design rectangle's offset inside the visible area, converted by the design scale.
engine::Vec2 gameLayerOffset();

/// A design point mapped into the visible area (for items placed on the scene itself, anchored to its edges).
engine::Vec2 viewRelative(float x, float y);
inline engine::Vec2 viewRelative(const engine::Vec2& p) {
    return viewRelative(p.x, p.y);
}
/// A view-relative point of an item near the top edge: it sits lower on long screens (by LongdeviceScaleYDiff).
engine::Vec2 viewRelativeNearTop(float x, float y);
