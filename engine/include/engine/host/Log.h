#pragma once

#include <functional>
#include <string>

namespace engine {

/// Writes one printf-formatted line to the system log.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Where log lines go (one call per line, the formatted text without a newline). Default: stderr.
void setLogSink(std::function<void(const std::string&)> sink);

/// Writes one engine event to the trace: `<t> <kind> <details>` with t the engine's time (see engineTime).
void trace(const std::string& kind, const std::string& details);
/// Where trace lines go (without newline). Default: nowhere.
void setTraceSink(std::function<void(const std::string&)> sink);
[[nodiscard]] bool isTracing();

/// A number as traces and dumps write it: up to 6 significant digits, no trailing zeros ("0.5", "1", "1386.67").
[[nodiscard]] std::string formatNumber(double v);
/// Appends v as formatNumber writes it.
void appendNumber(std::string& out, double v);
/// Seconds with the precision of a frame step, for trace details.
[[nodiscard]] inline std::string formatSeconds(double v) {
    return formatNumber(v);
}

}  // namespace engine
