#pragma once

#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Session.h"

namespace desktop {

/// Runs a script of host commands, one per line, against a session.
class ScriptRunner {
public:
    /// A command: gets the words after its name; returns false with a message when the line is bad.
    using Command = std::function<bool(Session&, const std::vector<std::string>& args, std::string& error)>;

    /// Runs `frames` frames, calling `after(i)` (when set) after the i-th; the window queues them instead.
    using FrameSpan = std::function<void(int frames, std::function<void(int)> after)>;

    ScriptRunner(Session& session, std::ostream& out);

    void define(const std::string& name, Command command);
    /// Hands the frames of commands to `span` instead of stepping the session. The lines an `include` brings
    /// are then left queued for the caller to run one at a time (runQueued), after the frames before them.
    void setFrameSpan(FrameSpan span) {
        m_span = std::move(span);
        m_drainIncludes = false;
    }
    /// The folder that `include` reads relative paths of the top-level script from (default: the working folder).
    void setBaseFolder(std::string folder) { m_baseFolder = std::move(folder); }

    /// Runs every line; returns 0, or 2 after a bad line (with a message naming it on `err`).
    int run(std::istream& in, std::ostream& err);
    /// Runs one line, and the lines of any file it includes; false with `error` set when a line is bad.
    bool runLine(const std::string& line, std::string& error);
    /// Whether lines brought by an `include` wait to run (only with a frame span of the caller's own).
    [[nodiscard]] bool hasQueued() const { return !m_queue.empty(); }
    /// Runs the next queued line; false with `error` naming its file and line when it is bad (the queue is dropped).
    bool runQueued(std::string& error);

private:
    // A line of an included file, with where it came from.
    struct Queued {
        std::string text;
        std::string file;    ///< as the include named it
        int number = 0;      ///< line number in that file
        std::string folder;  ///< where the file's own includes are read from
        int depth = 0;       ///< how many includes deep
    };
    bool include(const std::vector<std::string>& args, std::string& error);
    bool runCommand(const std::string& line, std::string& error);
    /// Points of the space `points` chose to world points, in place.
    void toWorld(std::vector<engine::Vec2>& points) const;

    Session& m_session;
    std::ostream& m_out;
    std::map<std::string, Command> m_commands;
    FrameSpan m_span;
    bool m_drainIncludes = true;
    std::string m_baseFolder;
    std::deque<Queued> m_queue;
    // The file the running line came from: its folder and include depth.
    std::string m_folder;
    int m_depth = 0;
    // What touch points mean (`points SPACE`): world points, or design points placed the way the game places its
    // items, so that one script plays at every window size. World points are design points at 640x1136 only.
    enum class PointSpace { World, Game, View, ViewTop };
    PointSpace m_space = PointSpace::World;
    std::optional<engine::Vec2> m_anchor;  // view spaces: the design point of the item touched (none: each point)
};

/// How deep includes may nest (a file that includes itself stops here).
constexpr int kMaxIncludeDepth = 8;
/// The longest file an include reads, in bytes.
constexpr std::size_t kMaxIncludeBytes = std::size_t{64} << 20;

/// The longest line a script may have, in bytes.
constexpr std::size_t kMaxScriptLine = 65536;
/// The longest time one command may span, in seconds.
constexpr double kMaxCommandSeconds = 86400.0;

enum class LineRead { Line, End, TooLong, Failed };
/// Reads one line of a script (without its newline), refusing lines past kMaxScriptLine.
LineRead readScriptLine(std::istream& in, std::string& line);
/// The message for a line that could not be read.
std::string lineReadError(LineRead result);

/// The folder a script's includes are read from: the script file's own ("" for standard input: the working folder).
std::string scriptFolder(const std::string& scriptFile);

/// Parses a number; false when the whole word is not one.
bool parseNumber(const std::string& word, double& out);
bool parseInt(const std::string& word, long long& out);

/// Registers the commands other parts of the host add, each defined next to its part.
void registerExtraCommands(ScriptRunner& runner, Session& session);
/// `ad ...` and `host ...`: callbacks and answers of the simulated Java side.
void registerHostCommands(ScriptRunner& runner, Session& session);
/// `shot FILE.png`: draws the current frame into a PNG.
void registerShotCommands(ScriptRunner& runner, Session& session);

}  // namespace desktop
