#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptRunner.h"
#include "bridge/NativeAdNetwork.h"
#include "support/SceneFixture.h"

/// The headless game with a script runner for host callbacks and helpers that read the simulated host's calls.
class AdFixture : public testing_support::SceneFixture {
protected:
    void TearDown() override {
        runner.reset();
        SceneFixture::TearDown();
    }

    void launch(float width = 640.f, float height = 1136.f) {
        runner.reset();
        boot(width, height);
        runner = std::make_unique<desktop::ScriptRunner>(*session, scriptOut);
    }

    /// Runs one script line that must be good.
    void run(const std::string& line) {
        std::string error;
        ASSERT_TRUE(runner->runLine(line, error)) << line << ": " << error;
    }

    /// Stores an ad list the way an outside tool would (count and entries).
    void storeList(const char* countKey, const char* entryPattern, const std::vector<std::string>& names) {
        run(std::string("store int ") + countKey + " " + std::to_string(names.size()));
        for (std::size_t i = 0; i < names.size(); ++i) {
            char key[64];
            std::snprintf(key, sizeof key, entryPattern, static_cast<int>(i));
            run(std::string("store string ") + key + " " + names[i]);
        }
    }

    /// A manager created now from what the store holds.
    NativeAdNetwork* freshManager() {
        NativeAdNetwork::destroyInstance();
        return NativeAdNetwork::getInstance();
    }

    [[nodiscard]] std::size_t calls(const std::string& method) const {
        std::size_t n = 0;
        for (const auto& c : session->host().calls)
            if (c.method == method) ++n;
        return n;
    }
    [[nodiscard]] std::vector<std::string> callNames() const {
        std::vector<std::string> names;
        for (const auto& c : session->host().calls) names.push_back(c.method + " " + c.signature);
        return names;
    }
    void clearCalls() { session->host().calls.clear(); }

    /// Log lines written since `mark` (an earlier logLines().size()).
    [[nodiscard]] std::vector<std::string> logSince(std::size_t mark) const {
        const auto& lines = session->logLines();
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(mark, lines.size())), lines.end()};
    }
    [[nodiscard]] std::size_t logMark() const { return session->logLines().size(); }
    /// The ad manager's own lines since `mark` (scenes running meanwhile may log their own).
    [[nodiscard]] std::vector<std::string> adLogSince(std::size_t mark) const {
        static const char* const kPrefixes[] = {"N@",        "Admob",     "AppLovin", "Applovin",
                                                "reward",    "Display ",  "Full Ad ", "SECOND_AFTER_AD",
                                                "No Benner", "Cur View ", "set View "};
        std::vector<std::string> lines;
        for (const std::string& line : logSince(mark))
            for (const char* prefix : kPrefixes)
                if (line.rfind(prefix, 0) == 0) {
                    lines.push_back(line);
                    break;
                }
        return lines;
    }

    std::ostringstream scriptOut;
    std::unique_ptr<desktop::ScriptRunner> runner;
};
