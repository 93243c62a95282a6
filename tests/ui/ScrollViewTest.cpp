#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "UiFixture.h"
#include "engine/render/DrawList.h"
#include "engine/ui/ScrollView.h"

using namespace engine;
using engine::TouchPhase;

namespace {

class ScrollViewTest : public ui_test::UiTest {
protected:
    // A window of 200 x 300 at (100, 100) over content of `inner`.
    ScrollView* makeView(ScrollView::Direction dir, const Size& inner) {
        auto* v = scene->addChild(ScrollView::create(Size(200, 300), dir));
        v->setPosition(100, 100);
        v->setInnerContainerSize(inner);
        return v;
    }
};

using Dir = ScrollView::Direction;

// Drags add up float deltas of the finger's path.
void expectOffset(const ScrollView* v, float x, float y) {
    EXPECT_NEAR(v->getContentOffset().x, x, 1e-3f);
    EXPECT_NEAR(v->getContentOffset().y, y, 1e-3f);
}

}  // namespace

TEST_F(ScrollViewTest, OffsetRangeOnTheScrollingAxis) {
    auto* h = makeView(Dir::Horizontal, Size(1000, 300));
    EXPECT_EQ(h->getContentOffset(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(h->minContainerOffset().x, -800.f);
    EXPECT_FLOAT_EQ(h->maxContainerOffset().x, 0.f);
    h->setContentOffset(Vec2(-5000, 40));
    EXPECT_EQ(h->getContentOffset(), Vec2(-800, 40));
    h->setContentOffset(Vec2(50, 0));
    EXPECT_EQ(h->getContentOffset(), Vec2(0, 0));

    // A vertical view starts with the top of its content showing.
    auto* v = makeView(Dir::Vertical, Size(200, 1000));
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -700));
    EXPECT_FLOAT_EQ(v->minContainerOffset().y, -700.f);
    EXPECT_FLOAT_EQ(v->maxContainerOffset().y, 0.f);

    // Content smaller than the view stays at the top.
    v->setInnerContainerSize(Size(200, 100));
    EXPECT_EQ(v->getContentOffset(), Vec2(0, 200));
    v->setContentOffset(Vec2(0, -50));
    EXPECT_EQ(v->getContentOffset(), Vec2(0, 200));

    // Children go into the container.
    Node* child = v->addChild(Node::create());
    EXPECT_EQ(child->getParent(), v->getContainer());
    EXPECT_EQ(v->getChildrenCount(), 1u);
}

TEST_F(ScrollViewTest, DragMovesTheContainerAlongItsAxisOnly) {
    auto* h = makeView(Dir::Horizontal, Size(1000, 300));
    h->setBounceable(false);
    // Fingers that stop before they lift, so nothing coasts.
    drag(Vec2(250, 200), Vec2(150, 260), 10, 6);
    expectOffset(h, -100, 0);

    auto* v = makeView(Dir::Vertical, Size(200, 1000));
    v->setBounceable(false);
    h->setVisible(false);  // the two windows overlap; a hidden view does not drag
    drag(Vec2(200, 200), Vec2(260, 320), 10, 6);
    expectOffset(v, 0, -580);

    // A touch that begins outside the window does not drag.
    drag(Vec2(20, 20), Vec2(20, 120));
    expectOffset(v, 0, -580);
}

TEST_F(ScrollViewTest, AFingerThatRestsLetsASecondDragAndAFingerThatDragsKeepsItOut) {
    auto* v = makeView(Dir::Vertical, Size(200, 1000));
    v->setBounceable(false);
    // Finger 1 rests in the window; finger 2 drags 100 up and the container follows it alone.
    touch(TouchPhase::Began, 150, 150, 1);
    touch(TouchPhase::Began, 250, 200, 2);
    for (int i = 1; i <= 5; ++i) touch(TouchPhase::Moved, 250, 200.f + 20.f * static_cast<float>(i), 2);
    touch(TouchPhase::Moved, 150, 152, 1);
    touch(TouchPhase::Ended, 150, 152, 1);
    expectOffset(v, 0, -600);
    touch(TouchPhase::Ended, 250, 300, 2);
    // Now finger 1 drags: finger 2 coming down and moving changes nothing until finger 1 lifts.
    touch(TouchPhase::Began, 150, 150, 1);
    touch(TouchPhase::Moved, 150, 170, 1);
    touch(TouchPhase::Began, 250, 200, 2);
    touch(TouchPhase::Moved, 250, 300, 2);
    expectOffset(v, 0, -580);
    touch(TouchPhase::Ended, 250, 300, 2);
    touch(TouchPhase::Ended, 150, 170, 1);
    expectOffset(v, 0, -580);
}

TEST_F(ScrollViewTest, ClampsWithoutBounce) {
    auto* h = makeView(Dir::Horizontal, Size(1000, 300));
    h->setBounceable(false);
    drag(Vec2(150, 200), Vec2(290, 200));
    EXPECT_EQ(h->getContentOffset(), Vec2(0, 0));
    for (int i = 0; i < 6; ++i) drag(Vec2(290, 200), Vec2(110, 200));
    EXPECT_EQ(h->getContentOffset(), Vec2(-800, 0));
    EXPECT_FALSE(h->isScrolling());
}

TEST_F(ScrollViewTest, BouncesBackAfterDraggingPastAnEnd) {
    auto* h = makeView(Dir::Horizontal, Size(1000, 300));
    touch(TouchPhase::Began, 150, 200);
    touch(TouchPhase::Moved, 250, 200);
    // Past the end the container follows the finger with resistance.
    EXPECT_GT(h->getContentOffset().x, 0.f);
    EXPECT_LT(h->getContentOffset().x, 100.f);
    EXPECT_TRUE(h->isDragging());
    touch(TouchPhase::Moved, 200, 200);
    const float back = h->getContentOffset().x;
    EXPECT_GE(back, 0.f);
    touch(TouchPhase::Moved, 250, 200);
    EXPECT_LT(h->getContentOffset().x, 100.f);
    touch(TouchPhase::Ended, 250, 200);
    EXPECT_TRUE(h->isScrolling());
    frames(6);
    EXPECT_GT(h->getContentOffset().x, 0.f);  // still on its way
    frames(6);                                // 0.2 s after the release
    EXPECT_EQ(h->getContentOffset(), Vec2(0, 0));
    EXPECT_FALSE(h->isScrolling());

    // The other end too.
    h->setContentOffset(Vec2(-800, 0));
    drag(Vec2(250, 200), Vec2(150, 200));
    EXPECT_LT(h->getContentOffset().x, -800.f);
    EXPECT_GT(h->getContentOffset().x, -900.f);
    frames(12);
    EXPECT_EQ(h->getContentOffset(), Vec2(-800, 0));
}

TEST_F(ScrollViewTest, APlacedOffsetPastAnEndRestsThroughTapsAndDragsFromItKeepTheEnds) {
    auto* h = makeView(Dir::Horizontal, Size(1000, 300));
    h->placeContentOffset(Vec2(25, 0));
    EXPECT_EQ(h->getContentOffset(), Vec2(25, 0));
    // A tap, and a move that does not move the finger, leave it where it was put.
    touch(TouchPhase::Began, 150, 200);
    touch(TouchPhase::Moved, 150, 200);
    frames(2);
    touch(TouchPhase::Ended, 150, 200);
    frames(30);
    EXPECT_EQ(h->getContentOffset(), Vec2(25, 0));
    EXPECT_FALSE(h->isScrolling());

    // Dragged on outward it resists as past an end and slides back to it after the release.
    drag(Vec2(150, 200), Vec2(190, 200), 10, 6);
    frames(12);
    EXPECT_EQ(h->getContentOffset(), Vec2(0, 0));

    // Dragged inward it follows the finger at once and stays within the ends.
    h->placeContentOffset(Vec2(25, 0));
    drag(Vec2(250, 200), Vec2(150, 200), 10, 6);
    frames(30);
    expectOffset(h, -75, 0);
    for (int i = 0; i < 12; ++i) drag(Vec2(290, 200), Vec2(110, 200), 10, 6);
    frames(30);
    expectOffset(h, -800, 0);

    // Any offset set later keeps to the ends again.
    h->placeContentOffset(Vec2(25, 0));
    h->setContentOffset(Vec2(25, 0));
    EXPECT_EQ(h->getContentOffset(), Vec2(0, 0));
}

TEST_F(ScrollViewTest, OffsetInDurationArrivesExactlyAtTheEnd) {
    auto* v = makeView(Dir::Vertical, Size(200, 1000));
    v->setContentOffsetInDuration(Vec2(0, -100), 0.5f);
    frames(15);
    EXPECT_NEAR(v->getContentOffset().y, -400.f, 1.f);
    frames(14);
    EXPECT_NE(v->getContentOffset().y, -100.f);
    frames(1);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -100));
    frames(5);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -100));

    // Animated set takes a short while; a target past the end stops at the end.
    v->setContentOffset(Vec2(0, 500), true);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -100));
    frames(9);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, 0));
}

TEST_F(ScrollViewTest, AFingerThatTapsLeavesASlideRunningAndADragTakesOver) {
    auto* v = makeView(Dir::Vertical, Size(200, 1000));
    // Down, wiggles of less than the tap distance, up: the slide goes on to its end.
    v->setContentOffsetInDuration(Vec2(0, -100), 1.f);
    frames(10);
    touch(TouchPhase::Began, 200, 200);
    frames(5);
    touch(TouchPhase::Moved, 206, 205);
    frames(5);
    touch(TouchPhase::Moved, 203, 193);
    frames(5);
    touch(TouchPhase::Ended, 203, 193);
    EXPECT_TRUE(v->isScrolling());
    frames(36);
    EXPECT_EQ(v->getContentOffset(), Vec2(0, -100));

    // A finger that travels the tap distance stops the slide where it is and drags from there.
    v->setContentOffsetInDuration(Vec2(0, -700), 1.f);
    frames(10);
    touch(TouchPhase::Began, 200, 200);
    touch(TouchPhase::Moved, 200, 196);
    frames(1);
    EXPECT_TRUE(v->isScrolling());
    touch(TouchPhase::Moved, 200, 190);
    EXPECT_FALSE(v->isScrolling());
    const Vec2 held = v->getContentOffset();
    EXPECT_LT(held.y, -100.f);
    EXPECT_GT(held.y, -700.f);
    frames(30);
    EXPECT_EQ(v->getContentOffset(), held);
    touch(TouchPhase::Moved, 200, 170);
    expectOffset(v, 0, held.y - 20);
    frames(10);
    touch(TouchPhase::Ended, 200, 170);
    expectOffset(v, 0, held.y - 20);
    frames(60);
    expectOffset(v, 0, held.y - 20);
}

namespace {

// A quick upward flick as a device reports it: the finger's height in each frame after it came down, the
// last one held at the release in the next frame.
constexpr float kFlick[] = {1, 3, 7, 14, 24, 38, 56, 78, 104, 134};

// Plays the flick from (200, y0); returns the offset at the release.
float flick(ScrollView* v, float y0, float sign = 1.f) {
    auto& d = *EventDispatcher::getInstance();
    Scene* scene = Director::getInstance()->getRunningScene();
    d.dispatchTouch(scene, TouchPhase::Began, 0, Vec2(200, y0));
    for (float dy : kFlick) {
        Director::getInstance()->step(1.0 / 60.0);
        d.dispatchTouch(scene, TouchPhase::Moved, 0, Vec2(200, y0 + sign * dy));
    }
    Director::getInstance()->step(1.0 / 60.0);
    d.dispatchTouch(scene, TouchPhase::Ended, 0, Vec2(200, y0 + sign * kFlick[std::size(kFlick) - 1]));
    return v->getContentOffset().y;
}

}  // namespace

TEST_F(ScrollViewTest, AFlickCoastsOnAndSlowsDownUntilItStops) {
    auto* v = makeView(Dir::Vertical, Size(200, 1000));
    v->setBounceable(false);
    const float released = flick(v, 150);
    EXPECT_NEAR(released, -700 + 134, 1e-3);
    EXPECT_TRUE(v->isCoasting());
    float last = released;
    float lastStep = 1e9f;
    int moving = 0;
    for (int i = 0; i < 240 && v->isScrolling(); ++i) {
        frames(1);
        const float step = v->getContentOffset().y - last;
        EXPECT_GT(step, 0.f) << i;       // on in the flick's direction
        EXPECT_LT(step, lastStep) << i;  // ever slower
        last = v->getContentOffset().y;
        lastStep = step;
        ++moving;
    }
    EXPECT_FALSE(v->isScrolling());
    EXPECT_GT(moving, 30);
    EXPECT_LT(moving, 180);
    // It went on by more than the flick itself, and stays where it stopped.
    EXPECT_GT(last - released, 150.f);
    EXPECT_LT(last, 0.f);
    frames(30);
    EXPECT_EQ(v->getContentOffset().y, last);

    // A finger that comes down on the coast catches it.
    const float again = flick(v, 150, -1.f);
    frames(5);
    touch(TouchPhase::Began, 200, 200);
    const float caught = v->getContentOffset().y;
    EXPECT_LT(caught, again);
    frames(30);
    EXPECT_EQ(v->getContentOffset().y, caught);
    touch(TouchPhase::Ended, 200, 200);
    frames(30);
    EXPECT_EQ(v->getContentOffset().y, caught);
}

TEST_F(ScrollViewTest, AFlickTowardAnEndStopsThereOrBouncesPastIt) {
    for (bool bounce : {false, true}) {
        auto* v = makeView(Dir::Vertical, Size(200, 1000));
        v->setBounceable(bounce);
        v->setContentOffset(Vec2(0, -300));
        flick(v, 150);
        float furthest = v->getContentOffset().y;
        for (int i = 0; i < 240 && v->isScrolling(); ++i) {
            frames(1);
            furthest = std::max(furthest, v->getContentOffset().y);
        }
        EXPECT_FALSE(v->isScrolling()) << bounce;
        EXPECT_EQ(v->getContentOffset(), Vec2(0, 0)) << bounce;
        if (bounce)
            EXPECT_GT(furthest, 5.f);
        else
            EXPECT_EQ(furthest, 0.f);
        v->removeFromParent();
    }
}

TEST_F(ScrollViewTest, NoCoastAfterAFingerThatStopsOrOnlyTaps) {
    struct Case {
        const char* what;
        Vec2 to;
        int steps;
        int hold;
    };
    const Case cases[] = {
        {"held before lifting", Vec2(200, 300), 10, 6},
        {"moved less than the tap distance", Vec2(200, 209), 1, 0},
        {"the whole stroke inside one frame", Vec2(200, 300), 0, 0},
    };
    for (const Case& c : cases) {
        auto* v = makeView(Dir::Vertical, Size(200, 1000));
        v->setBounceable(false);
        if (c.steps == 0) {
            touch(TouchPhase::Began, 200, 200);
            touch(TouchPhase::Moved, 200, 250);
            touch(TouchPhase::Moved, c.to.x, c.to.y);
            touch(TouchPhase::Ended, c.to.x, c.to.y);
        } else {
            drag(Vec2(200, 200), c.to, c.steps, c.hold);
        }
        const Vec2 released = v->getContentOffset();
        EXPECT_FALSE(v->isScrolling()) << c.what;
        frames(30);
        EXPECT_EQ(v->getContentOffset(), released) << c.what;
        v->removeFromParent();
    }
}

TEST_F(ScrollViewTest, TouchDisabledIgnoresDrags) {
    auto* h = makeView(Dir::Horizontal, Size(1000, 300));
    h->setTouchEnabled(false);
    drag(Vec2(250, 200), Vec2(150, 200));
    EXPECT_EQ(h->getContentOffset(), Vec2(0, 0));

    // Turning touch off mid-drag stops the drag.
    h->setTouchEnabled(true);
    touch(TouchPhase::Began, 250, 200);
    touch(TouchPhase::Moved, 200, 200);
    h->setTouchEnabled(false);
    touch(TouchPhase::Moved, 100, 200);
    touch(TouchPhase::Ended, 100, 200);
    EXPECT_EQ(h->getContentOffset(), Vec2(-50, 0));
    EXPECT_FALSE(h->isDragging());
}

TEST_F(ScrollViewTest, OtherListenersStillGetTheTouch) {
    auto* h = makeView(Dir::Horizontal, Size(1000, 300));
    h->setBounceable(false);
    Vec2 start, end;
    auto game = EventListenerTouchOneByOne::create();
    game->onTouchBegan = [&start](Touch* t, Event*) {
        start = t->getLocation();
        return true;
    };
    game->onTouchEnded = [&end](Touch* t, Event*) { end = t->getLocation(); };
    scene->addEventListener(std::move(game));
    drag(Vec2(250, 200), Vec2(243, 200));
    EXPECT_EQ(start, Vec2(250, 200));
    EXPECT_EQ(end, Vec2(243, 200));
    EXPECT_LT(start.distance(end), 10.f);  // the game would count this as a tap on the strip
    expectOffset(h, -7, 0);
}

TEST_F(ScrollViewTest, ClipsChildrenToTheWindow) {
    auto* h = makeView(Dir::Horizontal, Size(1000, 300));
    DrawList list;
    list.clip = Rect(0, 0, 150, 1000);
    const Affine world = h->getNodeToWorldTransform();
    h->beginChildren(list, world);
    ASSERT_TRUE(list.clip);
    EXPECT_EQ(*list.clip, Rect(100, 100, 50, 300));  // the window, inside the clip already set
    list.add(Quad{});
    h->endChildren(list);
    EXPECT_EQ(*list.clip, Rect(0, 0, 150, 1000));
    ASSERT_EQ(list.quads.size(), 1u);
    EXPECT_EQ(*list.quads[0].clip, Rect(100, 100, 50, 300));

    DrawList open;
    h->beginChildren(open, world);
    EXPECT_EQ(*open.clip, Rect(100, 100, 200, 300));
    h->endChildren(open);
    EXPECT_FALSE(open.clip);
}
