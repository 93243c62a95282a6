#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "FrameLoop.h"
#include "GlWindow.h"
#include "Presenter.h"
#include "Runner.h"
#include "ScriptRunner.h"
#include "SdlAudio.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/core/TransitionFade.h"
#include "engine/core/View.h"
#include "engine/host/Log.h"

using engine::formatNumber;
using engine::Vec2;

namespace desktop {

namespace {

// The player's words for each scene of the game, by the name the scene runs under.
struct SceneWords {
    std::string_view scene;
    std::string_view words;
};

constexpr SceneWords kSceneWords[] = {
    {"SplashScreen", "Welcome"},
    {"Main_Screen", "Main screen"},
    {"Loading_Screen", "Loading"},
    {"Level_Screen", "Levels"},
    {"Spa_View", "Facial spa"},
    {"Padicure", "Pedicure"},
    {"Hair_Spa", "Hair spa"},
    {"Manicure", "Manicure"},
    {"Makup_up", "Make-up"},
    {"Dressup_View", "Bride dress-up"},
    {"Boy_Spa", "Groom spa"},
    {"Boy_Dressup_View", "Groom dress-up"},
    {"Stage_Decoration", "Stage decoration"},
    {"Rizuv_Irezeva_One", "Story scene One"},
    {"Rizuv_Irezeva_Two", "Story scene Two"},
    {"Rizuv_Irezeva_Three", "Story scene Three"},
    {"Rizuv_Irezeva_Four", "Story scene Four"},
    {"Rizuv_Irezeva_Five", "Story scene Five"},
};

}  // namespace

// A scene without words shows the game's name alone, never its code name.
std::string windowTitle(const std::string& sceneName) {
    for (const SceneWords& entry : kSceneWords)
        if (entry.scene == sceneName) return "Wedding Salon - " + std::string(entry.words);
    return "Wedding Salon";
}

namespace {

// Script lines as they become available. A file is read at once; standard input is read by a thread of its
// own so that the window keeps running while it waits for the next line. A line that cannot be read ends the
// lines with its error.
class LineSource {
public:
    bool openFile(const std::string& path, std::string& error) {
        std::ifstream in(path);
        if (!in || std::filesystem::is_directory(path)) return error = "cannot read script '" + path + "'", false;
        readAll(in, *m_state);
        return true;
    }

    void readStdin() {
        std::thread([state = m_state] { readAll(std::cin, *state); }).detach();
    }

    /// The next line when one is ready; an error when the line could not be read.
    std::optional<std::string> next(std::string& error) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->lines.empty()) {
            error = m_state->error;
            return std::nullopt;
        }
        std::string line = std::move(m_state->lines.front());
        m_state->lines.pop_front();
        return line;
    }

private:
    struct State {
        std::mutex mutex;
        std::deque<std::string> lines;
        std::string error;
    };

    static void readAll(std::istream& in, State& state) {
        std::string line;
        for (;;) {
            const LineRead read = readScriptLine(in, line);
            std::lock_guard<std::mutex> lock(state.mutex);
            if (read == LineRead::Line) {
                state.lines.push_back(line);
                continue;
            }
            if (read != LineRead::End) state.error = lineReadError(read);
            return;
        }
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A command that spans frames: `after(i)` runs after the i-th of `frames` frames.
struct FrameTask {
    int frames = 0;
    int done = 0;
    std::function<void(int)> after;
};

// Runs a script while the window shows the frames: commands that advance time hand their frames to the
// window's loop instead of stepping the session themselves, so `wait 2` lasts two seconds on screen.
class WindowScript {
public:
    WindowScript(Session& session, LineSource source)
        : m_session(session), m_runner(session, std::cout), m_source(std::move(source)) {
        m_runner.setBaseFolder(scriptFolder(session.options().scriptFile));
        m_runner.setFrameSpan([this](int frames, std::function<void(int)> after) {
            if (frames > 0) m_task = FrameTask{frames, 0, std::move(after)};
        });
    }

    /// Runs lines until one spans frames or none is ready; false after a bad line (reported on `err`).
    bool advance(std::ostream& err) {
        while (!m_task && !m_session.quitRequested) {
            if (m_runner.hasQueued()) {
                // The lines an include brought run before the next line of the script.
                std::string error;
                if (!m_runner.runQueued(error)) {
                    err << "script line " << m_line << ": " << error << std::endl;
                    return false;
                }
                continue;
            }
            std::string readError;
            std::optional<std::string> line = m_source.next(readError);
            if (!line) {
                if (readError.empty()) return true;
                err << "script line " << m_line + 1 << ": " << readError << std::endl;
                return false;
            }
            ++m_line;
            std::string error;
            if (!m_runner.runLine(*line, error)) {
                err << "script line " << m_line << ": " << error << ": " << *line << std::endl;
                return false;
            }
        }
        return true;
    }

    /// Called after every step of the game.
    void frameDone() {
        if (!m_task) return;
        ++m_task->done;
        const int done = m_task->done;
        std::function<void(int)> after = m_task->after;
        if (done >= m_task->frames) m_task.reset();
        if (after) after(done);
    }

private:
    Session& m_session;
    ScriptRunner m_runner;
    LineSource m_source;
    std::optional<FrameTask> m_task;
    int m_line = 0;
};

// The window's pixels to the device window's pixels the game lays out against.
struct WindowMapping {
    float scaleX = 1.f;
    float scaleY = 1.f;
    [[nodiscard]] Vec2 toWorld(int x, int y) const {
        const engine::View* view = engine::Director::getInstance()->getView();
        const Vec2 device(static_cast<float>(x) * scaleX, static_cast<float>(y) * scaleY);
        return view ? view->pixelToWorld(device) : device;
    }
};

// The window and what draws into it: the GLES2 backend straight into its framebuffer, or the software
// renderer's frames handed over by a presenter.
class Window {
public:
    ~Window() {
        m_gl.reset();
        m_presenter.reset();
        if (m_window) SDL_DestroyWindow(m_window);
    }

    /// Opens the window for the options' renderer. GLES2 (asked for, or auto where a GPU serves GL) is
    /// tried first; where it cannot be had the software renderer draws, and gles2Refusal() says why.
    bool open(const Options& options, std::string& error) {
        m_device = options.window;
        const bool tryGles2 =
            options.renderer == RendererKind::Gles2 || (options.renderer == RendererKind::Auto && gpuDevicePresent());
        if (!tryGles2 || !openGles2(options.renderer == RendererKind::Auto)) {
            if (!create(0, error)) return false;
            m_presenter = Presenter::open(m_window, options.present, error);
            if (!m_presenter) return false;
            const SDL_Point size = m_presenter->size();
            m_frames.prepare(size.x, size.y, m_presenter->pixelsToDrawInto(size.x, size.y) != nullptr);
        }
        SDL_ShowWindow(m_window);
        return true;
    }

    /// Why GLES2 was tried and cannot draw (not said when auto finds only a GL drawn by the CPU); empty when
    /// it draws or was not tried.
    [[nodiscard]] const std::string& gles2Refusal() const { return m_refusal; }

    [[nodiscard]] WindowMapping mapping() const {
        int w = 1, h = 1;
        SDL_GetWindowSize(m_window, &w, &h);
        return {m_device.width / static_cast<float>(std::max(1, w)),
                m_device.height / static_cast<float>(std::max(1, h))};
    }

    /// Names the scene in the title bar.
    void showScene(const std::string& name) {
        if (name == m_title) return;
        m_title = name;
        SDL_SetWindowTitle(m_window, windowTitle(name).c_str());
    }

    /// Draws the scene at the window's pixels; present() then shows it.
    void draw(const engine::Scene* scene, const engine::View* view) {
        m_shot = engine::Image();
        if (m_gl) {
            if (view) m_gl->draw(scene, *view);
            return;
        }
        const SDL_Point size = m_presenter->size();
        m_frame = nullptr;
        m_drawnInPlace = false;
        if (!view) return;
        // Straight into the window's surface where it holds the frame's pixels: no second frame beside it.
        if (std::uint32_t* pixels = m_presenter->pixelsToDrawInto(size.x, size.y)) {
            m_frames.drawInto(scene, *view, pixels, size.x, size.y);
            m_drawnInPlace = true;
            return;
        }
        m_frame = &m_frames.draw(scene, *view, size.x, size.y);
    }

    void present() {
        if (m_gl) {
            m_gl->present();
            return;
        }
        if (m_drawnInPlace) {
            m_presenter->presentDrawn();
            return;
        }
        const engine::Image empty;
        m_presenter->present(m_frame ? *m_frame : empty);
    }

    /// The frame a shot writes, at the view's own pixels, drawn by the window's backend (valid until the next
    /// draw).
    [[nodiscard]] const engine::Image& shot(const engine::Scene* scene, const engine::View& view) {
        m_shot = m_gl ? m_gl->shot(scene, view) : m_frames.shot(scene, view);
        return m_shot;
    }

    /// How frames reach the screen: "gles2 present through EGL" (or GLX), "surface present", "texture present".
    [[nodiscard]] std::string presentName() const {
        return m_gl ? std::string("gles2 present through ") + m_gl->contextApi()
                    : std::string(m_presenter->name()) + " present";
    }

private:
    // The window at the device's aspect, fitted to the display (hidden: open() shows it).
    bool create(Uint32 flags, std::string& error) {
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
        SDL_Point size = fitToDisplay(m_device, usable);
        m_window = SDL_CreateWindow("Wedding Salon", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                                    SDL_WINDOW_HIDDEN | flags);
        if (!m_window) return error = SDL_GetError(), false;
        // The title bar and frame also need room on the display.
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) == 0 && usable.w > 0) {
            const SDL_Rect inner{usable.x, usable.y, usable.w - left - right, usable.h - top - bottom};
            size = fitToDisplay(m_device, inner);
            SDL_SetWindowSize(m_window, size.x, size.y);
            SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        return true;
    }

    // A GL window with a GLES2 context: through GLX's ES profile, else through EGL. Whatever fails takes the
    // window down again, so that the software path starts from a plain one.
    bool openGles2(bool gpuOnly) {
        std::string reasons;
        for (const bool egl : {false, true}) {
            Gles2Window::requestContext(egl);
            std::string error;
            if (create(SDL_WINDOW_OPENGL, error)) m_gl = Gles2Window::open(m_window, gpuOnly, error);
            if (m_gl) return true;
            if (m_window) SDL_DestroyWindow(m_window);
            m_window = nullptr;
            if (reasons.find(error) == std::string::npos) reasons += (reasons.empty() ? "" : "; through EGL: ") + error;
            // A GL drawn by the CPU is what auto refuses, by either way in.
            if (gpuOnly && error.rfind(Gles2Window::kDrawnByCpu, 0) == 0) {
                reasons.clear();
                break;
            }
        }
        SDL_GL_ResetAttributes();
        SDL_ResetHint(SDL_HINT_VIDEO_X11_FORCE_EGL);
        m_refusal = reasons;
        return false;
    }

    SDL_Window* m_window = nullptr;
    std::unique_ptr<Gles2Window> m_gl;
    std::unique_ptr<Presenter> m_presenter;
    ScaledFrames m_frames;
    const engine::Image* m_frame = nullptr;
    bool m_drawnInPlace = false;  // the last frame was drawn into the window's surface
    engine::Image m_shot;         // the last shot, until the next draw
    engine::Size m_device;
    std::string m_title;
    std::string m_refusal;
};

// Mouse, keys and window events become the session's touches, back key and lifecycle.
class InputPump {
public:
    explicit InputPump(Session& session) : m_session(session) {}

    /// Handles every pending event; false when the window was closed.
    bool pump(const WindowMapping& map) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    return false;
                case SDL_MOUSEBUTTONDOWN:
                    // A script's stroke may hold finger 1; the mouse waits for it.
                    if (e.button.button == SDL_BUTTON_LEFT && !m_down && !m_session.fingerDown(1)) {
                        m_down = true;
                        m_last = map.toWorld(e.button.x, e.button.y);
                        m_session.touchDown(m_last);
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (m_down) {
                        m_last = map.toWorld(e.motion.x, e.motion.y);
                        m_session.touchMove(m_last);
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT && m_down) {
                        m_down = false;
                        m_last = map.toWorld(e.button.x, e.button.y);
                        m_session.touchUp(m_last);
                    }
                    break;
                case SDL_KEYDOWN:
                    if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE))
                        m_session.keyBack();
                    break;
                case SDL_WINDOWEVENT:
                    windowEvent(e.window);
                    break;
                default:
                    break;
            }
        }
        return !m_closed;
    }

private:
    void windowEvent(const SDL_WindowEvent& w) {
        switch (w.event) {
            case SDL_WINDOWEVENT_CLOSE:
                m_closed = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                liftFinger();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                // Leaving for the background cancels the finger, as a device does.
                m_down = false;
                if (!m_session.inBackground()) m_session.background();
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
                if (m_session.inBackground()) m_session.foreground();
                break;
            default:
                break;
        }
    }

    // A finger never stays down while the window cannot see the mouse.
    void liftFinger() {
        if (!m_down) return;
        m_down = false;
        m_session.touchUp(m_last);
    }

    Session& m_session;
    bool m_down = false;
    bool m_closed = false;
    Vec2 m_last;
};

// The running scene's name, or the one a fade leads to.
std::string sceneName() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (auto* fade = dynamic_cast<engine::TransitionFade*>(scene); fade && fade->getIncoming())
        scene = fade->getIncoming();
    return scene ? scene->sceneName() : std::string();
}

double envNumber(const char* name) {
    const char* v = SDL_getenv(name);
    double out = 0;
    return v && parseNumber(v, out) ? out : 0;
}

double wallSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

int runHeadlessInstead(const Options& options, const std::string& why) {
    if (options.scriptFile.empty()) {
        std::cerr << "wedding-salon: cannot open a window (" << why
                  << "), and without one the game needs a script "
                     "(--script FILE, see --help)\n";
        return 2;
    }
    std::cerr << "wedding-salon: cannot open a window (" << why << "); running headless\n";
    Options headless = options;
    headless.headless = true;
    return runHeadless(headless);
}

}  // namespace

int runWindowed(const Options& options) {
#if defined(__GLIBC__)
    // Frames, scaled copies and decoded images are megabytes each and come and go with the scenes, on several
    // threads. Once the first such buffer is freed glibc raises its mapping threshold past it and serves the next
    // ones from its heaps, where a freed image stays resident behind live ones (tens of MB over a play-through).
    // Held fixed, every buffer this large is mapped on its own and given back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    LineSource source;
    std::string sourceError;
    if (!options.scriptFile.empty() && options.scriptFile != "-" && !source.openFile(options.scriptFile, sourceError)) {
        std::cerr << "wedding-salon: " << sourceError << "\n";
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        const std::string why = SDL_GetError();
        SDL_Quit();
        return runHeadlessInstead(options, why);
    }
    // Without a display SDL falls back to drivers that show nothing; those count only when asked for.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(requested && driver == requested)) {
        SDL_Quit();
        return runHeadlessInstead(options, "no display");
    }
    int status = 0;
    {
        auto window = std::make_unique<Window>();
        std::string error;
        if (!window->open(options, error)) {
            window.reset();
            SDL_Quit();
            return runHeadlessInstead(options, error);
        }
        // Standard input is only taken over once the window is there: the headless fallback reads it itself.
        if (options.scriptFile == "-") source.readStdin();
        std::string audioError;
        if (std::unique_ptr<SdlAudio> audio = SdlAudio::open(audioError)) {
            engine::SoundPlayer::setBackend(std::move(audio));
        } else {
            std::cerr << "wedding-salon: " << audioError << "; playing without sound\n";
        }

        Session session(options);
        if (!session.startError().empty()) {
            std::cerr << "wedding-salon: " << session.startError() << "\n";
            status = 2;
        } else {
            // The trace opens with the session: why GLES2 does not draw is said once it can be written.
            if (const std::string& why = window->gles2Refusal(); !why.empty()) {
                engine::trace("renderer", "software (gles2: " + why + ")");
                if (options.renderer == RendererKind::Gles2)
                    std::cerr << "wedding-salon: no GLES2 in the window (" << why << "); the software renderer draws\n";
            }
            // Shots show what the window shows, drawn by its backend at the device's pixels.
            session.drawShot = [&window](const engine::Scene* scene, const engine::View& view) -> const engine::Image& {
                return window->shot(scene, view);
            };
            WindowScript script(session, std::move(source));
            InputPump input(session);
            // A deliberately slow display, for checking that the game keeps the wall clock's pace.
            const double presentDelay = envNumber("WS_PRESENT_DELAY_MS");
            const bool stats = SDL_getenv("WS_FRAME_STATS") != nullptr;
            double renderSeconds = 0, presentSeconds = 0;
            const double started = wallSeconds();
            FrameLoop loop(wallSeconds, Session::kFrame);
            FrameLoop::Hooks hooks;
            hooks.beforeSteps = [&] { return input.pump(window->mapping()); };
            hooks.step = [&] {
                if (!script.advance(std::cerr)) {
                    status = 2;
                    return false;
                }
                if (session.quitRequested) return false;
                session.frame();
                script.frameDone();
                // The game's exit call leaves the app, as on a device.
                return !session.quitRequested && !session.host().exitRequested;
            };
            hooks.draw = [&] {
                window->showScene(sceneName());
                if (session.inBackground()) return;
                engine::Director* director = engine::Director::getInstance();
                const engine::View* view = director->getView();
                const double t0 = wallSeconds();
                window->draw(director->getRunningScene(), view);
                const double t1 = wallSeconds();
                window->present();
                if (presentDelay > 0) SDL_Delay(static_cast<Uint32>(presentDelay));
                renderSeconds += t1 - t0;
                presentSeconds += wallSeconds() - t1;
            };
            hooks.sleep = [](double seconds) { SDL_Delay(static_cast<Uint32>(std::ceil(seconds * 1000.0))); };
            loop.run(hooks);
            if (stats) {
                const double draws = static_cast<double>(std::max(1LL, loop.draws()));
                std::cerr << "wedding-salon: " << window->presentName() << ", wall "
                          << formatNumber(wallSeconds() - started) << " s, game "
                          << formatNumber(engine::Director::getInstance()->getTime()) << " s, " << loop.draws()
                          << " draws, render " << formatNumber(renderSeconds * 1000.0 / draws) << " ms, present "
                          << formatNumber(presentSeconds * 1000.0 / draws) << " ms per frame, dropped "
                          << formatNumber(loop.dropped()) << " s\n";
            }
        }
        if (const std::string outputError = session.finish(); !outputError.empty()) {
            std::cerr << "wedding-salon: " << outputError << "\n";
            status = 2;
        }
    }
    // The sound backend lives in the player; it must close before SDL does.
    engine::SoundPlayer::end();
    engine::SoundPlayer::setBackend(nullptr);
    SDL_Quit();
    return status;
}

}  // namespace desktop
