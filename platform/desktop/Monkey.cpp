#include "Monkey.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "ScriptRunner.h"
#include "Session.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/TransitionFade.h"
#include "engine/host/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/store/UserDefault.h"
#include "shell/GameGlobals.h"

using namespace engine;

namespace desktop {

namespace {

// One decimal: 12.34 becomes "12.3 s".
std::string seconds(double s) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(1);
    out << s << " s";
    return out.str();
}

}  // namespace

// Forgets the scenes and sounds of the last session, whose pointers and effect ids mean nothing in
// the next. The scene counts and the id counter stay, so counts add up over launches and an old
// scene id is not given out again.
void MonkeyWatch::relaunch() {
    m_alive.clear();
    m_lastScene = nullptr;
    m_sceneId = 0;
    m_sceneName.clear();
    m_inputOffSince = -1.0;
    m_escaping = false;
    m_loops.clear();
}

// Returns the first fault this frame shows, or an empty string. The order matters: the alive map
// is renewed first because the scene's id is looked up in it, and that id then becomes the owner
// of loops that start in this frame.
std::string MonkeyWatch::observe(const Frame& f) {
    // A scene keeps its id while it stays alive from frame to frame; one that appears gets a new id.
    std::map<const void*, std::uint64_t> alive;
    for (const void* p : f.alive) {
        // Null pointers and repeats are expected, since look() adds the scenes of a fade
        // unchecked.
        if (p == nullptr || alive.count(p)) continue;
        const auto it = m_alive.find(p);
        alive[p] = it != m_alive.end() ? it->second : m_nextId++;
    }
    // The old map is dropped whole, so a scene missing for one frame loses its id and gets a new
    // one if it comes back.
    m_alive.swap(alive);

    // A new scene restarts the stay clock and ends any escape. A scene entered twice counts twice
    // under its name.
    if (f.scene != m_lastScene) {
        m_lastScene = f.scene;
        const auto it = m_alive.find(f.scene);
        m_sceneId = it != m_alive.end() ? it->second : 0;
        m_sceneName = f.sceneName;
        m_sceneSince = f.t;
        m_escaping = false;
        if (f.scene) ++m_scenes[f.sceneName];
    }

    // Time with the input off counts only in the foreground; one frame with input on or in the
    // background restarts it. With a limit of 10 s, input off since 5.0 s is a fault at the first
    // frame past 15.0 s.
    if (!f.input && !f.background) {
        if (m_inputOffSince < 0) m_inputOffSince = f.t;
        if (f.t - m_inputOffSince > m_limits.inputOff)
            return "no touch is accepted: the input has been off for " + seconds(f.t - m_inputOffSince) + " in " +
                   m_sceneName;
    } else {
        m_inputOffSince = -1.0;
    }

    // Staying too long has two stages. Past sceneStay the escaping flag makes the monkey favour
    // the back key; only when the escape time has passed as well is it a fault. With limits of 300
    // and 60 s, a stay of 301 s starts the escape and one of 361 s fails.
    const double stay = f.t - m_sceneSince;
    if (stay > m_limits.sceneStay) m_escaping = true;
    if (stay > m_limits.sceneStay + m_limits.escape)
        return "no way out: " + m_sceneName + " has run for " + seconds(stay) +
               ", and the back key and taps of the last " + seconds(stay - m_limits.sceneStay) +
               " did not lead out of it";

    // Looping effects: each belongs to the scene running when it first played.
    std::set<unsigned> playing;
    for (const auto& [id, file] : f.loops) {
        playing.insert(id);
        // Only an id not yet known gets an owner, so a loop that plays on into the next scene
        // stays with the one that started it.
        if (!m_loops.count(id)) m_loops[id] = Loop{m_sceneId, m_sceneName, -1.0};
    }
    for (auto it = m_loops.begin(); it != m_loops.end();) {
        // A loop that stopped is forgotten, so the same id heard later gets a new owner. erase
        // returns the next entry, hence the continue past the increment.
        if (!playing.count(it->first)) {
            it = m_loops.erase(it);
            continue;
        }
        Loop& loop = it->second;
        bool ownerAlive = false;
        // The owner is sought among all scenes alive, including the outgoing one of a fade, so the
        // grace time starts only once the fade has let go of it.
        for (const auto& entry : m_alive) ownerAlive = ownerAlive || entry.second == loop.owner;
        if (ownerAlive) {
            loop.orphanSince = -1.0;
        } else {
            if (loop.orphanSince < 0) loop.orphanSince = f.t;
            if (f.t - loop.orphanSince > m_limits.loopGrace) {
                std::string file;
                for (const auto& l : f.loops)
                    if (l.first == it->first) file = l.second;
                return "a looping sound outlived its scene: " + file + " (id " + std::to_string(it->first) +
                       "), started in " + loop.ownerName + ", still plays " + seconds(f.t - loop.orphanSince) +
                       " after that scene was left, in " + m_sceneName;
            }
        }
        ++it;
    }
    return {};
}

// Takes the snapshot that observe() judges. It reads the engine's singletons, so it is called
// while a session is up, after the session's frame.
MonkeyWatch::Frame MonkeyWatch::look(double t, bool background) const {
    Frame f;
    Director* d = Director::getInstance();
    Scene* running = d->getRunningScene();
    f.t = t;
    f.alive.assign(1, running);
    Scene* game = running;
    // During a fade the running scene is the transition itself. The incoming scene counts as the
    // current one, so its stay starts with the fade, while both ends are listed as alive.
    if (auto* fade = dynamic_cast<TransitionFade*>(running)) {
        game = fade->getIncoming();
        f.alive.push_back(fade->getIncoming());
        f.alive.push_back(fade->getOutgoing());
    }
    f.scene = game;
    if (game && isNewScene(game)) f.sceneName = game->sceneName();
    f.input = EventDispatcher::getInstance()->isEnabled();
    f.background = background;
    for (const auto& e : SoundPlayer::getInstance()->loopingEffects()) f.loops.emplace_back(e.id, e.file);
    return f;
}

// Opens the store afresh from the folder and compares it with the expected pairs of key and
// "type:text". Returns the first problem, or an empty string. Keys that are in the store but not
// expected are not reported.
std::string checkStoreReopens(const std::string& folder,
                              const std::vector<std::pair<std::string, std::string>>& expected) {
    std::vector<std::string> trouble;
    // Set before the store opens, so that trace lines about the store written while it loads are
    // caught.
    setTraceSink([&trouble](const std::string& line) {
        if (line.find(" store-") != std::string::npos) trouble.push_back(line);
    });
    UserDefault::setDataFolder(folder);
    UserDefault* store = UserDefault::getInstance();
    std::string problem;
    if (store->isInMemory()) problem = "the store in " + folder + " reopened in memory only";
    std::map<std::string, std::string> found;
    // The type is part of the compared text, so "1:5" and "2:5" differ although both read 5.
    // storeEntries() builds the same form, and the two must change together.
    for (const StoreEntry& e : store->entries()) found[e.key] = std::to_string(static_cast<int>(e.type)) + ":" + e.text;
    UserDefault::destroyInstance();
    // The sink refers to the local vector above, so it has to be removed before this function
    // returns.
    setTraceSink(nullptr);
    for (const auto& [key, value] : expected) {
        // An earlier problem stands: a store that opened in memory would also seem to have lost
        // its keys, which says less.
        if (!problem.empty()) break;
        const auto it = found.find(key);
        if (it == found.end())
            problem = "the reopened store lost the key " + key;
        else if (it->second != value)
            problem = "the reopened store holds " + key + " = " + it->second + ", the game had " + value;
    }
    if (problem.empty() && !trouble.empty()) problem = "reopening the store: " + trouble.front();
    return problem;
}

namespace {

std::vector<std::pair<std::string, std::string>> storeEntries() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const StoreEntry& e : UserDefault::getInstance()->entries())
        out.emplace_back(e.key, std::to_string(static_cast<int>(e.type)) + ":" + e.text);
    return out;
}

// Rounds to a tenth, so 12.34 is sent as 12.3 and the logged lines stay short.
std::string num(float v) {
    return formatNumber(std::round(v * 10.f) / 10.f);
}

// One seeded player of the whole game, from launch to launch.
class Monkey {
public:
    // Options and report are kept by reference and must outlive the monkey.
    Monkey(const MonkeyOptions& options, MonkeyReport& report)
        : m_options(options), m_report(report), m_rng(options.seed), m_watch(options.limits) {}

    // Launches, acts until the event budget is spent or a fault is found, and launches again
    // whenever the game or host asks to exit. The budget is checked between actions, so a long
    // gesture or piece can go past it.
    void run() {
        loadPieces();
        launch();
        while (m_report.events < m_options.events && ok()) {
            act();
            if (ok() && (m_session->host().exitRequested || m_session->quitRequested)) {
                quit();
                if (ok()) launch();
            }
        }
        // Ends in a settled state: fingers lifted, app in front, then some idle frames in which a
        // late fault can still show.
        if (ok()) {
            for (int finger = 1; finger <= kFingers && ok(); ++finger)
                if (m_session->fingerDown(finger))
                    input("up " + point(m_session->fingerAt(finger)) + fingerWord(finger));
            if (m_session->inBackground()) input("foreground");
            frames(120);
        }
        // After a relaunch was called off by a failed store check the session is already gone;
        // otherwise the last launch gets its store check here.
        if (m_session) quit();
    }

private:
    static constexpr int kFingers = 3;

    [[nodiscard]] bool ok() const { return m_report.fault.empty(); }

    void fail(const std::string& what) {
        // The first fault is kept, with the inputs that led to it; later ones may just follow from
        // it.
        if (!ok()) return;
        std::ostringstream out;
        out << what << "\n  at event " << m_report.events << ", " << seconds(m_gameTime) << " into launch "
            << m_report.launches << "; the last inputs:";
        for (const auto& line : m_recent) out << "\n    " << line;
        m_report.fault = out.str();
    }

    void launch() {
        Options o;
        o.headless = true;
        o.dataDir = m_options.dataDir;
        o.window = m_options.window;
        o.quietLog = true;
        o.traceFile = m_options.traceFile;
        // The count is read before it goes up, so each launch has its own seed, one above the
        // last: the third launch uses the run's seed plus 2 relative to the first. The same run
        // seed repeats them all.
        o.seed = m_options.seed + static_cast<std::uint32_t>(m_report.launches);
        o.seedGiven = true;
        ++m_report.launches;
        m_session = std::make_unique<Session>(o);
        m_runner = std::make_unique<ScriptRunner>(*m_session, m_sink);
        // The frames of scripted lines pass the watch like the monkey's own; their moves count as events.
        m_runner->setFrameSpan([this](int n, const std::function<void(int)>& after) {
            // i counts from 1, so the last call of after gets n. A fault or a quit request cuts
            // the span short.
            for (int i = 1; i <= n && ok() && !m_session->quitRequested; ++i) {
                frame();
                if (after) {
                    after(i);
                    ++m_report.events;
                    ++m_report.pieceEvents;
                }
            }
        });
        m_watch.relaunch();
        m_gameTime = 0.0;
        m_recent.clear();
        m_recent.push_back("# launch " + std::to_string(m_report.launches));
        if (!m_session->startError().empty()) fail("the game did not start: " + m_session->startError());
    }

    // The order is fixed: level flags and store entries are read while the session lives, the
    // runner goes before the session it refers to, and only then is the store reopened from disk
    // and compared.
    void quit() {
        for (int level = 1; level <= 10; ++level)
            if (Is_Level_Complated[level] == 1) m_report.levelsFinished.insert(level);
        const auto held = storeEntries();
        m_runner.reset();
        m_session.reset();
        const std::string problem = checkStoreReopens(m_options.dataDir, held);
        if (!problem.empty()) fail(problem);
    }

    // One input through the script language, as a script would send it.
    void input(const std::string& line) {
        if (!ok()) return;
        m_recent.push_back(line);
        if (m_recent.size() > 30) m_recent.pop_front();
        std::string error;
        // The monkey means to send only valid lines, so a refusal is a fault here, unlike in
        // playPiece().
        if (!m_runner->runLine(line, error)) fail("the monkey sent a line the host refused (" + error + "): " + line);
        ++m_report.events;
    }

    void frame() {
        if (!ok()) return;
        m_session->frame();
        ++m_report.frames;
        m_gameTime += Session::kFrame;
        m_report.gameSeconds += Session::kFrame;
        m_frame = m_watch.look(m_gameTime, m_session->inBackground());
        // Set on every frame that shows the level screen and cleared by act(), so it tells whether
        // the last action ran frames there.
        if (m_frame.sceneName == "Level_Screen") m_levelScreenSettling = true;
        const std::string fault = m_watch.observe(m_frame);
        if (!fault.empty()) fail(fault);
    }

    void frames(int n) {
        // A quit request ends the wait early; run() handles it, and exitRequested, once the action
        // is over.
        for (int i = 0; i < n && ok() && !m_session->quitRequested; ++i) frame();
    }

    // Both ends are included here, while the float form leaves out hi. All random choices draw
    // from m_rng, so adding, dropping or moving a draw changes what a given seed plays.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    float between(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }

    [[nodiscard]] static Size screen() { return Director::getInstance()->getVisibleSize(); }

    static Vec2 clampToScreen(Vec2 p) {
        const Size s = screen();
        return Vec2(std::clamp(p.x, 0.f, s.width), std::clamp(p.y, 0.f, s.height));
    }

    static std::string point(const Vec2& p) { return num(p.x) + " " + num(p.y); }
    // Finger 1 is written without a number; finger 2 becomes " 2".
    static std::string fingerWord(int finger) { return finger == 1 ? "" : " " + std::to_string(finger); }

    // The boxes of what the running scene shows: visible nodes smaller than most of the screen.
    void collectTargets(const Node* node, const Rect& shown, float largest) {
        // An invisible node hides its whole subtree, whereas one with zero opacity is skipped
        // alone and its children are still visited.
        if (!node->isVisible()) return;
        if (node->getOpacity() > 0) {
            const Rect box = node->getWorldBoundingBox();
            if (box.size.width >= 4.f && box.size.height >= 4.f && box.size.width * box.size.height <= largest &&
                box.intersectsRect(shown)) {
                // Buttons and menu items are live for sure: they come up more often.
                const std::string type = node->typeName();
                const bool control =
                    type.find("Button") != std::string::npos || type.find("MenuItem") != std::string::npos;
                // A control's box goes in three times, which makes it three times as likely to be
                // picked as another box.
                for (int i = control ? 3 : 1; i > 0; --i) m_targets.push_back(box);
            }
        }
        for (const Node* child : node->getChildren()) collectTargets(child, shown, largest);
    }

    Vec2 anywhere() {
        const Size s = screen();
        return Vec2(between(0.f, s.width), between(0.f, s.height));
    }

    // Mostly a point on something the scene shows, now and then anywhere.
    Vec2 target() {
        if (chance(0.15)) return anywhere();
        // The boxes are collected once per frame count, so two targets chosen with no frame
        // between them share one list.
        if (m_targetsFrame != m_report.frames) {
            m_targets.clear();
            const Size s = screen();
            if (Scene* scene = Director::getInstance()->getRunningScene())
                collectTargets(scene, Rect(0.f, 0.f, s.width, s.height), s.width * s.height * 0.5f);
            m_targetsFrame = m_report.frames;
        }
        if (m_targets.empty()) return anywhere();
        const Rect& box = m_targets[static_cast<std::size_t>(between(0, static_cast<int>(m_targets.size()) - 1))];
        // A box may reach past the screen edge, so the point picked in it is clamped.
        return clampToScreen(Vec2(between(box.getMinX(), box.getMaxX()), between(box.getMinY(), box.getMaxY())));
    }

    void down(int finger, const Vec2& at) { input("down " + point(at) + fingerWord(finger)); }
    void move(int finger, const Vec2& at) { input("move " + point(at) + fingerWord(finger)); }
    void up(int finger, const Vec2& at) { input("up " + point(at) + fingerWord(finger)); }

    // A finger along a line, one move a frame.
    void slide(int finger, const Vec2& from, const Vec2& to, int steps) {
        for (int i = 1; i <= steps && ok(); ++i) {
            frame();
            // The session may have let go of the finger during the frame; the slide then ends
            // without another move.
            if (!m_session->fingerDown(finger)) return;
            // With 4 steps the moves land at 1/4, 2/4, 3/4 and 4/4 of the way, so the last one is
            // exactly at the end point.
            move(finger, from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        }
    }

    void tap() {
        const Vec2 at = target();
        down(1, at);
        frames(between(1, 6));
        // Asks first, so that no lift is sent for a finger the session no longer holds.
        if (m_session->fingerDown(1)) up(1, at);
        frames(between(1, 20));
    }

    // A drag from something shown, resting before the lift or flicked off at speed.
    void drag(bool flick) {
        const Vec2 from = target();
        const Vec2 to = chance(0.5) ? target() : anywhere();
        down(1, from);
        // A flick covers the way in 2 to 6 moves and lifts at once; a slow drag takes 6 to 70 and
        // may rest up to 15 frames before the lift.
        slide(1, from, to, flick ? between(2, 6) : between(6, 70));
        if (!flick) frames(between(0, 15));
        if (m_session->fingerDown(1)) up(1, to);
        frames(between(1, 10));
    }

    // A finger held on one place, wandering a little.
    void hold() {
        Vec2 at = target();
        down(1, at);
        const int moves = between(5, 200);
        for (int i = 0; i < moves && ok() && m_session->fingerDown(1); ++i) {
            frame();
            // Each step adds to the last position, so the finger drifts by up to 6 units per axis
            // a frame and can wander off what it first touched.
            at = clampToScreen(at + Vec2(between(-6.f, 6.f), between(-6.f, 6.f)));
            move(1, at);
        }
        if (m_session->fingerDown(1)) input((chance(0.2) ? "cancel " : "up ") + point(at));
        frames(between(1, 10));
    }

    // Two or three fingers at once, lifted in any order; now and then the system takes one (a cancel).
    void fingers() {
        const int count = chance(0.3) ? 3 : 2;
        std::vector<Vec2> at;
        for (int f = 1; f <= count && ok(); ++f) {
            at.push_back(target());
            down(f, at.back());
            // Half the time a frame passes between touches, so fingers land both together and one
            // after another.
            if (chance(0.5)) frame();
        }
        const int moves = between(0, 40);
        for (int i = 0; i < moves && ok(); ++i) {
            frame();
            const int f = between(1, count);
            if (!m_session->fingerDown(f)) continue;
            at[static_cast<std::size_t>(f - 1)] =
                clampToScreen(at[static_cast<std::size_t>(f - 1)] + Vec2(between(-25.f, 25.f), between(-25.f, 25.f)));
            move(f, at[static_cast<std::size_t>(f - 1)]);
        }
        std::vector<int> order;
        for (int f = 1; f <= count; ++f) order.push_back(f);
        std::shuffle(order.begin(), order.end(), m_rng);
        for (int f : order) {
            // A fault while the fingers were landing leaves fewer positions than count, so this
            // must come before the position is looked up.
            if (!ok()) return;
            if (m_session->fingerDown(f))
                input((chance(0.15) ? "cancel " : "up ") + point(at[static_cast<std::size_t>(f - 1)]) + fingerWord(f));
            if (chance(0.5)) frame();
        }
        frames(between(1, 10));
    }

    void adEvent() {
        static const char* const kEvents[] = {"reward-done", "reward-failed", "full-closed", "banner-scale-failed",
                                              "banner-not-shown"};
        // Odd heights are meant: parseHeight() accepts the negative, huge, NaN and infinite ones
        // too. The names and values here must stay ones adCommand() takes, or the run ends in a
        // fault.
        static const char* const kHeights[] = {"0", "50", "90", "150", "300", "-20", "1e9", "nan", "inf"};
        if (chance(0.3))
            input(std::string("ad banner-height ") + kHeights[between(0, 8)]);
        else
            input(std::string("ad ") + kEvents[between(0, 4)]);
        frames(between(0, 30));
    }

    void hostSwitch() {
        // "online" is listed twice to get half of the picks. Values lean towards 1, at 60 percent.
        static const char* const kSwitches[] = {"online", "online", "applovin-full", "applovin-reward"};
        input(std::string("host ") + kSwitches[between(0, 3)] + (chance(0.6) ? " 1" : " 0"));
    }

    void leaveApp() {
        input("background");
        frames(between(1, 300));
        // An ad event sometimes arrives while the app is still in the background.
        if (chance(0.3)) adEvent();
        input("foreground");
        frames(between(1, 30));
    }

    void backKey() {
        input("key back");
        frames(between(1, 40));
    }

    // The lines of each level piece that play (no dumps or shots), by level.
    void loadPieces() {
        // Without a folder there are no pieces, and act() never tries to play one.
        if (m_options.piecesDir.empty()) return;
        for (int level = 1; level <= 10; ++level) {
            std::ifstream in(m_options.piecesDir + "/level" + std::to_string(level) + ".part");
            std::vector<std::string> lines;
            std::string line;
            while (in && readScriptLine(in, line) == LineRead::Line) {
                // The command word ends at the first space or #, so "dump x" gives "dump", and a
                // line starting with # gives an empty word and is dropped.
                const std::string command = line.substr(0, line.find_first_of(" #"));
                if (!command.empty() && command != "dump" && command != "shot") lines.push_back(line);
            }
            // Levels without usable lines are left out, so an index into m_pieces is not a level
            // number.
            if (!lines.empty()) m_pieces.push_back(std::move(lines));
        }
    }

    // The start of a level piece, from one line to all of them.
    void playPiece() {
        const auto& lines = m_pieces[static_cast<std::size_t>(between(0, static_cast<int>(m_pieces.size()) - 1))];
        const int count = between(1, static_cast<int>(lines.size()));
        m_recent.push_back("# the first " + std::to_string(count) + " lines of a level piece");
        frames(120);
        for (int i = 0; i < count && ok(); ++i) {
            if (m_session->host().exitRequested || m_session->quitRequested) return;
            const std::string& line = lines[static_cast<std::size_t>(i)];
            std::string error;
            m_recent.push_back(line);
            if (m_recent.size() > 30) m_recent.pop_front();
            ++m_report.events;
            ++m_report.pieceEvents;
            // A piece assumes the settled level screen it was written for; where it cannot go on, it stops.
            if (!m_runner->runLine(line, error)) break;
        }
        // The monkey's own touches are world points, whatever space the piece stopped in.
        std::string error;
        m_runner->runLine("points world", error);
        for (int finger = 1; finger <= kFingers && ok(); ++finger)
            if (m_session->fingerDown(finger)) input("up " + point(m_session->fingerAt(finger)) + fingerWord(finger));
    }

    void act() {
        if (m_levelScreenSettling && !m_pieces.empty() && chance(0.3)) {
            m_levelScreenSettling = false;
            playPiece();
            return;
        }
        m_levelScreenSettling = false;
        // Looking for the way out of a scene that has run too long: mostly the back key, with taps between.
        const bool escaping = m_watch.escaping();
        // The weights add up to 912 with the back key at 4, under half a percent. While escaping
        // they add up to 1508 with it at 600, about 40 percent.
        const int back = escaping ? 600 : 4;
        const int weights[] = {400, 140, 50, 60, 70, back, 8, 30, 10, 140};
        int total = 0;
        for (int w : weights) total += w;
        // Walks the weights until the pick falls inside one: 560 less 400 is 160, less 140 is 20,
        // which is below 50, so action 2, a flick. The weights must keep the order of the cases
        // below.
        int pick = between(0, total - 1);
        int action = 0;
        while (pick >= weights[action]) pick -= weights[action++];
        switch (action) {
            case 0:
                tap();
                break;
            case 1:
                drag(false);
                break;
            case 2:
                drag(true);
                break;
            case 3:
                hold();
                break;
            case 4:
                fingers();
                break;
            case 5:
                backKey();
                break;
            case 6:
                leaveApp();
                break;
            case 7:
                adEvent();
                break;
            case 8:
                hostSwitch();
                break;
            default:
                frames(between(1, 120));
                break;
        }
        // The watch counts over all launches, so the report's copy is replaced and not added to.
        if (m_session && !m_session->quitRequested) m_report.scenes = m_watch.scenes();
    }

    const MonkeyOptions& m_options;
    MonkeyReport& m_report;
    std::mt19937 m_rng;
    MonkeyWatch m_watch;
    MonkeyWatch::Frame m_frame;
    // Declared before the session and runner, which are destroyed in reverse order: the runner
    // goes first, then the session and the sink it was given.
    std::ostringstream m_sink;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<ScriptRunner> m_runner;
    std::deque<std::string> m_recent;
    std::vector<std::vector<std::string>> m_pieces;
    bool m_levelScreenSettling = false;  ///< a level screen came up since the last action
    std::vector<Rect> m_targets;
    // The largest value matches no real frame count, so the first target() collects the boxes.
    std::uint64_t m_targetsFrame = ~std::uint64_t{0};
    double m_gameTime = 0.0;
};

}  // namespace

MonkeyReport runMonkey(const MonkeyOptions& options) {
    MonkeyReport report;
    const auto start = std::chrono::steady_clock::now();
    {
        // The inner block destroys the monkey before the clock is read, so its teardown is part of
        // the wall time.
        Monkey monkey(options, report);
        monkey.run();
    }
    report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report;
}

std::string formatReport(const MonkeyReport& r, const MonkeyOptions& o) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(0);
    // Keeps the rates below from dividing by zero. 3000 events in 1.5 s give 2000 events/s.
    const double wall = std::max(r.wallSeconds, 1e-9);
    out << "monkey: seed " << o.seed << ": " << r.events << " events (" << r.pieceEvents << " from level pieces), "
        << r.frames << " frames (";
    out.precision(1);
    out << r.gameSeconds << " s of game time) in " << r.wallSeconds << " s: ";
    out.precision(0);
    out << r.events / wall << " events/s, " << r.gameSeconds / wall << " x real time; " << r.launches
        << (r.launches == 1 ? " launch\n" : " launches\n");
    out << "monkey: scenes reached (" << r.scenes.size() << "):";
    for (const auto& [name, count] : r.scenes) out << " " << name << " " << count;
    out << "\nmonkey: levels finished (" << r.levelsFinished.size() << "):";
    for (int level : r.levelsFinished) out << " " << level;
    out << "\n";
    // Names both the seed and the event budget, the two values needed to repeat the run.
    if (!r.fault.empty())
        out << "monkey: FAULT (seed " << o.seed << ", " << o.events
            << " events; the same seed repeats the run): " << r.fault << "\n";
    return out.str();
}

}  // namespace desktop
