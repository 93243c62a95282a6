#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class DispatcherTest : public testing_support::EmptySceneTest {
protected:
    // The node takes over the listener; the pointer returned is for flipping its flags or adding
    // handlers while the node lives.
    EventListenerTouchAllAtOnce* listenOn(Node* node, const std::string& name) {
        auto l = EventListenerTouchAllAtOnce::create();
        l->onTouchesBegan = [this, name](const std::vector<Touch*>&, Event*) { heard.push_back(name); };
        l->onTouchesEnded = [this, name](const std::vector<Touch*>& t, Event*) {
            // x is cut to a whole number, so a tap at 7.f is heard as a@7.
            heard.push_back(name + "@" + std::to_string(static_cast<int>(t[0]->getLocation().x)));
        };
        return node->addEventListener(std::move(l));
    }
    void tap(float x, float y) {
        dispatcher->dispatchTouch(scene, TouchPhase::Began, 0, Vec2(x, y));
        dispatcher->dispatchTouch(scene, TouchPhase::Ended, 0, Vec2(x, y));
    }

    EventDispatcher* dispatcher = EventDispatcher::getInstance();
    std::vector<std::string> heard;
};

}  // namespace

TEST_F(DispatcherTest, NodesDrawnOnTopHearFirst) {
    Node* low = scene->addChild(Node::create(), 0);
    Node* high = scene->addChild(Node::create(), 5);
    Node* top = high->addChild(Node::create());
    Node* global = scene->addChild(Node::create(), -3);
    // The global order outranks the local one: with its local -3 alone this node would hear last.
    global->setGlobalZOrder(10.f);
    listenOn(low, "low");
    listenOn(high, "high");
    listenOn(top, "top");
    listenOn(global, "global");
    dispatcher->dispatchTouch(scene, TouchPhase::Began, 0, Vec2(1, 1));
    // A child is drawn over its parent, so top comes before high.
    EXPECT_EQ(heard, (std::vector<std::string>{"global", "top", "high", "low"}));
}

// Delivery skips subtrees without listeners: listeners on a branch built apart, moved to another parent, added and
// removed deep down are heard exactly while they hang in the scene.
TEST_F(DispatcherTest, ListenersAreHeardWhereverTheirBranchMoves) {
    auto branch = Node::create();
    Node* deep = branch->addChild(Node::create())->addChild(Node::create());
    listenOn(deep, "deep");
    Node* left = scene->addChild(std::move(branch), 1);
    Node* right = scene->addChild(Node::create(), 2);
    auto* late = listenOn(right->addChild(Node::create()), "late");
    dispatcher->dispatchTouch(scene, TouchPhase::Began, 0, Vec2(1, 1));
    EXPECT_EQ(heard, (std::vector<std::string>{"late", "deep"}));

    heard.clear();
    right->addChild(deep->getParent()->detachChild(deep), 5);
    EXPECT_FALSE(left->hasListenersBelow());
    late->getOwner()->removeEventListener(late);
    dispatcher->dispatchTouch(scene, TouchPhase::Began, 1, Vec2(1, 1));
    EXPECT_EQ(heard, (std::vector<std::string>{"deep"}));

    heard.clear();
    right->removeFromParent();
    listenOn(left, "left");
    dispatcher->dispatchTouch(scene, TouchPhase::Began, 2, Vec2(1, 1));
    EXPECT_EQ(heard, (std::vector<std::string>{"left"}));
}

TEST_F(DispatcherTest, GlobalSwitchAndListenerFlagsSilenceDelivery) {
    auto* a = listenOn(scene->addChild(Node::create()), "a");
    listenOn(scene->addChild(Node::create()), "b");
    dispatcher->setEnabled(false);
    // With the dispatcher off neither phase is heard, since the touch also began under the lock.
    tap(3, 3);
    EXPECT_TRUE(heard.empty());
    dispatcher->setEnabled(true);
    a->setEnabled(false);
    tap(7, 7);
    EXPECT_EQ(heard, (std::vector<std::string>{"b", "b@7"}));
}

TEST_F(DispatcherTest, AListenerThatSawATouchBeginSeesItEndThroughLocks) {
    auto* a = listenOn(scene->addChild(Node::create()), "a");
    a->onTouchesCancelled = [this](const std::vector<Touch*>&, Event*) { heard.push_back("a-cancel"); };
    int moves = 0;
    a->onTouchesMoved = [&moves](const std::vector<Touch*>&, Event*) { ++moves; };
    // lock names the switch thrown after the touch began, end the phase that closes the touch, and
    // heardAtEnd the entry that must follow a.
    struct Case {
        const char* lock;
        TouchPhase end;
        const char* heardAtEnd;
    };
    // clang-format off
    const Case cases[] = {
        {"listener", TouchPhase::Ended,     "a@5"},
        {"listener", TouchPhase::Cancelled, "a-cancel"},
        {"dispatcher", TouchPhase::Ended,   "a@5"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock);
        heard.clear();
        moves = 0;
        // Touch 1 begins before the lock, which entitles the listener to its end.
        dispatcher->dispatchTouch(scene, TouchPhase::Began, 1, Vec2(1, 1));
        if (std::string(c.lock) == "listener")
            a->setEnabled(false);
        else
            dispatcher->setEnabled(false);
        dispatcher->dispatchTouch(scene, TouchPhase::Moved, 1, Vec2(3, 1));
        dispatcher->dispatchTouch(scene, c.end, 1, Vec2(5, 1));
        EXPECT_EQ(heard, (std::vector<std::string>{"a", c.heardAtEnd}));
        EXPECT_EQ(moves, 0);  // the lock still holds back everything but the end
        // A touch that began during the lock stays unheard to its end.
        dispatcher->dispatchTouch(scene, TouchPhase::Began, 2, Vec2(1, 1));
        dispatcher->dispatchTouch(scene, TouchPhase::Ended, 2, Vec2(6, 1));
        EXPECT_EQ(heard.size(), 2u);
        // Both switches go back on whichever was thrown, so the next case starts unlocked.
        a->setEnabled(true);
        dispatcher->setEnabled(true);
    }
}

TEST_F(DispatcherTest, AHandlerMayRemoveNodesAndListenersBelowIt) {
    Node* victim = scene->addChild(Node::create(), 0);
    listenOn(victim, "victim");
    Node* killer = scene->addChild(Node::create(), 1);
    auto l = EventListenerTouchAllAtOnce::create();
    l->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) {
        heard.push_back("killer");
        // victim is next in line for this same touch, so delivery has to notice the removal rather
        // than walk on to it.
        victim->removeFromParent();
    };
    killer->addEventListener(std::move(l));
    dispatcher->dispatchTouch(scene, TouchPhase::Began, 0, Vec2(1, 1));
    EXPECT_EQ(heard, std::vector<std::string>{"killer"});
    // Removed nodes are kept until a frame ends; this step lets victim go.
    Director::getInstance()->step(1.0 / 60);
}

TEST_F(DispatcherTest, BackKeyReachesKeyListeners) {
    std::vector<KeyCode> keys;
    auto kb = EventListenerKeyboard::create();
    kb->onKeyReleased = [&keys](KeyCode k, Event*) { keys.push_back(k); };
    scene->addEventListener(std::move(kb));
    dispatcher->dispatchKey(scene, KeyCode::Back, true);
    // No press handler is set, so of the two calls only the release is counted.
    dispatcher->dispatchKey(scene, KeyCode::Back, false);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(static_cast<int>(keys[0]), 6);
}

TEST_F(DispatcherTest, TheHostEntryFindsTheRunningSceneAndMapsPixelsToWorld) {
    // Two pixels a design unit; pixel rows count down from the top of the window.
    testing_support::setTestView({1280.f, 2272.f}, {640.f, 1136.f});
    listenOn(scene, "scene");
    std::vector<KeyCode> keys;
    auto kb = EventListenerKeyboard::create();
    kb->onKeyPressed = [&keys](KeyCode k, Event*) { keys.push_back(k); };
    kb->onKeyReleased = [&keys](KeyCode k, Event*) { keys.push_back(k); };
    scene->addEventListener(std::move(kb));

    dispatcher->touch(TouchPhase::Began, 3, Vec2(200.f, 2072.f));
    dispatcher->touch(TouchPhase::Ended, 3, Vec2(200.f, 2072.f));
    dispatcher->touchAtWorld(TouchPhase::Began, 4, Vec2(50.f, 60.f));
    dispatcher->touchAtWorld(TouchPhase::Ended, 4, Vec2(50.f, 60.f));
    dispatcher->key(KeyCode::Back);
    EXPECT_EQ(heard, (std::vector<std::string>{"scene", "scene@100", "scene", "scene@50"}));
    EXPECT_EQ(keys, (std::vector<KeyCode>{KeyCode::Back, KeyCode::Back}));
    EXPECT_EQ(dispatcher->activeTouches(), 0u);

    // Before a view exists a pixel means nothing: the touch is dropped, no finger is left down.
    Director::getInstance()->setView(nullptr);
    dispatcher->touch(TouchPhase::Began, 5, Vec2(1.f, 1.f));
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_EQ(dispatcher->activeTouches(), 0u);
}

TEST_F(DispatcherTest, OneByOneListenerClaimsAndSwallows) {
    int lowerBegan = 0, moved = 0;
    auto lower = EventListenerTouchOneByOne::create();
    lower->onTouchBegan = [&](Touch*, Event*) {
        ++lowerBegan;
        return true;
    };
    scene->addChild(Node::create(), 0)->addEventListener(std::move(lower));
    auto upper = EventListenerTouchOneByOne::create();
    upper->setSwallowTouches(true);
    // A touch is claimed only when this returns true: x = 10 is claimed and swallowed, x = 300 is
    // refused and falls through to lower.
    upper->onTouchBegan = [](Touch* t, Event*) { return t->getLocation().x < 100; };
    upper->onTouchMoved = [&](Touch*, Event*) { ++moved; };
    scene->addChild(Node::create(), 1)->addEventListener(std::move(upper));

    dispatcher->dispatchTouch(scene, TouchPhase::Began, 0, Vec2(10, 10));
    dispatcher->dispatchTouch(scene, TouchPhase::Moved, 0, Vec2(20, 10));
    dispatcher->dispatchTouch(scene, TouchPhase::Ended, 0, Vec2(20, 10));
    EXPECT_EQ(lowerBegan, 0);
    EXPECT_EQ(moved, 1);
    dispatcher->dispatchTouch(scene, TouchPhase::Began, 0, Vec2(300, 10));
    EXPECT_EQ(lowerBegan, 1);
}
