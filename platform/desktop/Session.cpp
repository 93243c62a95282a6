#include "Session.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "ScriptRunner.h"
#include "bridge/NativeAdNetwork.h"
#include "bridge/NativeBridge.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/core/TransitionFade.h"
#include "engine/host/Clock.h"
#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"
#include "engine/host/Random.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/TextureCache.h"
#include "engine/store/UserDefault.h"
#include "kit/ParentalGate.h"
#include "kit/SceneKit.h"
#include "shell/AppDelegate.h"
#include "shell/GameGlobals.h"

#ifndef WS_ASSET_BUILD_DIR
#define WS_ASSET_BUILD_DIR ""
#endif
#ifndef WS_SOURCE_ASSET_DIR
#define WS_SOURCE_ASSET_DIR ""
#endif

using namespace engine;

namespace desktop {

namespace {
// 2026-01-01 00:00:00 UTC: headless runs start their wall clock here so that they repeat exactly.
constexpr std::int64_t kVirtualEpoch = 1767225600;

void writeSize(Json& j, const Size& s) {
    j.beginArray().value(s.width).value(s.height).endArray();
}
}  // namespace

std::string defaultDataDir() {
    return userDataFolder("wedding-salon");
}

namespace {
std::string dataFolder(const Options& o) {
    return o.dataDir.empty() ? defaultDataDir() : o.dataDir;
}

// The progress of the activity or story scene in the running scene (or in the scene a fade leads to); null when none.
void writeActivity(Json& j) {
    Scene* scene = Director::getInstance()->getRunningScene();
    // During a fade the running scene is the transition itself, so the search moves on to the
    // scene it leads to.
    if (auto* fade = dynamic_cast<TransitionFade*>(scene)) scene = fade->getIncoming();
    const ProgressReport* activity = nullptr;
    // Looks at direct children only and stops at the first one that reports progress.
    if (scene)
        for (Node* child : scene->getChildren())
            if ((activity = dynamic_cast<const ProgressReport*>(child))) break;
    if (!activity) {
        j.null();
        return;
    }
    j.beginObject();
    // A cast across to Node, which has typeName(). It succeeds because the pointer was itself
    // found by casting from a Node.
    j.key("name").value(dynamic_cast<const Node*>(activity)->typeName());
    for (const auto& [name, value] : activity->progressFields()) j.key(name).value(value);
    j.endObject();
}
}  // namespace

Session::Session(Options options) : m_options(std::move(options)), m_host(std::make_shared<SimulatedHost>()) {
    if (!openOutputs()) return;
    const bool toStderr = m_logPath == "-";
    setLogSink([this, toStderr](const std::string& line) {
        m_logFile.line(line);
        if (toStderr) std::cerr << line << '\n';
        if (m_options.keepLogInMemory) m_log.push_back(line);
    });
    setTraceSink([this](const std::string& line) {
        m_traceFile.line(line);
        if (m_options.keepLogInMemory) m_trace.push_back(line);
    });
    Director::reset();
    // A headless run draws only its shots: decoding every image ahead would make pixels nobody reads.
    TextureCache::getInstance()->setDecoding(m_options.headless && !m_options.decodeAhead
                                                 ? TextureCache::Decoding::OnFirstRead
                                                 : TextureCache::Decoding::Ahead);
    std::vector<std::string> paths;
    if (!m_options.assetsDir.empty()) paths.push_back(m_options.assetsDir);
    if (*WS_SOURCE_ASSET_DIR) paths.emplace_back(WS_SOURCE_ASSET_DIR);
    if (*WS_ASSET_BUILD_DIR) paths.emplace_back(WS_ASSET_BUILD_DIR);
    FileUtils::getInstance()->setSearchPaths(paths);

    UserDefault::setDataFolder(dataFolder(m_options));
    seedRandom(m_options.seed);
    // The game's wall clock runs with the game's time in both hosts, so a recording replays exactly.
    useVirtualClock(m_options.epoch);
    setHostBridge(m_host);
    View::setHostFrameSize(m_options.window);
    // A session plays one process: the singletons of an earlier session do not carry over.
    NativeAdNetwork::destroyInstance();
    NativeBridge::destroyInstance();
    ParentalGate::reset();
    ParentalGate::setOn(m_options.parentalGate);
    addDumpSection("ads", [this](Json& j) { writeAds(j); });
    addDumpSection("activity", [](Json& j) { writeActivity(j); });

    // Each session is a launch of the game: the run's globals start fresh, as in a new process.
    resetGameGlobals();
    m_app = std::make_unique<AppDelegate>();
    m_app->initGLContextAttrs();
    m_app->applicationDidFinishLaunching();
    // The game says nothing of it to the player; the one running the desktop host should know.
    if (!m_options.quietLog && UserDefault::getInstance()->isInMemory())
        std::cerr << "wedding-salon: cannot write the data folder " << dataFolder(m_options)
                  << "; settings will not be kept\n";
}

bool Session::openOutputs() {
    if (m_options.epoch == 0) m_options.epoch = m_options.headless ? kVirtualEpoch : std::time(nullptr);
    auto open = [this](OutputFile& file, const std::string& path, const char* what) {
        std::string why;
        if (file.open(path, false, why)) return true;
        m_startError = std::string("cannot write the ") + what + " file '" + path + "': " + why;
        return false;
    };
    m_logPath = m_options.logFile;
    if (m_logPath.empty() && !m_options.quietLog) {
        // The game's own log stays out of the terminal unless asked for: it reads like errors there.
        const std::string folder = dataFolder(m_options);
        createPrivateFolder(folder);
        m_logPath = folder + "/wedding-salon.log";
        std::string why;
        if (m_logFile.open(m_logPath, true, why)) {
            std::cerr << "wedding-salon: the game's log goes to " << m_logPath << "\n";
        } else {
            std::cerr << "wedding-salon: cannot write " << m_logPath << " (" << why
                      << "); the game's log goes to stderr\n";
            m_logPath = "-";
        }
    } else if (!m_logPath.empty() && m_logPath != "-" && !open(m_logFile, m_logPath, "log")) {
        return false;
    }
    if (!m_options.traceFile.empty() && !open(m_traceFile, m_options.traceFile, "trace")) return false;
    if (!m_options.recordFile.empty()) {
        if (!open(m_recordFile, m_options.recordFile, "record")) return false;
        const Size& w = m_options.window;
        std::string head = "# recorded input; replay with --headless --seed " + std::to_string(m_options.seed) +
                           " --epoch " + std::to_string(m_options.epoch) + " --window " + formatNumber(w.width) + "x" +
                           formatNumber(w.height);
        if (!m_options.assetsDir.empty()) head += " --assets " + m_options.assetsDir;
        if (m_options.parentalGate != build_settings::ParentalGate)
            head += std::string(" --parental-gate ") + (m_options.parentalGate ? "on" : "off");
        m_recordFile.line(head);
    }
    return true;
}

Session::~Session() {
    finish();
}

std::string Session::finish() {
    if (m_finished) return {};
    m_finished = true;
    if (m_app) {
        // The time after the last input belongs to the recording too, or a replay would end early.
        if (m_recordFile.isOpen() && m_framesSinceInput > 0)
            m_recordFile.line("frames " + std::to_string(m_framesSinceInput));
        m_app.reset();
        NativeAdNetwork::destroyInstance();
        NativeBridge::destroyInstance();
        Director::reset();
        UserDefault::destroyInstance();
        SoundPlayer::end();
        setHostBridge(nullptr);
        setLogSink(nullptr);
        setTraceSink(nullptr);
        useVirtualClock(0);
        TextureCache::getInstance()->setDecoding(TextureCache::Decoding::Ahead);
    }
    struct Output {
        OutputFile* file;
        const char* what;
        const std::string& path;
    };
    std::string first;
    for (const Output& o : {Output{&m_logFile, "log", m_logPath}, Output{&m_traceFile, "trace", m_options.traceFile},
                            Output{&m_recordFile, "record", m_options.recordFile}}) {
        std::string why;
        if (!o.file->close(why) && first.empty())
            first = std::string("cannot write the ") + o.what + " file '" + o.path + "': " + why;
    }
    return first;
}

void Session::record(const std::string& line) {
    if (!m_recordFile.isOpen()) return;
    if (m_framesSinceInput > 0) m_recordFile.line("frames " + std::to_string(m_framesSinceInput));
    m_framesSinceInput = 0;
    m_recordFile.line(line);
}

void Session::frame() {
    if (beforeFrame) beforeFrame();
    Director::getInstance()->step(kFrame);
    // Drawing a frame lets go of the textures no node holds once the running scene has changed; a headless run
    // draws only its shots, so it does the same here, or its memory would grow as no device's does.
    if (Scene* running = Director::getInstance()->getRunningScene(); running != m_lastScene) {
        m_lastScene = running;
        TextureCache::getInstance()->purgeUnused();
    }
    ++m_framesSinceInput;
    if (afterFrame) afterFrame();
}

// Stops early once a quit is requested; a count of zero or less runs nothing.
void Session::frames(int n) {
    for (int i = 0; i < n && !quitRequested; ++i) frame();
}

// Rounds to the nearest whole frame, so a wait shorter than half of kFrame runs none.
void Session::wait(double seconds) {
    frames(static_cast<int>(std::llround(seconds / kFrame)));
}

void Session::sendTouch(TouchPhase phase, const Vec2& world, int finger, const char* verb) {
    if (m_background) return;
    std::string line = std::string(verb) + " " + formatNumber(world.x) + " " + formatNumber(world.y);
    if (finger != 1) line += " " + std::to_string(finger);
    record(line);
    if (phase == TouchPhase::Began || phase == TouchPhase::Moved)
        m_fingers[finger] = world;
    else
        m_fingers.erase(finger);
    EventDispatcher::getInstance()->touchAtWorld(phase, finger - 1, world);
}

void Session::touchDown(const Vec2& world, int finger) {
    sendTouch(TouchPhase::Began, world, finger, "down");
}
void Session::touchMove(const Vec2& world, int finger) {
    sendTouch(TouchPhase::Moved, world, finger, "move");
}
void Session::touchUp(const Vec2& world, int finger) {
    sendTouch(TouchPhase::Ended, world, finger, "up");
}
void Session::touchCancel(const Vec2& world, int finger) {
    sendTouch(TouchPhase::Cancelled, world, finger, "cancel");
}

// The frame between down and up lets the game run one step with the finger held. No frame follows
// the release; the caller has to run it.
void Session::tap(const Vec2& world) {
    touchDown(world);
    frame();
    touchUp(world);
}

void Session::drag(const Vec2& from, const Vec2& to, double seconds) {
    stroke({from, to}, seconds);
}

// Spreads the moves evenly by distance along the path, not by point. For (0,0), (30,0), (30,10)
// and 4 steps the running lengths are 0, 30, 40 and the targets 10, 20, 30, 40, which gives
// (10,0), (20,0), (30,0), (30,10). No points or no steps give no moves.
std::vector<Vec2> strokeMoves(const std::vector<Vec2>& points, int steps) {
    std::vector<Vec2> moves;
    if (points.empty() || steps < 1) return moves;
    std::vector<float> along{0.f};
    for (std::size_t i = 1; i < points.size(); ++i)
        along.push_back(along.back() + (points[i] - points[i - 1]).length());
    std::size_t seg = 1;
    for (int i = 1; i <= steps; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(steps);
        // The default is the last point. The final step of a longer path keeps it, so rounding
        // cannot make the stroke end short, and a single point is simply held for every step.
        Vec2 at = points.back();
        if (points.size() == 2) {
            at = points[0] + (points[1] - points[0]) * f;
        } else if (points.size() > 2 && i < steps) {
            // Targets only grow, so seg carries on from the previous step instead of starting
            // over. Its bound keeps it on the last segment if rounding puts the target past the
            // end.
            const float target = along.back() * f;
            while (seg + 1 < points.size() && along[seg] < target) ++seg;
            const float len = along[seg] - along[seg - 1];
            // Repeated points make a segment of length zero; taking its end point avoids a
            // division by zero.
            const float part = len > 0.f ? (target - along[seg - 1]) / len : 1.f;
            at = points[seg - 1] + (points[seg] - points[seg - 1]) * part;
        }
        moves.push_back(at);
    }
    return moves;
}

// At least one step, so a stroke of zero or negative duration still makes a move to its end.
int strokeSteps(double seconds) {
    return std::max(1, static_cast<int>(std::llround(seconds / Session::kFrame)));
}

void Session::stroke(const std::vector<Vec2>& points, double seconds) {
    if (points.empty()) return;
    touchDown(points.front());
    // Each move comes after a frame, so the stroke takes as many frames as it has steps. The last
    // move and the release fall in the same frame at the same point.
    for (const Vec2& at : strokeMoves(points, strokeSteps(seconds))) {
        frame();
        touchMove(at);
    }
    touchUp(points.back());
}

void Session::keyBack() {
    if (m_background) return;
    record("key back");
    EventDispatcher::getInstance()->key(KeyCode::Back);
}

void Session::background() {
    record("background");
    if (m_background) return;
    // A finger on the glass when the app leaves is cancelled, as a device does.
    while (!m_fingers.empty()) {
        const auto [finger, at] = *m_fingers.begin();
        m_fingers.erase(m_fingers.begin());
        EventDispatcher::getInstance()->touchAtWorld(TouchPhase::Cancelled, finger - 1, at);
    }
    m_background = true;
    m_app->applicationDidEnterBackground();
}

// Without an earlier background() the line is recorded but the app is not called.
void Session::foreground() {
    record("foreground");
    if (!m_background) return;
    m_background = false;
    m_app->applicationWillEnterForeground();
}

// A name already registered gets the new writer in its old place, so the order of the dump stays
// the same and no key appears twice.
void Session::addDumpSection(const std::string& name, std::function<void(Json&)> writer) {
    for (auto& s : m_sections)
        if (s.first == name) {
            s.second = std::move(writer);
            return;
        }
    m_sections.emplace_back(name, std::move(writer));
}

void Session::writeAds(Json& j) {
    auto list = [&j](const char* name, const std::vector<std::string>& entries) {
        j.key(name).beginArray();
        for (const auto& e : entries) j.value(e);
        j.endArray();
    };
    // Reading the state must not create the manager: creation stamps the full-screen interval's start.
    const NativeAdNetwork* ads = NativeAdNetwork::exists() ? NativeAdNetwork::getInstance() : nullptr;
    j.beginObject();
    j.key("manager").value(ads != nullptr);
    list("BannerAd", BannerAd);
    list("FullAd", FullAd);
    list("RewardAd", RewardAd);
    j.key("SECOND_AFTER_AD").value(SECOND_AFTER_AD);
    // Without a manager the state, positions and times are written as 0; the "manager" flag above
    // tells such a 0 from a real one.
    j.key("reward_state").value(ads ? ads->getRewardState() : 0);
    j.key("positions").beginObject();
    j.key("banner").raw(std::to_string(ads ? ads->getBannerPosition() : 0));
    j.key("full").raw(std::to_string(ads ? ads->getFullPosition() : 0));
    j.key("reward").raw(std::to_string(ads ? ads->getRewardPosition() : 0));
    j.endObject();
    j.key("last_full_ad_time").raw(std::to_string(ads ? ads->getLastFullAdTime() : 0));
    j.key("last_full_ad_request").raw(std::to_string(ads ? ads->getLastFullAdRequest() : 0));
    j.key("AdScale").value(NativeBridge::GetUserDefaultFloat("AdScale"));
    j.key("host").beginObject();
    j.key("online").value(m_host->online);
    j.key("applovin_full").value(m_host->appLovinFull);
    j.key("applovin_reward").value(m_host->appLovinReward);
    list("missing", m_host->missing());
    j.endObject();
    j.endObject();
}

// Lists the running scene's tree as a flat array, parents before their children, using a stack of
// its own instead of recursion. Without a running scene the array is empty.
void Session::writeNodes(Json& json) {
    json.key("nodes").beginArray();
    Scene* root = Director::getInstance()->getRunningScene();
    if (root) {
        struct Item {
            Node* node;
            std::string path;
        };
        std::vector<Item> stack{{root, "0"}};
        while (!stack.empty()) {
            // Copied, because pop_back() destroys the entry and its path is still needed for the
            // children.
            Item item = stack.back();
            stack.pop_back();
            Node* n = item.node;
            json.beginObject();
            json.key("path").value(item.path);
            json.key("type").value(n->typeName());
            json.key("name").value(n->getName());
            const std::string image = n->shownImage();
            json.key("image");
            if (image.empty())
                json.null();
            else
                json.value(image);
            std::string text;
            json.key("text");
            if (n->shownText(text))
                json.value(text);
            else
                json.null();
            json.key("visible").value(n->isVisible());
            json.key("opacity").value(static_cast<int>(n->getOpacity()));
            json.key("pos").beginArray().value(n->getPositionX()).value(n->getPositionY()).endArray();
            const Rect box = n->getWorldBoundingBox();
            json.key("box")
                .beginArray()
                .value(box.origin.x)
                .value(box.origin.y)
                .value(box.size.width)
                .value(box.size.height)
                .endArray();
            json.key("scale").beginArray().value(n->getScaleX()).value(n->getScaleY()).endArray();
            json.key("rotation").value(n->getRotation());
            json.key("z").value(n->getLocalZOrder());
            json.key("gz").value(n->getGlobalZOrder());
            json.key("tag").value(n->getTag());
            json.key("actions").value(static_cast<int>(n->getNumberOfRunningActions()));
            json.endObject();
            const auto& children = n->getChildren();
            // Pushed from last to first, so that child 0 is popped next and its whole subtree is
            // written before child 1: "0", "0.0", "0.0.0", "0.1". A path is made of child indices,
            // so it changes when siblings are added, removed or reordered.
            for (std::size_t i = children.size(); i-- > 0;)
                stack.push_back({children[i], item.path + "." + std::to_string(i)});
        }
    }
    json.endArray();
}

// Builds the whole state as one JSON object. The keys come in a fixed order, with the registered
// sections between "state" and "audio", so two dumps can be compared as text.
std::string Session::dump() {
    Director* d = Director::getInstance();
    Json j;
    j.beginObject();
    // Rounded to milliseconds, so 1.23456 becomes 1.235 and tiny floating-point differences in the
    // time do not show.
    j.key("t").value(std::round(d->getTime() * 1000.0) / 1000.0);
    j.key("scene");
    if (Scene* s = d->getRunningScene())
        j.value(s->sceneName());
    else
        j.null();
    j.key("pending");
    if (Scene* s = d->getPendingScene())
        j.value(s->sceneName());
    else
        j.null();

    j.key("layout").beginObject();
    j.key("CurscreenSize");
    writeSize(j, CurscreenSize);
    j.key("ViewResolutionSize");
    writeSize(j, ViewResolutionSize);
    j.key("screenSize");
    writeSize(j, screenSize);
    j.key("GameLayerPositionX").value(GameLayerPositionX);
    j.key("GameLayerPositionY").value(GameLayerPositionY);
    j.key("LongdeviceScaleYDiff").value(LongdeviceScaleYDiff);
    const View* view = d->getView();
    j.key("designResolution");
    // Without a view the design size is given as 640 by 1136, and the policy below as
    // "fixed-width", which also stands for every policy other than FixedHeight.
    writeSize(j, view ? view->getDesignResolutionSize() : Size(640.f, 1136.f));
    j.key("visibleSize");
    writeSize(j, d->getVisibleSize());
    j.key("policy").value(view && view->getResolutionPolicy() == ResolutionPolicy::FixedHeight ? "fixed-height"
                                                                                               : "fixed-width");
    j.endObject();

    j.key("state").beginObject();
    j.key("Which_Level").value(Which_Level);
    j.key("Is_Level_Complated").beginArray();
    for (int v : Is_Level_Complated) j.value(v);
    j.endArray();
    j.key("counts").beginObject();
    // The pointer is used unchecked, so each name in the list must have a count behind it.
    for (const std::string& name : selectionCountNames()) j.key(name).value(*selectionCount(name));
    j.endObject();
    j.key("isMusicOn").value(isMusicOn);
    j.key("isSoundOn").value(isSoundOn);
    j.key("More_Link").beginArray();
    for (const auto& link : More_Link) j.value(link);
    j.endArray();
    j.endObject();

    // Sections follow in the order they were registered, with ads and activity first. The key is
    // already written here, so a writer must add exactly one value, and its name must differ from
    // the other top-level keys.
    for (auto& [name, writer] : m_sections) {
        j.key(name);
        writer(j);
    }

    SoundPlayer* sound = SoundPlayer::getInstance();
    j.key("audio").beginObject();
    j.key("music").beginObject();
    j.key("file");
    if (sound->getMusicFile().empty())
        j.null();
    else
        j.value(sound->getMusicFile());
    j.key("volume").value(sound->getBackgroundMusicVolume());
    j.endObject();
    j.key("effects_volume").value(sound->getEffectsVolume());
    j.key("effects").beginArray();
    for (const auto& e : sound->loopingEffects())
        j.beginObject().key("id").value(e.id).key("file").value(e.file).key("loop").value(e.loop).endObject();
    j.endArray();
    j.endObject();

    j.key("input").beginObject().key("dispatcher").value(EventDispatcher::getInstance()->isEnabled()).endObject();
    j.key("store_in_memory").value(UserDefault::getInstance()->isInMemory());
    writeNodes(j);
    j.endObject();
    return j.str();
}

// Writes each stored entry with its type and value, keyed by its name.
std::string Session::dumpStore() {
    Json j;
    j.beginObject().key("store").beginObject();
    for (const StoreEntry& e : UserDefault::getInstance()->entries()) {
        j.key(e.key).beginObject();
        switch (e.type) {
            case StoreType::Bool:
                // Only the exact text "true" counts as true.
                j.key("type").value("bool").key("value").value(e.text == "true");
                break;
            case StoreType::Int:
            case StoreType::Float: {
                // A hostile store may hold NaN or infinity, which JSON cannot carry.
                double number = 0;
                j.key("type").value(e.type == StoreType::Int ? "int" : "float").key("value");
                // The parsed number serves only as a check. The stored text itself is written, so
                // its digits are not altered by a trip through double; text that does not parse
                // becomes null but keeps its type.
                if (parseNumber(e.text, number))
                    j.raw(e.text);
                else
                    j.null();
                break;
            }
            case StoreType::String:
                j.key("type").value("string").key("value").value(e.text);
                break;
        }
        j.endObject();
    }
    j.endObject().endObject();
    return j.str();
}

}  // namespace desktop
