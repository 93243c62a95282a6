/*
 * Turns a stored value, tagged with its type, into the text, bool, int or float that a caller
 * wants. The tag decides which field is read: number for Bool and Int, real for Float, text for
 * String. String values go through the parsing helpers, which accept a number just when the whole
 * text is one. Where no sensible result exists, the caller's default comes back, and integers out
 * of range are clamped instead of wrapping.
 */
#include "store/StoreValue.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <optional>

#include "engine/host/Log.h"

namespace engine::storevalue {

namespace {

std::optional<double> parseNumber(const std::string& s) {
    double v = 0;
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, v);
    // from_chars stops at the first character it can't use, so the end check is what rejects
    // "12px", where it would stop at the p with v already 12.
    if (s.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

int intFromReal(double v, int def) {
    // NaN compares false with both bounds below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(v)) return def;
    // The clamps come before the cast because converting an out-of-range double to int is
    // undefined. 3e9 gives INT_MAX, and -2.7 passes through and truncates to -2.
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

int intFromNumber(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Folds ASCII letters of s only, so word must be given in lower case. "TRUE" matches "true";
// "trues" gets through the loop but fails the final length check.
bool equalsIgnoringCase(const std::string& s, const char* word) {
    std::size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (i >= s.size()) return false;
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return i == s.size();
}

}  // namespace

const char* typeName(StoreType type) {
    switch (type) {
        case StoreType::Bool:
            return "bool";
        case StoreType::Int:
            return "int";
        case StoreType::Float:
            return "float";
        case StoreType::String:
            return "string";
    }
    return "string";
}

std::string text(const SqliteUserDefault::Value& v) {
    switch (v.type) {
        case StoreType::Bool:
            return v.number != 0 ? "true" : "false";
        case StoreType::Int:
            return std::to_string(v.number);
        case StoreType::Float:
            return formatNumber(v.real);
        case StoreType::String:
            return v.text;
    }
    return v.text;
}

bool toBool(const SqliteUserDefault::Value& v, bool def) {
    switch (v.type) {
        case StoreType::Bool:
        case StoreType::Int:
            return v.number != 0;
        case StoreType::Float:
            return v.real != 0.0;
        case StoreType::String:
            // Empty text counts as false and doesn't fall back to def.
            if (v.text.empty() || equalsIgnoringCase(v.text, "false")) return false;
            if (equalsIgnoringCase(v.text, "true")) return true;
            // "0.0" gives false, "2" gives true, and "yes" gives def.
            if (const auto n = parseNumber(v.text)) return *n != 0.0;
            return def;
    }
    return def;
}

int toInt(const SqliteUserDefault::Value& v, int def) {
    switch (v.type) {
        case StoreType::Bool:
        case StoreType::Int:
            return intFromNumber(v.number);
        case StoreType::Float:
            return intFromReal(v.real, def);
        case StoreType::String: {
            long long whole = 0;
            const char* end = v.text.data() + v.text.size();
            const auto [ptr, ec] = std::from_chars(v.text.data(), end, whole);
            // Whole numbers are tried first to keep them exact: "3000000000" fits a long long and
            // clamps to INT_MAX. "3.7" stops at the dot, so it goes on to parseNumber and ends as
            // 3.
            if (!v.text.empty() && ec == std::errc() && ptr == end) return intFromNumber(whole);
            if (const auto n = parseNumber(v.text)) return intFromReal(*n, def);
            return def;
        }
    }
    return def;
}

float toFloat(const SqliteUserDefault::Value& v, float def) {
    switch (v.type) {
        case StoreType::Bool:
        case StoreType::Int:
            return static_cast<float>(v.number);
        case StoreType::Float:
            return static_cast<float>(v.real);
        case StoreType::String:
            if (const auto n = parseNumber(v.text)) return static_cast<float>(*n);
            return def;
    }
    return def;
}

}  // namespace engine::storevalue
