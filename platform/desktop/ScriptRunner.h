#pragma once

#include <functional>
#include <istream>
#include <map>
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
    void setFrameSpan(FrameSpan span) { m_span = std::move(span); }

    /// Runs every line; returns 0, or 2 after a bad line (with a message naming it on `err`).
    int run(std::istream& in, std::ostream& err);
    /// Runs one line; false with `error` set when the line is bad.
    bool runLine(const std::string& line, std::string& error);

private:
    Session& m_session;
    std::ostream& m_out;
    std::map<std::string, Command> m_commands;
    FrameSpan m_span;
};

/// The longest line a script may have, in bytes.
constexpr std::size_t kMaxScriptLine = 65536;
/// The longest time one command may span, in seconds.
constexpr double kMaxCommandSeconds = 86400.0;

enum class LineRead { Line, End, TooLong, Failed };
/// Reads one line of a script (without its newline), refusing lines past kMaxScriptLine.
LineRead readScriptLine(std::istream& in, std::string& line);
/// The message for a line that could not be read.
std::string lineReadError(LineRead result);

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
