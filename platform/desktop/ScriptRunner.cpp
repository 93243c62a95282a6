#include "ScriptRunner.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/store/UserDefault.h"

using engine::Vec2;

namespace desktop {

bool parseNumber(const std::string& word, double& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

bool parseInt(const std::string& word, long long& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(word.c_str(), &end, 10);
    return end && *end == '\0';
}

namespace {

bool points(const std::vector<std::string>& args, std::size_t count, std::vector<Vec2>& out, std::string& error) {
    out.clear();
    for (std::size_t i = 0; i + 1 < count * 2 + 1 && i + 1 < args.size(); i += 2) {
        double x = 0, y = 0;
        if (!parseNumber(args[i], x) || !parseNumber(args[i + 1], y)) {
            error = "expected numbers, got '" + args[i] + " " + args[i + 1] + "'";
            return false;
        }
        out.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    if (out.size() != count) {
        error = "expected " + std::to_string(count * 2) + " coordinates";
        return false;
    }
    return true;
}

bool arity(const std::vector<std::string>& args, std::size_t lo, std::size_t hi, std::string& error) {
    if (args.size() < lo || args.size() > hi) {
        error = "wrong number of arguments";
        return false;
    }
    return true;
}

}  // namespace

ScriptRunner::ScriptRunner(Session& session, std::ostream& out) : m_session(session), m_out(out) {
    define("wait", [](Session& s, const auto& a, std::string& e) {
        double sec = 0;
        if (!arity(a, 1, 1, e)) return false;
        if (!parseNumber(a[0], sec) || sec < 0) return e = "wait needs seconds >= 0", false;
        s.wait(sec);
        return true;
    });
    define("frames", [](Session& s, const auto& a, std::string& e) {
        long long n = 0;
        if (!arity(a, 1, 1, e)) return false;
        if (!parseInt(a[0], n) || n < 0 || n > 100000000) return e = "frames needs a count >= 0", false;
        s.frames(static_cast<int>(n));
        return true;
    });
    auto touch = [](void (Session::*fn)(const Vec2&)) {
        return [fn](Session& s, const std::vector<std::string>& a, std::string& e) {
            std::vector<Vec2> p;
            if (!arity(a, 2, 2, e) || !points(a, 1, p, e)) return false;
            (s.*fn)(p[0]);
            return true;
        };
    };
    define("down", touch(&Session::touchDown));
    define("move", touch(&Session::touchMove));
    define("up", touch(&Session::touchUp));
    define("tap", touch(&Session::tap));
    define("drag", [](Session& s, const auto& a, std::string& e) {
        std::vector<Vec2> p;
        if (!arity(a, 4, 5, e)) return false;
        if (!points(std::vector<std::string>(a.begin(), a.begin() + 4), 2, p, e)) return false;
        double sec = 0.5;
        if (a.size() == 5 && (!parseNumber(a[4], sec) || sec <= 0)) return e = "drag needs seconds > 0", false;
        s.drag(p[0], p[1], sec);
        return true;
    });
    define("key", [](Session& s, const auto& a, std::string& e) {
        if (a.size() != 1 || a[0] != "back") return e = "only 'key back' is known", false;
        s.keyBack();
        return true;
    });
    define("background", [](Session& s, const auto& a, std::string& e) {
        if (!arity(a, 0, 0, e)) return false;
        s.background();
        return true;
    });
    define("foreground", [](Session& s, const auto& a, std::string& e) {
        if (!arity(a, 0, 0, e)) return false;
        s.foreground();
        return true;
    });
    define("store", [](Session& s, const auto& a, std::string& e) {
        if (a.size() < 2) return e = "store needs TYPE KEY VALUE", false;
        auto* store = engine::UserDefault::getInstance();
        const std::string& type = a[0];
        const std::string& key = a[1];
        std::string value;
        for (std::size_t i = 2; i < a.size(); ++i) value += (i > 2 ? " " : "") + a[i];
        if (type == "string") {
            store->setStringForKey(key, value);
        } else if (type == "bool") {
            if (value != "true" && value != "false" && value != "1" && value != "0")
                return e = "bool value must be true, false, 1 or 0", false;
            store->setBoolForKey(key, value == "true" || value == "1");
        } else if (type == "int") {
            long long v = 0;
            if (!parseInt(value, v) || v < INT32_MIN || v > INT32_MAX) return e = "int value expected", false;
            store->setIntegerForKey(key, static_cast<int>(v));
        } else if (type == "float") {
            double v = 0;
            if (!parseNumber(value, v)) return e = "float value expected", false;
            store->setFloatForKey(key, static_cast<float>(v));
        } else {
            return e = "store type must be bool, int, float or string", false;
        }
        s.record("store " + type + " " + key + " " + value);
        return true;
    });
    define("dump", [this](Session& s, const auto& a, std::string& e) {
        if (a.empty()) {
            m_out << s.dump() << std::endl;
            return true;
        }
        if (a.size() == 1 && a[0] == "store") {
            m_out << s.dumpStore() << std::endl;
            return true;
        }
        e = "dump takes nothing or 'store'";
        return false;
    });
    define("quit", [](Session& s, const auto& a, std::string& e) {
        if (!arity(a, 0, 0, e)) return false;
        s.quitRequested = true;
        return true;
    });
    registerExtraCommands(*this, session);
}

void ScriptRunner::define(const std::string& name, Command command) { m_commands[name] = std::move(command); }

bool ScriptRunner::runLine(const std::string& raw, std::string& error) {
    std::string line = raw;
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> args;
    std::string word;
    while (words >> word) args.push_back(word);
    if (args.empty()) return true;
    const std::string name = args.front();
    args.erase(args.begin());
    auto it = m_commands.find(name);
    if (it == m_commands.end()) {
        error = "unknown command '" + name + "'";
        return false;
    }
    return it->second(m_session, args, error);
}

int ScriptRunner::run(std::istream& in, std::ostream& err) {
    std::string line;
    int number = 0;
    while (!m_session.quitRequested && std::getline(in, line)) {
        ++number;
        std::string error;
        if (!runLine(line, error)) {
            err << "script line " << number << ": " << error << ": " << line << std::endl;
            return 2;
        }
    }
    return 0;
}

}  // namespace desktop
