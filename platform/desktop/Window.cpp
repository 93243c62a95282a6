#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Runner.h"
#include "ScriptRunner.h"
#include "SdlAudio.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/render/Renderer.h"

using engine::Vec2;

namespace desktop {

namespace {

// Script lines as they become available. A file is read at once; standard input is read by a thread of its
// own so that the window keeps running while it waits for the next line.
class LineSource {
public:
    bool openFile(const std::string& path) {
        std::ifstream in(path);
        if (!in) return false;
        std::string line;
        while (std::getline(in, line)) m_state->lines.push_back(line);
        return true;
    }

    void readStdin() {
        std::thread([state = m_state] {
            std::string line;
            while (std::getline(std::cin, line)) {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->lines.push_back(line);
            }
        }).detach();
    }

    /// The next line when one is ready.
    std::optional<std::string> next() {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->lines.empty()) return std::nullopt;
        std::string line = std::move(m_state->lines.front());
        m_state->lines.pop_front();
        return line;
    }

private:
    struct State {
        std::mutex mutex;
        std::deque<std::string> lines;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A command that spans frames: `after(i)` runs after the i-th of `frames` frames.
struct FrameTask {
    int frames = 0;
    int done = 0;
    std::function<void(int)> after;
};

bool readPoint(const std::vector<std::string>& args, std::size_t at, Vec2& out, std::string& error) {
    double x = 0, y = 0;
    if (!parseNumber(args[at], x) || !parseNumber(args[at + 1], y)) {
        error = "expected numbers, got '" + args[at] + " " + args[at + 1] + "'";
        return false;
    }
    out = Vec2(static_cast<float>(x), static_cast<float>(y));
    return true;
}

// Runs a script while the window shows the frames: commands that advance time hand their frames to the
// window's loop instead of stepping the session themselves, so `wait 2` lasts two seconds on screen.
class WindowScript {
public:
    WindowScript(Session& session, LineSource source) : m_session(session), m_runner(session, std::cout),
                                                         m_source(std::move(source)) {
        m_runner.define("wait", [this](Session&, const auto& a, std::string& e) {
            double sec = 0;
            if (a.size() != 1) return e = "wrong number of arguments", false;
            if (!parseNumber(a[0], sec) || sec < 0) return e = "wait needs seconds >= 0", false;
            spanFrames(static_cast<int>(std::llround(sec / Session::kFrame)), nullptr);
            return true;
        });
        m_runner.define("frames", [this](Session&, const auto& a, std::string& e) {
            long long n = 0;
            if (a.size() != 1) return e = "wrong number of arguments", false;
            if (!parseInt(a[0], n) || n < 0 || n > 100000000) return e = "frames needs a count >= 0", false;
            spanFrames(static_cast<int>(n), nullptr);
            return true;
        });
        m_runner.define("tap", [this](Session& s, const auto& a, std::string& e) {
            Vec2 p;
            if (a.size() != 2) return e = "wrong number of arguments", false;
            if (!readPoint(a, 0, p, e)) return false;
            s.touchDown(p);
            spanFrames(1, [&s, p](int) { s.touchUp(p); });
            return true;
        });
        m_runner.define("drag", [this](Session& s, const auto& a, std::string& e) {
            Vec2 from, to;
            double sec = 0.5;
            if (a.size() < 4 || a.size() > 5) return e = "wrong number of arguments", false;
            if (!readPoint(a, 0, from, e) || !readPoint(a, 2, to, e)) return false;
            if (a.size() == 5 && (!parseNumber(a[4], sec) || sec <= 0)) return e = "drag needs seconds > 0", false;
            const int steps = std::max(1, static_cast<int>(std::llround(sec / Session::kFrame)));
            s.touchDown(from);
            spanFrames(steps, [&s, from, to, steps](int i) {
                s.touchMove(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
                if (i == steps) s.touchUp(to);
            });
            return true;
        });
    }

    /// Runs lines until one spans frames or none is ready; false after a bad line (reported on `err`).
    bool advance(std::ostream& err) {
        while (!m_task && !m_session.quitRequested) {
            std::optional<std::string> line = m_source.next();
            if (!line) return true;
            ++m_line;
            std::string error;
            if (!m_runner.runLine(*line, error)) {
                err << "script line " << m_line << ": " << error << ": " << *line << std::endl;
                return false;
            }
        }
        return true;
    }

    /// Called after every frame of the window.
    void frameDone() {
        if (!m_task) return;
        ++m_task->done;
        const int done = m_task->done;
        std::function<void(int)> after = m_task->after;
        if (done >= m_task->frames) m_task.reset();
        if (after) after(done);
    }

private:
    void spanFrames(int frames, std::function<void(int)> after) {
        if (frames <= 0) return;
        m_task = FrameTask{frames, 0, std::move(after)};
    }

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

// The device window shrunk to fit the display's usable area, keeping its aspect.
SDL_Point fitToDisplay(const engine::Size& device, const SDL_Rect& usable) {
    double scale = 1.0;
    if (usable.w > 0 && usable.h > 0)
        scale = std::min({1.0, usable.w / static_cast<double>(device.width), usable.h / static_cast<double>(device.height)});
    return {std::max(1, static_cast<int>(std::floor(device.width * scale))),
            std::max(1, static_cast<int>(std::floor(device.height * scale)))};
}

class Window {
public:
    ~Window() {
        if (m_texture) SDL_DestroyTexture(m_texture);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        if (m_window) SDL_DestroyWindow(m_window);
    }

    bool open(const engine::Size& device, std::string& error) {
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
        SDL_Point size = fitToDisplay(device, usable);
        m_window = SDL_CreateWindow("Wedding Salon", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                                    SDL_WINDOW_HIDDEN);
        if (!m_window) return error = SDL_GetError(), false;
        // The title bar and frame also need room on the display.
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) == 0 && usable.w > 0) {
            const SDL_Rect inner{usable.x, usable.y, usable.w - left - right, usable.h - top - bottom};
            size = fitToDisplay(device, inner);
            SDL_SetWindowSize(m_window, size.x, size.y);
            SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
        if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        if (!m_renderer) return error = SDL_GetError(), false;
        SDL_ShowWindow(m_window);
        m_device = device;
        return true;
    }

    [[nodiscard]] WindowMapping mapping() const {
        int w = 1, h = 1;
        SDL_GetWindowSize(m_window, &w, &h);
        return {m_device.width / static_cast<float>(std::max(1, w)), m_device.height / static_cast<float>(std::max(1, h))};
    }

    void present(const engine::Image& frame) {
        if (frame.empty()) {
            SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
            SDL_RenderClear(m_renderer);
            SDL_RenderPresent(m_renderer);
            return;
        }
        if (!m_texture || frame.width() != m_textureW || frame.height() != m_textureH) {
            if (m_texture) SDL_DestroyTexture(m_texture);
            m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          frame.width(), frame.height());
            m_textureW = frame.width();
            m_textureH = frame.height();
            if (!m_texture) {
                std::cerr << "wedding-salon: cannot create the frame texture: " << SDL_GetError() << "\n";
                return;
            }
            SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
        }
        SDL_UpdateTexture(m_texture, nullptr, frame.data(), frame.stride());
        SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        SDL_RenderPresent(m_renderer);
    }

private:
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_textureW = 0;
    int m_textureH = 0;
    engine::Size m_device;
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
                case SDL_QUIT: return false;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT && !m_down) {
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
                case SDL_WINDOWEVENT: windowEvent(e.window); break;
                default: break;
            }
        }
        return !m_closed;
    }

private:
    void windowEvent(const SDL_WindowEvent& w) {
        switch (w.event) {
            case SDL_WINDOWEVENT_CLOSE: m_closed = true; break;
            case SDL_WINDOWEVENT_FOCUS_LOST: liftFinger(); break;
            case SDL_WINDOWEVENT_MINIMIZED:
                liftFinger();
                if (!m_session.inBackground()) m_session.background();
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
                if (m_session.inBackground()) m_session.foreground();
                break;
            default: break;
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

// Keeps the loop at one frame per 1/60 s of wall time; a long stall restarts the schedule instead of
// running a burst of frames to catch up.
class FramePacer {
public:
    FramePacer() : m_ticks(SDL_GetPerformanceFrequency() * Session::kFrame), m_next(now()) {}

    void wait() {
        m_next += m_ticks;
        const double t = now();
        if (t > m_next + 5 * m_ticks) {
            m_next = t;
            return;
        }
        if (m_next > t) SDL_Delay(static_cast<Uint32>((m_next - t) * 1000.0 / SDL_GetPerformanceFrequency()));
    }

private:
    static double now() { return static_cast<double>(SDL_GetPerformanceCounter()); }
    double m_ticks;
    double m_next;
};

int runHeadlessInstead(const Options& options, const std::string& why) {
    std::cerr << "wedding-salon: cannot open a window (" << why << "); running headless\n";
    Options headless = options;
    headless.headless = true;
    return runHeadless(headless);
}

}  // namespace

int runWindowed(const Options& options) {
    LineSource source;
    if (!options.scriptFile.empty() && options.scriptFile != "-" && !source.openFile(options.scriptFile)) {
        std::cerr << "wedding-salon: cannot read script '" << options.scriptFile << "'\n";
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
        if (!window->open(options.window, error)) {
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
        WindowScript script(session, std::move(source));
        InputPump input(session);
        engine::Renderer renderer;
        FramePacer pacer;
        while (!session.quitRequested) {
            if (!input.pump(window->mapping())) break;
            if (!script.advance(std::cerr)) {
                status = 2;
                break;
            }
            if (session.quitRequested) break;
            session.frame();
            script.frameDone();
            if (!session.inBackground()) {
                engine::Director* director = engine::Director::getInstance();
                if (const engine::View* view = director->getView())
                    window->present(renderer.drawFrame(director->getRunningScene(), *view));
                else
                    window->present(engine::Image());
            }
            pacer.wait();
        }
    }
    // The sound backend lives in the player; it must close before SDL does.
    engine::SoundPlayer::end();
    engine::SoundPlayer::setBackend(nullptr);
    SDL_Quit();
    return status;
}

}  // namespace desktop
