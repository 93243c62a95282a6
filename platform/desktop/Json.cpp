#include "Json.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/host/Log.h"

namespace desktop {

namespace {
// The length of the well-formed UTF-8 sequence starting at s[i], or 0 when the bytes there are not one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // the range of the second byte
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0) lo = 0xa0;  // no overlong forms
        if (c == 0xed) hi = 0x9f;  // no surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (i + n > s.size() || byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
    return n;
}

// Appends s as a JSON string, quotes included.
void appendEscaped(std::string& out, std::string_view s) {
    out += '"';
    std::size_t plain = 0;  // start of the run of bytes copied as they are
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') continue;
        out.append(s, plain, i - plain);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else if (const std::size_t n = utf8Length(s, i)) {
                    out.append(s, i, n);
                    i += n - 1;
                } else {
                    // Bytes from outside that are not UTF-8 become the replacement character: the dump stays JSON.
                    out += "\\ufffd";
                }
        }
        plain = i + 1;
    }
    out.append(s, plain, s.size() - plain);
    out += '"';
}
}  // namespace

std::string jsonEscape(const std::string& s) {
    std::string out;
    appendEscaped(out, s);
    return out;
}

// A value right after its key takes no comma, because the key already took it: key a, value 1, key
// b gives "a": 1, "b": with one comma.
void Json::separate() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first) m_out += ", ";
    m_first = false;
}

Json& Json::beginObject() {
    separate();
    m_out += "{";
    m_first = true;
    return *this;
}

Json& Json::endObject() {
    m_out += "}";
    // The closed container is itself an element of its parent, so the next sibling needs a comma
    // even if this one was empty.
    m_first = false;
    return *this;
}

Json& Json::beginArray() {
    separate();
    m_out += "[";
    m_first = true;
    return *this;
}

Json& Json::endArray() {
    m_out += "]";
    m_first = false;
    return *this;
}

Json& Json::key(std::string_view k) {
    separate();
    appendEscaped(m_out, k);
    m_out += ": ";
    m_afterKey = true;
    return *this;
}

Json& Json::value(std::string_view s) {
    separate();
    appendEscaped(m_out, s);
    return *this;
}

Json& Json::value(double v) {
    separate();
    if (std::isfinite(v)) {
        engine::appendNumber(m_out, v);
    } else {
        m_out += "null";
    }
    return *this;
}

Json& Json::value(int v) {
    separate();
    m_out += std::to_string(v);
    return *this;
}

Json& Json::value(unsigned v) {
    separate();
    m_out += std::to_string(v);
    return *this;
}

Json& Json::value(bool b) {
    separate();
    m_out += b ? "true" : "false";
    return *this;
}

Json& Json::null() {
    separate();
    m_out += "null";
    return *this;
}

// The text goes in unescaped, so it must be one complete JSON value.
Json& Json::raw(const std::string& text) {
    separate();
    m_out += text;
    return *this;
}

}  // namespace desktop
