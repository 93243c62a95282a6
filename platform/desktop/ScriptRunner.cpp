#include "ScriptRunner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/Director.h"
#include "engine/host/Log.h"
#include "engine/store/UserDefault.h"
#include "shell/DesignSpace.h"

using engine::formatNumber;
using engine::Vec2;

namespace desktop {

// Plain decimal numbers only: no leading space or plus sign, no hexadecimal, nothing after the digits.
bool parseNumber(const std::string& word, double& out) {
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, out, std::chars_format::general);
    return !word.empty() && ec == std::errc() && ptr == end && std::isfinite(out);
}

bool parseInt(const std::string& word, long long& out) {
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, out, 10);
    return !word.empty() && ec == std::errc() && ptr == end;
}

namespace {

bool points(const std::vector<std::string>& args, std::size_t count, std::vector<Vec2>& out, std::string& error) {
    out.clear();
    // The first test amounts to i < count * 2, so words after the wanted pairs are left alone;
    // that is how a touch command can carry its finger after X Y. Too few words end the loop early
    // and show up in the size check below.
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

// Infinite and NaN times are already refused by parseNumber, so the comparisons here see an
// ordinary number.
bool seconds(const std::string& word, bool zeroAllowed, double& out, std::string& error) {
    if (!parseNumber(word, out) || out < 0 || (!zeroAllowed && out == 0)) {
        error = zeroAllowed ? "expected seconds >= 0" : "expected seconds > 0";
        return false;
    }
    if (out > kMaxCommandSeconds) {
        error = "at most " + formatNumber(kMaxCommandSeconds) + " seconds in one command";
        return false;
    }
    return true;
}

// S X1 Y1 X2 Y2 ...: seconds, then at least `least` points.
bool timedPoints(const std::vector<std::string>& a, std::size_t least, double& sec, std::vector<Vec2>& p,
                 std::string& error) {
    // Seconds plus whole pairs make an odd count. With `least` 2, five words pass, while four are
    // too few and six leave half a point. The comma form sets the message and returns false in one
    // statement.
    if (a.size() < 1 + 2 * least || a.size() % 2 == 0) return error = "wrong number of arguments", false;
    if (!seconds(a[0], false, sec, error)) return false;
    return points(std::vector<std::string>(a.begin() + 1, a.end()), (a.size() - 1) / 2, p, error);
}

constexpr int kMaxFinger = 10;

bool finger(const std::vector<std::string>& args, std::size_t at, int& out, std::string& error) {
    out = 1;
    // A missing finger is finger 1, not an error; the caller's arity check has already limited how
    // many words there are.
    if (args.size() <= at) return true;
    long long n = 0;
    if (!parseInt(args[at], n) || n < 1 || n > kMaxFinger) {
        error = "a finger is a number from 1 to " + std::to_string(kMaxFinger);
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

// No input reaches an app in the background, and a point must lie on the screen, as on a device.
bool canTouch(const Session& s, const std::vector<Vec2>& pts, std::string& error) {
    if (s.inBackground()) {
        error = "the app is in the background: no input until 'foreground'";
        return false;
    }
    // The edges belong to the screen, so x equal to the width passes. Callers test all their new
    // points before sending a touch, so a stroke with a bad last point fails before the finger
    // goes down. An empty list tests the background state alone.
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    for (const Vec2& p : pts)
        if (p.x < 0.f || p.y < 0.f || p.x > visible.width || p.y > visible.height) {
            error = "point " + formatNumber(p.x) + " " + formatNumber(p.y) + " lies outside the visible area 0 0 to " +
                    formatNumber(visible.width) + " " + formatNumber(visible.height);
            return false;
        }
    return true;
}

// The whole of a regular file, at most `limit` bytes: a FIFO, a device or a folder would block the run or never
// end, so only a regular file is read (and a FIFO is never waited on to open).
bool readRegularFile(const std::string& path, std::size_t limit, std::string& out, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool opened = fd >= 0;
        if (opened) ::close(fd);
        error = "cannot read '" + path + "'" + (opened ? ": not a regular file" : "");
        return false;
    }
    out.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            ::close(fd);
            error = "cannot read '" + path + "'";
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > limit) {
            ::close(fd);
            error = "'" + path + "' is longer than " + std::to_string(limit >> 20) + " MiB";
            return false;
        }
    }
    ::close(fd);
    return true;
}

}  // namespace

LineRead readScriptLine(std::istream& in, std::string& line) {
    line.clear();
    // Reads the buffer byte by byte so that the length cap holds while the line grows;
    // std::getline would first store a line of any length.
    std::streambuf* buf = in.rdbuf();
    if (!in.good() || buf == nullptr) return in.bad() ? LineRead::Failed : LineRead::End;
    for (;;) {
        int c = std::char_traits<char>::eof();
        // Calling the buffer directly goes round the stream's own handling of exceptions, so a
        // throwing read is turned into the bad bit here.
        try {
            c = buf->sbumpc();
        } catch (...) {
            in.setstate(std::ios::badbit);
            return LineRead::Failed;
        }
        // A last line without a newline still counts as a line; the end-of-file bit set here makes
        // the next call return End.
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return line.empty() ? LineRead::End : LineRead::Line;
        }
        if (c == '\n') return LineRead::Line;
        // A line of exactly the maximum length passes if its newline comes next. On TooLong the
        // rest of the line stays unread, so a caller has to stop there and not read on.
        if (line.size() >= kMaxScriptLine) return LineRead::TooLong;
        line.push_back(static_cast<char>(c));
    }
}

std::string scriptFolder(const std::string& scriptFile) {
    // An empty folder leaves relative includes to the current directory. A script named without a
    // folder gives the same.
    if (scriptFile.empty() || scriptFile == "-") return {};
    return std::filesystem::path(scriptFile).parent_path().string();
}

std::string lineReadError(LineRead result) {
    return result == LineRead::TooLong ? "line longer than " + std::to_string(kMaxScriptLine) + " bytes"
                                       : "cannot read the script";
}

ScriptRunner::ScriptRunner(Session& session, std::ostream& out) : m_session(session), m_out(out) {
    m_span = [this](int frames, const std::function<void(int)>& after) {
        for (int i = 1; i <= frames && !m_session.quitRequested; ++i) {
            m_session.frame();
            if (after) after(i);
        }
    };
    define("wait", [this](Session&, const auto& a, std::string& e) {
        double sec = 0;
        if (!arity(a, 1, 1, e) || !seconds(a[0], true, sec, e)) return false;
        m_span(static_cast<int>(std::llround(sec / Session::kFrame)), nullptr);
        return true;
    });
    define("frames", [this](Session&, const auto& a, std::string& e) {
        long long n = 0;
        if (!arity(a, 1, 1, e)) return false;
        if (!parseInt(a[0], n) || n < 0 || n > 100000000) return e = "frames needs a count >= 0", false;
        m_span(static_cast<int>(n), nullptr);
        return true;
    });
    define("points", [this](Session&, const auto& a, std::string& e) {
        static const std::map<std::string, PointSpace> kSpaces = {{"world", PointSpace::World},
                                                                  {"game", PointSpace::Game},
                                                                  {"view", PointSpace::View},
                                                                  {"view-top", PointSpace::ViewTop}};
        const auto it = a.empty() ? kSpaces.end() : kSpaces.find(a[0]);
        if (it == kSpaces.end()) return e = "points needs world, game, view or view-top", false;
        const bool anchored = it->second == PointSpace::View || it->second == PointSpace::ViewTop;
        std::vector<Vec2> anchor;
        if (a.size() == 3 && anchored) {
            if (!points(std::vector<std::string>(a.begin() + 1, a.end()), 1, anchor, e)) return false;
        } else if (a.size() != 1) {
            return e = "points view and view-top take an optional anchor X Y; world and game nothing", false;
        }
        m_space = it->second;
        m_anchor = anchor.empty() ? std::nullopt : std::optional<Vec2>(anchor.front());
        return true;
    });
    auto touch = [this](void (Session::*fn)(const Vec2&, int), bool begins) {
        return [this, fn, begins](Session& s, const std::vector<std::string>& a, std::string& e) {
            std::vector<Vec2> p;
            int n = 1;
            if (!arity(a, 2, 3, e) || !points(a, 1, p, e) || !finger(a, 2, n, e)) return false;
            toWorld(p);
            if (!canTouch(s, p, e)) return false;
            if (begins && s.fingerDown(n)) return e = "finger " + std::to_string(n) + " is already down", false;
            if (!begins && !s.fingerDown(n)) return e = "finger " + std::to_string(n) + " is not down", false;
            (s.*fn)(p[0], n);
            return true;
        };
    };
    define("down", touch(&Session::touchDown, true));
    define("move", touch(&Session::touchMove, false));
    define("up", touch(&Session::touchUp, false));
    define("cancel", touch(&Session::touchCancel, false));
    // The strokes of finger 1: a down, its frames, an up.
    auto strokeAlong = [this](Session& s, std::vector<Vec2> p, int steps, std::string& e) {
        toWorld(p);
        if (!canTouch(s, p, e)) return false;
        if (s.fingerDown(1)) return e = "finger 1 is already down", false;
        s.touchDown(p.front());
        if (steps == 0) {
            m_span(1, [&s, at = p.front()](int) { s.touchUp(at); });
            return true;
        }
        auto moves = std::make_shared<std::vector<Vec2>>(strokeMoves(p, steps));
        m_span(steps, [&s, moves, last = p.back()](int i) {
            // A stroke the window cut short by quitting leaves no finger down behind.
            if (!s.fingerDown(1)) return;
            s.touchMove((*moves)[static_cast<std::size_t>(i - 1)]);
            if (i == static_cast<int>(moves->size())) s.touchUp(last);
        });
        return true;
    };
    define("tap", [strokeAlong](Session& s, const auto& a, std::string& e) {
        std::vector<Vec2> p;
        if (!arity(a, 2, 2, e) || !points(a, 1, p, e)) return false;
        return strokeAlong(s, p, 0, e);
    });
    define("drag", [strokeAlong](Session& s, const auto& a, std::string& e) {
        std::vector<Vec2> p;
        if (!arity(a, 4, 5, e)) return false;
        if (!points(std::vector<std::string>(a.begin(), a.begin() + 4), 2, p, e)) return false;
        double sec = 0.5;
        if (a.size() == 5 && !seconds(a[4], false, sec, e)) return false;
        return strokeAlong(s, p, strokeSteps(sec), e);
    });
    define("stroke", [strokeAlong](Session& s, const auto& a, std::string& e) {
        double sec = 0;
        std::vector<Vec2> p;
        if (!timedPoints(a, 2, sec, p, e)) return e = "stroke needs S and two or more points X Y: " + e, false;
        return strokeAlong(s, p, strokeSteps(sec), e);
    });
    // Finger 1, already down, moves on through the points: strokes whose parts take their own time.
    define("path", [this](Session& s, const auto& a, std::string& e) {
        double sec = 0;
        std::vector<Vec2> p;
        if (!timedPoints(a, 1, sec, p, e)) return e = "path needs S and one or more points X Y: " + e, false;
        toWorld(p);
        if (!canTouch(s, p, e)) return false;
        if (!s.fingerDown(1)) return e = "finger 1 is not down", false;
        p.insert(p.begin(), s.fingerAt(1));
        auto moves = std::make_shared<std::vector<Vec2>>(strokeMoves(p, strokeSteps(sec)));
        m_span(static_cast<int>(moves->size()), [&s, moves](int i) {
            if (s.fingerDown(1)) s.touchMove((*moves)[static_cast<std::size_t>(i - 1)]);
        });
        return true;
    });
    define("key", [](Session& s, const auto& a, std::string& e) {
        if (a.size() != 1 || a[0] != "back") return e = "only 'key back' is known", false;
        if (!canTouch(s, {}, e)) return false;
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
    define("include", [this](Session&, const auto& a, std::string& e) { return include(a, e); });
    define("quit", [](Session& s, const auto& a, std::string& e) {
        if (!arity(a, 0, 0, e)) return false;
        s.quitRequested = true;
        return true;
    });
    registerExtraCommands(*this, session);
}

void ScriptRunner::toWorld(std::vector<Vec2>& points) const {
    if (m_space == PointSpace::World) return;
    for (Vec2& p : points) {
        if (m_space == PointSpace::Game) {
            p = gameLayerOffset() + designPoint(p);
            continue;
        }
        // An item placed view-relative at its anchor keeps its own children's offsets unscaled.
        const Vec2 anchor = m_anchor.value_or(p);
        const Vec2 placed =
            m_space == PointSpace::View ? viewRelative(anchor.x, anchor.y) : viewRelativeNearTop(anchor.x, anchor.y);
        p = placed + (p - anchor);
    }
}

void ScriptRunner::define(const std::string& name, Command command) {
    m_commands[name] = std::move(command);
}

bool ScriptRunner::runCommand(const std::string& raw, std::string& error) {
    if (raw.find('\0') != std::string::npos) {
        error = "the line holds a NUL byte";
        return false;
    }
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
        // A word that could be a misspelt command is named; anything else (a line of some other file) is not
        // repeated.
        const bool wordLike = name.size() <= 16 && std::all_of(name.begin(), name.end(), [](char c) {
                                  return std::islower(static_cast<unsigned char>(c)) != 0;
                              });
        error = wordLike ? "unknown command '" + name + "'" : std::string("unknown command");
        return false;
    }
    return it->second(m_session, args, error);
}

bool ScriptRunner::runLine(const std::string& raw, std::string& error) {
    // A run ended by a quit can leave queued lines and the folder and depth of its last include; a
    // new top-level line starts from depth 0 and the base folder.
    m_queue.clear();
    m_folder = m_baseFolder;
    m_depth = 0;
    if (!runCommand(raw, error)) return false;
    // With m_drainIncludes off, the included lines stay in the queue for later calls of runQueued,
    // one line each.
    while (m_drainIncludes && !m_queue.empty() && !m_session.quitRequested)
        if (!runQueued(error)) return false;
    return true;
}

bool ScriptRunner::runQueued(std::string& error) {
    if (m_queue.empty()) return true;
    const Queued line = std::move(m_queue.front());
    m_queue.pop_front();
    m_folder = line.folder;
    m_depth = line.depth;
    std::string inner;
    if (runCommand(line.text, inner)) return true;
    error = line.file + " line " + std::to_string(line.number) + ": " + inner;
    m_queue.clear();
    return false;
}

bool ScriptRunner::include(const std::vector<std::string>& args, std::string& error) {
    if (!arity(args, 1, 1, error)) return false;
    if (m_depth >= kMaxIncludeDepth)
        return error = "includes nest more than " + std::to_string(kMaxIncludeDepth) + " deep", false;
    namespace fs = std::filesystem;
    fs::path path(args[0]);
    if (path.is_relative() && !m_folder.empty()) path = fs::path(m_folder) / path;
    std::string text;
    if (!readRegularFile(path.string(), kMaxIncludeBytes, text, error)) return false;
    std::istringstream in(text);
    std::vector<Queued> lines;
    const std::string folder = path.parent_path().string();
    for (int number = 1;; ++number) {
        std::string line;
        const LineRead read = readScriptLine(in, line);
        if (read == LineRead::End) break;
        if (read != LineRead::Line)
            return error = args[0] + " line " + std::to_string(number) + ": " + lineReadError(read), false;
        lines.push_back({std::move(line), args[0], number, folder, m_depth + 1});
    }
    m_queue.insert(m_queue.begin(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    return true;
}

int ScriptRunner::run(std::istream& in, std::ostream& err) {
    std::string line;
    int number = 0;
    while (!m_session.quitRequested) {
        const LineRead read = readScriptLine(in, line);
        if (read == LineRead::End) break;
        ++number;
        if (read != LineRead::Line) {
            err << "script line " << number << ": " << lineReadError(read) << std::endl;
            return 2;
        }
        std::string error;
        if (!runLine(line, error)) {
            err << "script line " << number << ": " << error << std::endl;
            return 2;
        }
    }
    return 0;
}

}  // namespace desktop
