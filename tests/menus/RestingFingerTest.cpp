#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "care/Boy_Spa.h"
#include "care/Hair_Spa.h"
#include "care/Manicure.h"
#include "care/Padicure.h"
#include "care/Spa_View.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "kit/ItemPanel.h"
#include "menus/Level_Screen.h"
#include "story/RingScene.h"
#include "story/Rizuv_Irezeva_Five.h"
#include "story/Rizuv_Irezeva_Four.h"
#include "story/Rizuv_Irezeva_One.h"
#include "story/Rizuv_Irezeva_Three.h"
#include "story/Rizuv_Irezeva_Two.h"
#include "style/Dressup_View.h"
#include "style/Makup_up.h"
#include "style/Stage_Decoration.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

// A finger resting on the screen (a child holding the tablet) holding nothing: a second finger still picks,
// taps and chooses in every scene that picks things.
struct RestCase {
    const char* name;
    std::function<std::unique_ptr<Scene>()> factory;
    Vec2 resting;                       // where the first finger rests, on nothing
    std::function<const Node*()> what;  // what the second finger touches: it plays the tap sound
};

class RestingFingerTest : public testing_support::SceneFixture, public ::testing::WithParamInterface<RestCase> {
public:
    template <class T>
    static T* running() {
        return runningLayer<T>();
    }
};

template <class T>
T* running() {
    return RestingFingerTest::running<T>();
}

const RestCase kCases[] = {
    {"LevelMap", &Level_Screen::createScene, {320.f, 20.f}, [] { return running<Level_Screen>()->levelButton(2); }},
    {"StoryOne",
     &Rizuv_Irezeva_One::createScene,
     {320.f, 1000.f},
     [] { return running<Rizuv_Irezeva_One>()->thumbnail(1); }},
    {"StoryTwo",
     &Rizuv_Irezeva_Two::createScene,
     {320.f, 1000.f},
     [] { return running<Rizuv_Irezeva_Two>()->thumbnail(2); }},
    {"StoryThree",
     &Rizuv_Irezeva_Three::createScene,
     {320.f, 1000.f},
     [] { return running<Rizuv_Irezeva_Three>()->flower(1); }},
    {"StoryFour", &Rizuv_Irezeva_Four::createScene, {320.f, 1000.f}, [] { return running<RingScene>()->pillowRing(); }},
    {"StoryFive", &Rizuv_Irezeva_Five::createScene, {320.f, 1000.f}, [] { return running<RingScene>()->pillowRing(); }},
    {"StageDecoration",
     &Stage_Decoration::createScene,
     {320.f, 1000.f},
     [] { return running<Stage_Decoration>()->categoryButton(0); }},
    {"FacialSpa", &Spa_View::createScene, {320.f, 1000.f}, [] { return running<CareActivity>()->panelIcon(1); }},
    {"HairSpa", &Hair_Spa::createScene, {320.f, 1000.f}, [] { return running<CareActivity>()->panelIcon(1); }},
    {"Manicure", &Manicure::createScene, {320.f, 1000.f}, [] { return running<CareActivity>()->panelIcon(1); }},
    {"Pedicure", &Padicure::createScene, {320.f, 1000.f}, [] { return running<CareActivity>()->panelIcon(1); }},
    {"GroomSpa", &Boy_Spa::createScene, {320.f, 1000.f}, [] { return running<CareActivity>()->panelIcon(1); }},
    {"BrideDressUp", &Dressup_View::createScene, {320.f, 1000.f}, [] { return running<ItemPanel>()->item(0, 1); }},
    {"MakeUp", &Makup_up::createScene, {320.f, 1000.f}, [] { return running<ItemPanel>()->item(0, 1); }},
};

void PrintTo(const RestCase& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(RestingFingerTest, ASecondFingerTapsWhileTheFirstRestsOnNothing) {
    boot();
    session->wait(0.5);
    Director::getInstance()->replaceScene(GetParam().factory());
    session->frame();
    // Past every intro lock and opening glide.
    session->wait(3.0);
    const Node* what = GetParam().what();
    ASSERT_NE(what, nullptr);
    const Vec2 at = centreOf(what);
    const std::size_t taps = traceCount("sound play Tap_Sound.mp3");
    session->touchDown(GetParam().resting);
    session->wait(0.5);
    session->touchDown(at, 2);
    session->frame();
    session->touchUp(at, 2);
    session->frame();
    EXPECT_EQ(traceCount("sound play Tap_Sound.mp3"), taps + 1);
    // The resting finger, taken over, lifts without a tap of its own.
    session->wait(1.0);
    session->touchUp(GetParam().resting);
    session->wait(0.5);
    EXPECT_EQ(traceCount("sound play Tap_Sound.mp3"), taps + 1);
}

// A finger that drags the map holds it: a second finger's tap on a level picks nothing until it lifts.
class MapDragTest : public testing_support::SceneFixture {};

TEST_F(MapDragTest, AFingerThatDragsTheMapKeepsOtherFingersOut) {
    boot();
    session->wait(0.5);
    Director::getInstance()->replaceScene(Level_Screen::createScene());
    session->frame();
    session->wait(3.0);
    const Vec2 level = centreOf(runningLayer<Level_Screen>()->levelButton(2));
    const std::size_t taps = traceCount("sound play Tap_Sound.mp3");
    session->touchDown(Vec2(600.f, 300.f));
    session->frame();
    session->touchMove(Vec2(600.f, 330.f));
    session->frame();
    session->touchDown(level, 2);
    session->frame();
    session->touchUp(level, 2);
    session->frame();
    EXPECT_EQ(traceCount("sound play Tap_Sound.mp3"), taps);
    session->touchUp(Vec2(600.f, 330.f));
    session->wait(0.5);
    session->tap(centreOf(runningLayer<Level_Screen>()->levelButton(2)));
    EXPECT_EQ(traceCount("sound play Tap_Sound.mp3"), taps + 1);
}

INSTANTIATE_TEST_SUITE_P(EveryPickingScene, RestingFingerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RestCase>& p) { return std::string(p.param.name); });

}  // namespace
