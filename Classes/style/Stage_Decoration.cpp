#include "style/Stage_Decoration.h"

#include <cstdio>
#include <string>

#include "engine/audio/SoundPlayer.h"
#include "engine/core/Sprite.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/host/Random.h"
#include "kit/GameHelper.h"
#include "kit/SceneKit.h"
#include "shell/DesignSpace.h"
#include "shell/GameGlobals.h"

using namespace engine;

namespace {

// One row per category; the row number is also the index of the layer, the button and the strip.
// Only the targets pass through viewRelative, because home is already in the panel's own
// coordinates.
struct StageCategory {
    Vec2 home;     // the button's place in the category panel (unscaled)
    Vec2 targetA;  // view-relative points where the two sparkles burst
    Vec2 targetB;
};

// clang-format off
constexpr StageCategory kCategoryTable[Stage_Decoration::kCategories] = {
    {.home = {200.f, 195.f}, .targetA = {89.f, 389.f},  .targetB = {581.f, 389.f}},
    {.home = {320.f, 195.f}, .targetA = {320.f, 462.f}, .targetB = {320.f, 274.f}},
    {.home = {440.f, 195.f}, .targetA = {183.f, 643.f}, .targetB = {427.f, 643.f}},
    {.home = {560.f, 195.f}, .targetA = {74.f, 877.f},  .targetB = {555.f, 877.f}},
    {.home = {680.f, 195.f}, .targetA = {186.f, 359.f}, .targetB = {465.f, 359.f}},
};
// clang-format on

constexpr StoryValues kStage{.background = "SD_BG.png", .introLock = 0.75f, .effectsOnScene = true};
constexpr Vec2 kPanelAt{320.f, 30.f};
constexpr Vec2 kSparkleAt{384.f, 512.f};
constexpr int kPanelZ = 10;
constexpr int kButtonZ = 4;
// Index of this level's flag in Is_Level_Complated.
constexpr int kLevel = 9;

}  // namespace

Stage_Decoration::Stage_Decoration() : StoryScene(kStage) {}

// The chooser, being a member, is destroyed before the base class lets go of the child nodes it
// was given.
Stage_Decoration::~Stage_Decoration() = default;

std::unique_ptr<Scene> Stage_Decoration::createScene() {
    return makeGameScene<Stage_Decoration>();
}

std::unique_ptr<Scene> Stage_Decoration::nextScene() const {
    return loadingScreen();
}

void Stage_Decoration::createContent() {
    for (int n = 1; n <= kCategories; ++n) {
        auto layer = Sprite::create(numbered("SD_Main_Item_%d_%d.png", n, 0));
        layer->setPosition(viewRelative(kDesignCentre));
        m_layers[static_cast<std::size_t>(n - 1)] = addChild(std::move(layer));
    }
    auto panel = Sprite::create("SD_Panel.png");
    panel->setPosition(viewRelative(kPanelAt.x, kPanelAt.y));
    m_categoryPanel = addChild(std::move(panel), kPanelZ);
    for (int n = 1; n <= kCategories; ++n) {
        auto button = Sprite::create(numbered("SD_Panel_Btn_%d.png", n, 0));
        button->setPosition(kCategoryTable[n - 1].home);
        m_buttons[static_cast<std::size_t>(n - 1)] = m_categoryPanel->addChild(std::move(button), kButtonZ);
    }
    createStrips();
}

void Stage_Decoration::createStrips() {
    const StripChooserValues strips{.panelImage = "SD_Panel.png",
                                    .closeImage = "MC_Panel_Close_Btn.png",
                                    .removeImage = "btn_Colse.png",
                                    .itemPattern = "SD_Panel_Item_%d_%d.png",
                                    .strips = kCategories,
                                    .items = 15,
                                    .stripScale = meanDesignScale(),
                                    .openAt = Vec2(140.f, 115.f),
                                    .openerDrop = 450.f,
                                    .pulseSeconds = 0.1f,
                                    .applyDelay = 0.f,
                                    .tapLock = 0.21f,
                                    .pulseCloseButton = false,
                                    .glideFirstStrip = false};
    StripChooser::Hooks hooks;
    hooks.lockTouches = [this](float seconds) { lockTouches(seconds); };
    hooks.apply = [this] { item_move(); };
    hooks.flightPoint = [this](const Vec2& world) { return convertToNodeSpace(world); };
    m_chooser = std::make_unique<StripChooser>(strips, std::move(hooks));
    m_chooser->build(this, viewRelative(kPanelAt.x, kPanelAt.y), Vec2::ANCHOR_MIDDLE, kPanelZ);

    std::vector<Node*> openers(m_buttons.begin(), m_buttons.end());
    std::vector<Vec2> homes;
    std::vector<Vec2> targetsA;
    std::vector<Vec2> targetsB;
    for (const StageCategory& category : kCategoryTable) {
        homes.push_back(category.home);
        targetsA.push_back(viewRelative(category.targetA.x, category.targetA.y));
        targetsB.push_back(viewRelative(category.targetB.x, category.targetB.y));
    }
    m_chooser->setOpeners(std::move(openers), std::move(homes));

    auto sparkle = [this] {
        auto emitter = ParticleSystem::create("ToolCompletion.plist");
        emitter->setPosition(designPoint(kSparkleAt));
        emitter->setScale(0.5f * meanDesignScale());
        emitter->stopSystem();
        emitter->setGlobalZOrder(kBurstGlobalZ);
        return addChild(std::move(emitter));
    };
    m_sparkleA = sparkle();
    m_sparkleB = sparkle();
    m_chooser->addSparkler(m_sparkleA, std::move(targetsA));
    m_chooser->addSparkler(m_sparkleB, std::move(targetsB));
}

void Stage_Decoration::onTouchBegan(const StoryTouch& touch) {
    if (m_chooser->touchBegan(touch.world, touch.scene)) return;
    // A button's bounding box is in the space of its parent, the panel, so the touch has to be
    // converted before the test.
    const Vec2 inPanel = m_categoryPanel->convertToNodeSpace(touch.world);
    for (int c = 0; c < kCategories; ++c) {
        if (!categoryButton(c)->getBoundingBox().containsPoint(inPanel)) continue;
        GameHelper::Tap_sound();
        m_chooser->open(c);
        return;
    }
}

void Stage_Decoration::onTouchEnded(const StoryTouch& touch) {
    m_chooser->touchEnded(touch.world, touch.scene);
}

// Marks the category as used before anything else, so the allUsed check below counts the present
// choice. Item 0 also counts as use but brings no sparkle or cheer. Category 2 with item 7 loads
// SD_Main_Item_3_7.png, since picture numbers start at 1 and categories at 0.
void Stage_Decoration::item_move() {
    m_chooser->markUsed();
    const int category = m_chooser->currentStrip();
    const int item = m_chooser->selectedItem();
    if (item >= 1) {
        m_chooser->sparkle();
        maybeCheer();
    }
    stageLayer(category)->setTexture(numbered("SD_Main_Item_%d_%d.png", category + 1, item));
    // The visible done button doubles as the mark that the level is finished: later choices still
    // change the layers, but the sound, the flag and the particles are not repeated.
    if (!m_chooser->allUsed() || doneButton()->isVisible()) return;
    SoundPlayer::getInstance()->playEffect("Sparkle_8.mp3");
    showDoneButton();
    Is_Level_Complated[kLevel] = 1;
    effects()->parti_full_main(0.25f);
}

// Extends the base fields; visited counts categories, not choices, so three pieces tried in one
// category add 1 and the value stays within 0 to 5.
std::vector<std::pair<std::string, int>> Stage_Decoration::progressFields() const {
    auto fields = StoryScene::progressFields();
    int visited = 0;
    for (int c = 0; c < kCategories; ++c) visited += m_chooser->used(c) ? 1 : 0;
    fields.emplace_back("category", m_chooser->currentStrip());
    fields.emplace_back("selected", m_chooser->selectedItem());
    fields.emplace_back("visited", visited);
    return fields;
}
