/*
 * Converts design coordinates into scene positions from the layout globals, so fitScreen must have
 * run first: until then screenSize is zero and viewRelative would divide by it.
 */
#include "shell/DesignSpace.h"

#include "shell/GameGlobals.h"

engine::Vec2 designScale() {
    const bool portrait = screenSize.width < screenSize.height;
    const engine::Size& design = portrait ? kDesignSize : kDesignSizeLandscape;
    return {screenSize.width / design.width, screenSize.height / design.height};
}

float meanDesignScale() {
    const engine::Vec2 s = designScale();
    return (s.x + s.y) * 0.5f;
}

engine::Vec2 designPoint(float x, float y) {
    const engine::Vec2 s = designScale();
    return {x * s.x, y * s.y};
}

engine::Rect designRect(const engine::Rect& r) {
    const engine::Vec2 s = designScale();
    return {r.origin.x * s.x, r.origin.y * s.y, r.size.width * s.x, r.size.height * s.y};
}

engine::Vec2 gameLayerOffset() {
    return designPoint(GameLayerPositionX, GameLayerPositionY);
}

// Stretches each axis separately: with a view 852 wide and a screenSize width of 640, x = 320
// lands at 426, still the centre.
engine::Vec2 viewRelative(float x, float y) {
    return {x * ViewResolutionSize.width / screenSize.width, y * ViewResolutionSize.height / screenSize.height};
}

engine::Vec2 viewRelativeNearTop(float x, float y) {
    const engine::Vec2 p = viewRelative(x, y);
    return {p.x, p.y - LongdeviceScaleYDiff};
}
