#include "Json.h"

#include <cmath>
#include <cstdio>

#include "engine/host/Log.h"

namespace desktop {

std::string jsonEscape(const std::string& s) {
    std::string out = "\"";
    for (const unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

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

Json& Json::key(const std::string& k) {
    separate();
    m_out += jsonEscape(k) + ": ";
    m_afterKey = true;
    return *this;
}

Json& Json::value(const std::string& s) {
    separate();
    m_out += jsonEscape(s);
    return *this;
}

Json& Json::value(double v) {
    separate();
    m_out += std::isfinite(v) ? engine::formatNumber(v) : "null";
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

Json& Json::raw(const std::string& text) {
    separate();
    m_out += text;
    return *this;
}

}  // namespace desktop
