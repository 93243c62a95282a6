/*
 * Builds small node trees and checks what a node works out from its own settings and its parents':
 * child order, boxes, transforms, opacity and the scene's name. Only the last test runs a frame
 * through the Director, because a removed node is kept until the frame ends.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "support/EngineFixture.h"

using namespace engine;

static_assert(!std::is_copy_constructible_v<Node>, "nodes are owned, never copied");

namespace {
using NodeTest = testing_support::EngineTest;
}  // namespace

TEST_F(NodeTest, ChildrenSortByLocalZThenInsertionOrder) {
    auto root = Node::create();
    Node* a = root->addChild(Node::create(), 2);
    Node* b = root->addChild(Node::create(), -1);
    Node* c = root->addChild(Node::create(), 2);
    Node* d = root->addChild(Node::create(), 0);
    EXPECT_EQ(root->getChildren(), (std::vector<Node*>{b, d, a, c}));
    // Changing the order of a node already in the tree moves it; a and c tie at 2 and keep their
    // insertion order.
    b->setLocalZOrder(5);
    EXPECT_EQ(root->getChildren(), (std::vector<Node*>{d, a, c, b}));
}

TEST_F(NodeTest, TransformsBoundingBoxesAndSpaceConversion) {
    auto root = Node::create();
    root->setPosition(100, 50);
    root->setScale(2.f);
    Node* child = root->addChild(Node::create());
    child->setContentSize(Size(10, 20));
    child->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    child->setPosition(5, 5);

    // The middle anchor is (5, 10) in a 10 by 20 box, so position (5, 5) puts the lower left
    // corner at (0, -5).
    EXPECT_EQ(child->getBoundingBox(), Rect(0, -5, 10, 20));
    // The root doubles and then shifts: x = 100 + 2 * 0 = 100, y = 50 + 2 * -5 = 40.
    const Rect world = child->getWorldBoundingBox();
    EXPECT_FLOAT_EQ(world.origin.x, 100.f);
    EXPECT_FLOAT_EQ(world.origin.y, 40.f);
    EXPECT_FLOAT_EQ(world.size.width, 20.f);
    EXPECT_FLOAT_EQ(world.size.height, 40.f);

    // Undoing the root gives (5, 5); measured from the child's corner at (0, -5) that is (5, 10).
    const Vec2 local = child->convertToNodeSpace(Vec2(110, 60));
    EXPECT_NEAR(local.x, 5.f, 1e-4);
    EXPECT_NEAR(local.y, 10.f, 1e-4);
    const Vec2 back = child->convertToWorldSpace(local);
    EXPECT_NEAR(back.x, 110.f, 1e-4);
    EXPECT_NEAR(back.y, 60.f, 1e-4);
}

TEST_F(NodeTest, RotationIsClockwise) {
    auto n = Node::create();
    n->setRotation(90.f);
    // y points up, so a clockwise quarter turn takes the x axis to (0, -1).
    const Vec2 p = n->getNodeToParentTransform().apply(Vec2(1, 0));
    EXPECT_NEAR(p.x, 0.f, 1e-5);
    EXPECT_NEAR(p.y, -1.f, 1e-5);
}

TEST_F(NodeTest, OpacityCascadesThroughParents) {
    auto root = Node::create();
    root->setOpacity(128);
    Node* child = root->addChild(Node::create());
    child->setOpacity(128);
    // 128 * 128 / 255 is about 64.25, which comes out as 64.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    root->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
}

TEST_F(NodeTest, ScenesHangFromTheMiddleOfTheirTopEdge) {
    auto scene = Scene::create();
    scene->setScaleY(0.5f);
    const Rect box = scene->getBoundingBox();
    // The top edge stays at 1136 while the height halves to 568, so the scene shrinks upwards.
    EXPECT_FLOAT_EQ(box.getMaxY(), 1136.f);
    EXPECT_FLOAT_EQ(box.getMinY(), 568.f);
    EXPECT_FLOAT_EQ(box.getMinX(), 0.f);
}

TEST_F(NodeTest, MissingImageGivesAnEmptySprite) {
    auto sprite = Sprite::create("No_Such_Image.png");
    EXPECT_FALSE(sprite->hasTexture());
    EXPECT_EQ(sprite->getContentSize(), Size(0, 0));
    EXPECT_EQ(sprite->shownImage(), "No_Such_Image.png");
}

TEST_F(NodeTest, GameClassNamesNameTheirScene) {
    struct Spa_View : Layer {};
    auto scene = Scene::create();
    // Added first, but an engine type, so it is passed over when the scene looks for its name.
    scene->addChild(Sprite::create());
    scene->addChild(std::make_unique<Spa_View>());
    EXPECT_EQ(scene->sceneName(), "Spa_View");
    EXPECT_TRUE(Sprite().isEngineType());
}

TEST_F(NodeTest, RemovedNodeStaysAliveUntilTheFrameEnds) {
    Director* d = Director::getInstance();
    auto scene = Scene::create();
    Node* child = scene->addChild(Node::create());
    bool ran = false;
    child->scheduleOnce(
        [&ran, child](float) {
            child->removeFromParent();
            // Still a valid object inside its own call-back.
            ran = child->isDetached();
        },
        0.f, "remove");
    d->runWithScene(std::move(scene));
    d->step(1.0 / 60);
    EXPECT_TRUE(ran);
    EXPECT_EQ(d->getRunningScene()->getChildrenCount(), 0u);
}
