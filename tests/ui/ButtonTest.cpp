/*
 * Drives a button with simulated finger phases and checks the events its listener gets, the image
 * it shows and whether the touch reaches other listeners. SetUp builds a fresh button for each
 * test, and its listener appends each event type to a vector. The tests compare that vector as a
 * whole sequence and clear it between gestures.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiFixture.h"
#include "engine/core/Sprite.h"
#include "engine/ui/Button.h"

using namespace engine;
using engine::TouchPhase;

namespace {

class ButtonTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        writePng("btn.png", 80, 40);
        writePng("btn_down.png", 80, 40);
        writePng("btn_off.png", 80, 40);
        button = scene->addChild(Button::create("btn.png", "btn_down.png", "btn_off.png"));
        button->setPosition(100, 100);  // box [60, 140] x [80, 120]
        button->addTouchEventListener([this](Node* sender, TouchEventType type) {
            EXPECT_EQ(sender, button);
            events.push_back(type);
        });
    }

    Button* button = nullptr;
    std::vector<TouchEventType> events;
};

using T = TouchEventType;

}  // namespace

TEST_F(ButtonTest, EndedInsideCanceledOutside) {
    EXPECT_EQ(button->getContentSize(), Size(80, 40));
    touch(TouchPhase::Began, 100, 100);
    EXPECT_EQ(button->shownImage(), "btn_down.png");
    touch(TouchPhase::Moved, 110, 105);
    touch(TouchPhase::Ended, 110, 105);
    EXPECT_EQ(events, (std::vector<T>{T::Began, T::Moved, T::Ended}));
    EXPECT_EQ(button->shownImage(), "btn.png");

    events.clear();
    touch(TouchPhase::Began, 130, 90);
    // x = 300 is past the right edge at 140, so the highlight goes; the next move, to 120, is
    // inside again and restores it.
    touch(TouchPhase::Moved, 300, 90);
    EXPECT_EQ(button->shownImage(), "btn.png");
    EXPECT_FALSE(button->isHighlighted());
    touch(TouchPhase::Moved, 120, 90);
    EXPECT_EQ(button->shownImage(), "btn_down.png");
    touch(TouchPhase::Moved, 300, 90);
    touch(TouchPhase::Ended, 300, 90);
    // Moves are reported outside the box too, hence three Moved; the release at x = 300 then ends
    // the touch as Canceled, not Ended.
    EXPECT_EQ(events, (std::vector<T>{T::Began, T::Moved, T::Moved, T::Moved, T::Canceled}));

    events.clear();
    touch(TouchPhase::Began, 100, 100);
    touch(TouchPhase::Cancelled, 100, 100);
    EXPECT_EQ(events, (std::vector<T>{T::Began, T::Canceled}));

    events.clear();
    tap(200, 200);
    EXPECT_TRUE(events.empty());
}

TEST_F(ButtonTest, SwallowsItsTouchButNotOthers) {
    int below = 0;
    auto back = EventListenerTouchOneByOne::create();
    back->onTouchBegan = [&below](Touch*, Event*) {
        ++below;
        return true;
    };
    scene->addEventListener(std::move(back));
    tap(100, 100);
    // The button claims the tap on its box, so the scene's listener counts nothing; the tap at
    // (300, 300) misses the box and gets through.
    EXPECT_EQ(below, 0);
    tap(300, 300);
    EXPECT_EQ(below, 1);
}

TEST_F(ButtonTest, TouchDisabledOrDisabledIgnoresTouches) {
    button->setTouchEnabled(false);
    tap(100, 100);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(button->shownImage(), "btn.png");
    button->setTouchEnabled(true);
    button->setEnabled(false);
    EXPECT_EQ(button->shownImage(), "btn_off.png");
    tap(100, 100);
    EXPECT_TRUE(events.empty());
    button->setEnabled(true);
    button->setVisible(false);
    tap(100, 100);
    EXPECT_TRUE(events.empty());
    button->setVisible(true);
    tap(100, 100);
    // A tap sends no move, so a button that works again after all the refusals reports exactly
    // Began and Ended.
    EXPECT_EQ(events, (std::vector<T>{T::Began, T::Ended}));
}

TEST_F(ButtonTest, PressedZoomAndFallbackImages) {
    auto* plain = scene->addChild(Button::create("btn.png"));
    plain->setPosition(400, 400);
    plain->setPressedActionEnabled(true);
    touch(TouchPhase::Began, 400, 400);
    EXPECT_EQ(plain->shownImage(), "btn.png");  // no pressed image: the normal one stays
    EXPECT_TRUE(plain->isHighlighted());
    // The cast relies on the sprite of the normal image being the button's first child.
    const auto* shown = static_cast<Sprite*>(plain->getChildren()[0]);
    EXPECT_GT(shown->getScale(), 1.f);
    EXPECT_EQ(plain->getWorldBoundingBox(), Rect(360, 380, 80, 40));  // the hit box does not zoom
    touch(TouchPhase::Ended, 400, 400);
    EXPECT_FLOAT_EQ(shown->getScale(), 1.f);
    plain->setEnabled(false);
    EXPECT_EQ(plain->shownImage(), "btn.png");
}

TEST_F(ButtonTest, MissingImageGivesAnEmptyButton) {
    auto* missing = scene->addChild(Button::create("nothing.png"));
    EXPECT_EQ(missing->getContentSize(), Size());
    EXPECT_EQ(traceCount("asset-missing nothing.png"), 1u);
    EXPECT_EQ(missing->shownImage(), "nothing.png");
}
