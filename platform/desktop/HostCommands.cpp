/*
 * Adds the script commands "ad" and "host", which stand in for what the Java side would report or
 * answer. Each handler checks its words, acts on HostCallbacks or the simulated host, then writes
 * the line back into the session's record. A refused line fills the error text, returns false and
 * is not recorded.
 */
#include <cstdlib>

#include "ScriptRunner.h"
#include "bridge/HostCallbacks.h"

namespace desktop {

namespace {

// Accepts what the Java side could send, NaN and infinities included; only a word that is no number is bad.
bool parseHeight(const std::string& word, float& out) {
    // strtof on an empty word stops at its terminator, which the test below would take for a full
    // parse.
    if (word.empty()) return false;
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    // "12px" stops at the p and is refused.
    return end && *end == '\0';
}

// Leaves out untouched when the word is refused.
bool parseSwitch(const std::string& word, bool& out) {
    if (word != "0" && word != "1") return false;
    out = word == "1";
    return true;
}

void joinArgs(std::string& line, const std::vector<std::string>& args) {
    for (const auto& a : args) line += " " + a;
}

bool adCommand(Session& s, const std::vector<std::string>& a, std::string& e) {
    if (a.empty()) return e = "ad needs an event", false;
    const std::string& event = a[0];
    if (event == "banner-height") {
        float px = 0;
        if (a.size() != 2 || !parseHeight(a[1], px)) return e = "ad banner-height needs a height in pixels", false;
        HostCallbacks::bannerAdScaleGet(px);
    } else {
        // The count is checked before the name, so an unknown event with extra words is told it
        // takes no argument.
        if (a.size() != 1) return e = "ad " + event + " takes no argument", false;
        if (event == "banner-scale-failed") {
            HostCallbacks::bannerAdScaleFaild();
        } else if (event == "banner-not-shown") {
            HostCallbacks::bannerAdNotShow();
        } else if (event == "reward-done") {
            HostCallbacks::rewardAdShowDone();
        } else if (event == "reward-failed") {
            HostCallbacks::rewardAdShowFailed();
        } else if (event == "full-closed") {
            HostCallbacks::fulladCloseAnroid();
        } else {
            return e = "unknown ad event '" + event + "'", false;
        }
    }
    std::string line = "ad";
    joinArgs(line, a);
    s.record(line);
    return true;
}

bool hostCommand(Session& s, const std::vector<std::string>& a, std::string& e) {
    if (a.size() != 2) return e = "host needs a switch and its value", false;
    SimulatedHost& host = s.host();
    const std::string& what = a[0];
    // Here the second word is a method name; the other switches read it as 0 or 1.
    if (what == "missing") {
        if (!host.makeMissing(a[1])) return e = "the host has no method '" + a[1] + "'", false;
    } else {
        bool on = false;
        if (!parseSwitch(a[1], on)) return e = "host " + what + " needs 0 or 1", false;
        if (what == "online") {
            host.online = on;
        } else if (what == "applovin-full") {
            host.appLovinFull = on;
        } else if (what == "applovin-reward") {
            host.appLovinReward = on;
        } else {
            return e = "unknown host switch '" + what + "'", false;
        }
    }
    std::string line = "host";
    joinArgs(line, a);
    s.record(line);
    return true;
}

}  // namespace

// The handlers are plain functions that get the session as an argument, so nothing is bound here.
void registerHostCommands(ScriptRunner& runner, Session& /*session*/) {
    runner.define("ad", adCommand);
    runner.define("host", hostCommand);
}

}  // namespace desktop
