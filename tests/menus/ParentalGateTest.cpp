#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "BuildSettings.h"
#include "MenusFixture.h"
#include "bridge/NativeBridge.h"
#include "engine/core/Director.h"
#include "engine/ui/MenuItemImage.h"
#include "kit/ItemPanel.h"
#include "kit/ParentalGate.h"
#include "kit/SceneKit.h"
#include "menus/Main_Screen.h"
#include "menus/SettingPanel.h"
#include "shell/GameGlobals.h"
#include "style/Dressup_View.h"

using namespace engine;

namespace {

// A guarded button: how to reach it, tap it, and what follows it when it goes on.
struct Guarded {
    const char* name;
    bool itemPanel;            // the bride dress-up's unlock Yes; otherwise a main-screen button
    const char* image;         // the main-screen button, or (the more-games popup) the tile's image
    std::string (*outcome)();  // the trace line that shows it went on
};

std::string storeLink() {
    return std::string("url ") + build_settings::StoreLink;
}
std::string privacyLink() {
    return std::string("url ") + build_settings::PrivacyLink;
}
std::string thirdGameLink() {
    return std::string("url ") + build_settings::MoreGamesLinks[2];
}
std::string rewardAd() {
    return "host showRewardAd";
}

const Guarded kGuarded[] = {
    {"Rate", false, "MS_Rate_Us.png", &storeLink},
    {"Privacy", false, "MS_Privacy_Policy.png", &privacyLink},
    {"MoreGamesTile", false, "MS_More_Popup_Game_3.png", &thirdGameLink},
    {"UnlockYes", true, nullptr, &rewardAd},
};

void PrintTo(const Guarded& g, std::ostream* os) {
    *os << g.name;
}

class ParentalGateTest : public menus_test::ScreensFixture, public ::testing::WithParamInterface<Guarded> {
protected:
    void TearDown() override {
        ParentalGate::setOn(build_settings::ParentalGate);
        ScreensFixture::TearDown();
    }

    /// Opens the guarded button's screen, settled, with the gate on or off.
    void openScreen(bool gateOn) {
        if (GetParam().itemPanel) {
            boot();
            session->wait(0.5);
            Director::getInstance()->replaceScene(Dressup_View::createScene());
            session->frame();
            session->wait(2.05);
            m_panel = running<ItemPanel>();
            ASSERT_NE(m_panel, nullptr);
        } else {
            ASSERT_NE(open<Main_Screen>(), nullptr);
            waitUntil(3.9);
        }
        ParentalGate::setOn(gateOn);
        m_host = m_panel != nullptr ? static_cast<Node*>(m_panel) : running<Main_Screen>();
        // The way to the button: the unlock popup of a locked item, or the more-games popup.
        if (m_panel != nullptr) {
            session->tap(centreOf(m_panel->item(0, 2)));
            ASSERT_TRUE(m_panel->popupOpen());
        } else if (std::string(GetParam().image).rfind("MS_More_Popup", 0) == 0) {
            const Node* icon = firstByImage(numbered("MS_More_%d.png", running<Main_Screen>()->iconNumber()));
            ASSERT_NE(icon, nullptr);
            session->tap(centreOf(icon));
            session->frame();
        }
    }
    void pressGuarded() {
        Node* button = m_panel != nullptr ? m_panel->yesButton() : firstByImage(GetParam().image);
        ASSERT_NE(button, nullptr);
        session->tap(centreOf(button));
        session->wait(0.1);
    }
    [[nodiscard]] std::size_t outcomes() const { return traceCount(GetParam().outcome()); }
    [[nodiscard]] ParentalGate* gate() const { return ParentalGate::showingOn(*m_host); }

    void tapKey(int digit) {
        Node* key = firstByImage(numbered("Gate_Key_%d.png", digit));
        ASSERT_NE(key, nullptr) << digit;
        session->tap(centreOf(key));
        session->frame();
    }
    /// Enters the gate's total, or a wrong one.
    void answer(bool right) {
        ParentalGate* g = gate();
        ASSERT_NE(g, nullptr);
        const int total = g->first() + g->second() + (right ? 0 : 1);
        tapKey(total / 10);
        tapKey(total % 10);
        session->wait(0.1);
    }
    /// What a wrong answer or a close must leave as it was.
    void expectScreenUnchanged() {
        EXPECT_EQ(gate(), nullptr);
        if (m_panel != nullptr) {
            EXPECT_TRUE(m_panel->popupOpen());
            // Item 2 of the first category stays locked: its key is "Dressup_Ad_1_3".
            EXPECT_FALSE(NativeBridge::GetUserDefaultBool("Dressup_Ad_1_3"));
        }
        EXPECT_EQ(outcomes(), 0u);
    }

    ItemPanel* m_panel = nullptr;
    Node* m_host = nullptr;
};

TEST_P(ParentalGateTest, OffTheButtonGoesOnAtOnceAsBefore) {
    openScreen(false);
    pressGuarded();
    EXPECT_EQ(gate(), nullptr);
    session->wait(0.6);
    EXPECT_EQ(outcomes(), 1u);
}

TEST_P(ParentalGateTest, OnOnlyTheRightTotalGoesOnAndOnlyOnce) {
    openScreen(true);
    pressGuarded();
    ASSERT_NE(gate(), nullptr);
    session->wait(1.0);
    EXPECT_EQ(outcomes(), 0u);
    answer(true);
    session->wait(0.6);
    EXPECT_EQ(gate(), nullptr);
    EXPECT_EQ(outcomes(), 1u);
    session->wait(1.0);
    EXPECT_EQ(outcomes(), 1u);
}

TEST_P(ParentalGateTest, AWrongTotalOrTheCloseButtonOrTheBackKeyLeavesTheScreenAsItWas) {
    openScreen(true);
    const std::function<void()> ways[] = {
        [this] { answer(false); },
        [this] {
            session->tap(centreOf(firstByImage("Gate_Close.png")));
            session->frame();
        },
        [this] {
            session->keyBack();
            session->frame();
        },
    };
    for (const auto& leave : ways) {
        pressGuarded();
        ASSERT_NE(gate(), nullptr);
        leave();
        expectScreenUnchanged();
    }
    // The back key closed the gate only: the screen under it is still there.
    EXPECT_EQ(runningSceneName(), m_panel != nullptr ? "Dressup_View" : "Main_Screen");
}

TEST_P(ParentalGateTest, ThreeWrongTotalsInARowShutTheGateForThirtySeconds) {
    openScreen(true);
    for (int i = 0; i < ParentalGate::kWrongAnswersToShut; ++i) {
        pressGuarded();
        answer(false);
    }
    expectScreenUnchanged();
    pressGuarded();
    EXPECT_EQ(gate(), nullptr);
    session->wait(29.0);
    pressGuarded();
    EXPECT_EQ(gate(), nullptr);
    session->wait(1.0);
    pressGuarded();
    ASSERT_NE(gate(), nullptr);
    answer(true);
    session->wait(0.6);
    EXPECT_EQ(outcomes(), 1u);
}

TEST_P(ParentalGateTest, ACancelAndAFingerOvertakenByAnotherPressNoKeyAndARestingFingerBlocksNone) {
    openScreen(true);
    pressGuarded();
    ParentalGate* g = gate();
    ASSERT_NE(g, nullptr);
    const int total = g->first() + g->second();
    const Vec2 tens = centreOf(firstByImage(numbered("Gate_Key_%d.png", total / 10)));
    const Vec2 ones = centreOf(firstByImage(numbered("Gate_Key_%d.png", total % 10)));
    const Vec2 panel = centreOf(firstByImage("Gate_Panel.png"));
    // A cancelled touch presses nothing.
    session->touchDown(tens, 1);
    session->touchCancel(tens, 1);
    // A finger resting on the panel (a hand holding the tablet) keeps no key from answering.
    session->touchDown(panel, 3);
    // A finger overtaken by a later one presses nothing when it lifts; the later one does.
    session->touchDown(ones, 1);
    session->touchDown(tens, 2);
    session->touchUp(tens, 2);
    session->touchUp(ones, 1);
    session->frame();
    ASSERT_EQ(gate(), g);
    EXPECT_EQ(outcomes(), 0u);
    // One digit so far (the tens): the ones digit completes the right total, the resting finger still down.
    tapKey(total % 10);
    session->wait(0.6);
    EXPECT_EQ(outcomes(), 1u);
    session->touchUp(panel, 3);
}

INSTANTIATE_TEST_SUITE_P(GuardedButtons, ParentalGateTest, ::testing::ValuesIn(kGuarded),
                         [](const ::testing::TestParamInfo<Guarded>& p) { return std::string(p.param.name); });

// Over the item panel, the gate takes the touches meant for the settings panel: its level button leads nowhere.
class ParentalGateOverPanelTest : public menus_test::ScreensFixture {
protected:
    void TearDown() override {
        ParentalGate::setOn(build_settings::ParentalGate);
        ScreensFixture::TearDown();
    }
};

TEST_F(ParentalGateOverPanelTest, TheSettingsPanelsLevelButtonIsOutOfReachUnderTheGate) {
    boot();
    session->wait(0.5);
    Director::getInstance()->replaceScene(Dressup_View::createScene());
    session->frame();
    session->wait(2.05);
    ItemPanel* panel = running<ItemPanel>();
    ASSERT_NE(panel, nullptr);
    ParentalGate::setOn(true);
    SettingPanel* settings = panel->settingsPanel();
    session->tap(centreOf(settings->gearButton()));
    session->wait(0.95);
    session->tap(centreOf(panel->item(0, 2)));
    ASSERT_TRUE(panel->popupOpen());
    session->tap(centreOf(panel->yesButton()));
    session->frame();
    ASSERT_NE(ParentalGate::showingOn(*panel), nullptr);
    session->tap(centreOf(settings->levelButton()));
    session->wait(1.0);
    EXPECT_EQ(runningSceneName(), "Dressup_View");
    EXPECT_NE(ParentalGate::showingOn(*panel), nullptr);
    EXPECT_EQ(traceCount("host showRewardAd"), 0u);
}

}  // namespace
