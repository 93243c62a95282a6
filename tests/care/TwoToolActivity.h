#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/core/Sprite.h"
#include "kit/CareActivity.h"
#include "kit/SceneKit.h"
#include "shell/DesignSpace.h"

namespace care_tests {

/// The smallest care activity: two tools on two pages, each finished by three moves, written as a care scene is.
/// It records what the frame asked of it, and what the frame had built by then.
class TwoToolActivity : public CareActivity {
public:
    static constexpr int kLevel = 12;  // an entry of the finished marks no real level uses
    static constexpr int kMovesToFinish = 3;

    struct ToolRow {
        int page{};
        engine::Vec2 icon{};
        void (TwoToolActivity::*moved)(const ActivityTouch&) = nullptr;
    };
    [[nodiscard]] static std::span<const ToolRow> toolRows();

    TwoToolActivity()
        : CareActivity({.level = kLevel,
                        .steps = 2,
                        .pages = 2,
                        .background = "Spa_Bg.png",
                        .introLock = 1.0f,
                        .hints = {.count = 1, .z = 1000},
                        .toolPanel = "Spa_Panel.png",
                        .brush = "DOT.png",
                        .brushScale = 0.5f,
                        .burstZ = 301,
                        .clock = true}) {}

    void layer_opacity() override {
        calls.push_back("layer_opacity " + std::to_string(pageIndex()));
        builtAtFirstPage.push_back(doneButton() && settingsPanel() && clockGroup() && burstLayer() &&
                                   !findChildrenByImage("DDBlack_Part.png").empty());
        for (int tool = 1; tool <= 2; ++tool) setIconState(tool, 150);
        setIconState(pageIndex() + 1, 255);
    }

    mutable std::vector<std::string> calls;
    std::vector<bool> builtAtFirstPage;  // per layer_opacity call: the frame's furniture and bottom strip exist
    bool contentSawGameLayerAndHint = false;
    bool contentSawStrip = true;
    bool toolsSawCanvasAndPages = false;
    bool toolsSawDoneButton = true;
    int firstMoves = 0;
    int secondMoves = 0;

protected:
    void createContent() override {
        calls.emplace_back("content");
        contentSawGameLayerAndHint = gameLayer() != nullptr && hintCount() == 1;
        contentSawStrip = toolStrip() != nullptr;
        m_face = addToGame("Spa_Char.png", {320, 568});
    }
    [[nodiscard]] std::vector<engine::Node*> captureList() const override {
        calls.emplace_back("capture");
        return {m_face};
    }
    void createTools() override {
        calls.emplace_back("tools");
        toolsSawCanvasAndPages = revealCanvas() != nullptr && pages().size() == 2;
        toolsSawDoneButton = doneButton() != nullptr;
        for (int tool = 1; tool <= 2; ++tool) {
            const ToolRow& row = toolRows()[static_cast<std::size_t>(tool - 1)];
            addPanelIcon(tool, row.page, "Spa_Panel_Tool_1.png", designPoint(row.icon));
            addInHandTool(tool, "Spa_Use_Tool_1.png");
            bindTool<TwoToolActivity>(tool, nullptr, row.moved);
        }
    }

    void onToolReleased(const ActivityTouch& /*touch*/) override {
        parkTool(selectedTool());
        restoreIcon(selectedTool());
        selectTool(0);
    }

private:
    [[nodiscard]] std::vector<engine::Node*> findChildrenByImage(const std::string& image) const {
        std::vector<engine::Node*> found;
        for (engine::Node* child : getChildren())
            if (auto* sprite = dynamic_cast<engine::Sprite*>(child); sprite && sprite->getTextureFile() == image)
                found.push_back(child);
        return found;
    }
    void useFirst(const ActivityTouch& /*touch*/) {
        if (++firstMoves == kMovesToFinish) completeTool(1, {.next = 2, .lastOfPage = true});
    }
    void useSecond(const ActivityTouch& /*touch*/) {
        if (++secondMoves == kMovesToFinish) completeTool(2, {});
    }

    engine::Sprite* m_face = nullptr;
};

inline std::span<const TwoToolActivity::ToolRow> TwoToolActivity::toolRows() {
    static constexpr ToolRow kRows[] = {
        {.page = 0, .icon = {200, 90}, .moved = &TwoToolActivity::useFirst},
        {.page = 1, .icon = {440, 90}, .moved = &TwoToolActivity::useSecond},
    };
    return kRows;
}

}  // namespace care_tests
