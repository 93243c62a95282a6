/*
 * Sends finger phases to menus and checks which item's callback runs and which image the item
 * shows. Tests build items whose callbacks add to a local counter, move them into a Menu and then
 * reach them through the menu's children. A press takes a whole gesture: the touch begins on an
 * enabled item of an enabled, visible menu and ends on that item with the menu still enabled.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemImage.h"

using namespace engine;
using engine::TouchPhase;

namespace {

class MenuTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        writePng("play.png", 100, 50);
        writePng("play_on.png", 100, 50);
        writePng("play_off.png", 100, 50);
    }
    // An item at (x, y) in the menu that counts its presses.
    std::unique_ptr<MenuItemImage> item(float x, float y, int& presses, const std::string& selected = "play_on.png") {
        // The callback keeps a reference to the counter, so the counter must outlive the item.
        auto it = MenuItemImage::create("play.png", selected, [&presses](Node*) { ++presses; });
        it->setPosition(x, y);
        return it;
    }
};

}  // namespace

TEST_F(MenuTest, PressFiresOnReleaseInsideTheSameItem) {
    int presses = 0;
    Node* sender = nullptr;
    auto it = item(200, 300, presses);
    // Replaces the callback set by item(), so a press still counts once and the sender is recorded
    // too.
    it->setCallback([&](Node* s) {
        ++presses;
        sender = s;
    });
    auto* menu = scene->addChild(Menu::create(std::move(it)));
    // The unique_ptr was moved into the menu and is null from here on; this raw pointer is good
    // only while the menu keeps the item.
    auto* play = static_cast<MenuItemImage*>(menu->getChildren()[0]);
    EXPECT_EQ(menu->getPosition(), Vec2::ZERO);
    EXPECT_EQ(menu->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(play->getContentSize(), Size(100, 50));

    // The item is 100 x 50 and centred on (200, 300), so it covers [150, 250] x [275, 325].
    touch(TouchPhase::Began, 210, 310);
    EXPECT_EQ(play->shownImage(), "play_on.png");
    EXPECT_EQ(presses, 0);
    touch(TouchPhase::Ended, 210, 310);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(sender, play);
    EXPECT_EQ(play->shownImage(), "play.png");

    // Sliding off shows the normal image again, and releasing outside presses nothing.
    touch(TouchPhase::Began, 160, 290);
    touch(TouchPhase::Moved, 400, 290);
    EXPECT_EQ(play->shownImage(), "play.png");
    touch(TouchPhase::Ended, 400, 290);
    EXPECT_EQ(presses, 1);

    // A touch that begins outside is not claimed even if it ends on the item.
    touch(TouchPhase::Began, 400, 290);
    touch(TouchPhase::Moved, 200, 300);
    touch(TouchPhase::Ended, 200, 300);
    EXPECT_EQ(presses, 1);

    touch(TouchPhase::Began, 200, 300);
    touch(TouchPhase::Cancelled, 200, 300);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(play->shownImage(), "play.png");
}

TEST_F(MenuTest, DisabledItemsAndMenusIgnoreTouches) {
    int presses = 0;
    int below = 0;
    auto* menu = scene->addChild(Menu::create(item(200, 300, presses, "")));
    auto* play = static_cast<MenuItemImage*>(menu->getChildren()[0]);
    auto back = EventListenerTouchOneByOne::create();
    back->onTouchBegan = [&below](Touch*, Event*) {
        ++below;
        return true;
    };
    scene->addEventListener(std::move(back));

    touch(TouchPhase::Began, 200, 300);
    EXPECT_EQ(play->shownImage(), "play.png");  // no selected image: the normal one stays
    touch(TouchPhase::Ended, 200, 300);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(below, 0);  // the claimed touch is swallowed

    play->setEnabled(false);
    tap(200, 300);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(below, 1);  // an ignored touch passes on
    // A direct call goes round the touch handling, so the item has to check for itself that it is
    // enabled.
    play->activate();
    EXPECT_EQ(presses, 1);

    play->setEnabled(true);
    menu->setEnabled(false);
    tap(200, 300);
    EXPECT_EQ(presses, 1);
    menu->setEnabled(true);
    menu->setVisible(false);
    tap(200, 300);
    EXPECT_EQ(presses, 1);
    menu->setVisible(true);

    // Turning the menu off while the finger is down lets the item go without pressing it.
    touch(TouchPhase::Began, 200, 300);
    menu->setEnabled(false);
    touch(TouchPhase::Ended, 200, 300);
    EXPECT_EQ(presses, 1);
    menu->setEnabled(true);
    // The interrupted touch must leave nothing held, or this tap would not count.
    tap(200, 300);
    EXPECT_EQ(presses, 2);
}

TEST_F(MenuTest, DisabledImageShowsWhileDisabled) {
    auto* menu =
        scene->addChild(Menu::create(MenuItemImage::create("play.png", "play_on.png", "play_off.png", [](Node*) {})));
    auto* play = static_cast<MenuItemImage*>(menu->getChildren()[0]);
    play->setEnabled(false);
    EXPECT_EQ(play->shownImage(), "play_off.png");
    // The images are separate nodes, and the item switches between them by visibility.
    EXPECT_TRUE(play->getDisabledImage()->isVisible());
    EXPECT_FALSE(play->getNormalImage()->isVisible());
    play->setEnabled(true);
    EXPECT_EQ(play->shownImage(), "play.png");
    EXPECT_TRUE(play->getNormalImage()->isVisible());
}

TEST_F(MenuTest, TopMostItemWins) {
    int under = 0, over = 0, high = 0;
    std::vector<std::unique_ptr<MenuItem>> items;
    items.push_back(item(200, 300, under));
    items.push_back(item(240, 300, over));  // added later: drawn above, overlapping [190, 250]
    auto* menu = scene->addChild(Menu::create(std::move(items)));
    // The boxes span [150, 250] and [190, 290] in x: 220 lies in both and goes to the later item,
    // while 160 lies only in the first.
    tap(220, 300);
    EXPECT_EQ(under, 0);
    EXPECT_EQ(over, 1);
    tap(160, 300);
    EXPECT_EQ(under, 1);

    // A higher local z-order beats insertion order; a hidden item is skipped.
    MenuItem* raised = menu->addChild(item(220, 300, high), 5);
    // Added last but at z -1, so going by insertion order alone would pick this item.
    menu->addChild(item(220, 300, high), -1);
    tap(220, 300);
    EXPECT_EQ(high, 1);
    raised->setVisible(false);
    tap(220, 300);
    // With the raised item hidden, the tap goes to the one centred at 240, which has the default
    // z-order and so lies above the item at -1.
    EXPECT_EQ(over, 2);
}

TEST_F(MenuTest, ItemsFollowTheMenuTransform) {
    int presses = 0;
    auto* menu = scene->addChild(Menu::create(item(0, 0, presses)));
    menu->setPosition(300, 400);
    // The item's box moved with the menu to [250, 350] x [375, 425], so a point that would hit it
    // at the origin now misses.
    tap(10, 10);
    EXPECT_EQ(presses, 0);
    tap(310, 390);
    EXPECT_EQ(presses, 1);
}

TEST_F(MenuTest, HandlerMayRemoveItsOwnMenu) {
    int presses = 0;
    Menu* menu = nullptr;
    // menu is captured by reference and still null here; it must be assigned before a tap can run
    // the handler.
    auto it = MenuItemImage::create("play.png", "play_on.png", [&](Node*) {
        ++presses;
        menu->removeFromParent();
    });
    it->setPosition(200, 300);
    menu = scene->addChild(Menu::create(std::move(it)));
    tap(200, 300);
    // The handler takes the menu out of the scene while its release is still being dispatched; a
    // frame passes before the children are counted.
    frames(1);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    tap(200, 300);
    EXPECT_EQ(presses, 1);
}
