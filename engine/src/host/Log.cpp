#include "engine/host/Log.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <vector>

#include "engine/host/Clock.h"

namespace engine {

namespace {
std::function<void(const std::string&)>& logSink() {
    static std::function<void(const std::string&)> sink = [](const std::string& line) { std::cerr << line << '\n'; };
    return sink;
}
std::function<void(const std::string&)>& traceSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The text is formatted twice, first to measure and then to write. A va_list is used up by one
    // pass, so the measuring pass gets a copy.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    // An empty text or a formatting error leaves the line empty, but it is still sent.
    if (needed > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        line.assign(buffer.data(), static_cast<std::size_t>(needed));
    }
    va_end(args);
    // Setting an empty sink silences the log.
    if (logSink()) logSink()(line);
}

void setLogSink(std::function<void(const std::string&)> sink) {
    logSink() = std::move(sink);
}

void trace(const std::string& kind, const std::string& details) {
    // Checked first, so that with tracing off neither the clock is read nor a line built.
    if (!traceSink()) return;
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", engineTime());
    traceSink()(std::string(t) + " " + kind + (details.empty() ? "" : " " + details));
}

void setTraceSink(std::function<void(const std::string&)> sink) {
    traceSink() = std::move(sink);
}

bool isTracing() {
    return static_cast<bool>(traceSink());
}

void appendNumber(std::string& out, double v) {
    // The same text as printf's "%.6g" (which to_chars is defined to match), without the locale and format parsing.
    char buf[32];
    const std::to_chars_result end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    out.append(buf, end.ptr);
}

std::string formatNumber(double v) {
    std::string out;
    appendNumber(out, v);
    return out;
}

}  // namespace engine
