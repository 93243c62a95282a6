#pragma once

#include <string>
#include <string_view>

namespace desktop {

/// Builds one JSON value as text; keys and strings are escaped.
class Json {
public:
    Json& beginObject();
    Json& endObject();
    Json& beginArray();
    Json& endArray();
    Json& key(std::string_view k);
    Json& value(std::string_view s);
    Json& value(const std::string& s) { return value(std::string_view(s)); }
    Json& value(const char* s) { return value(std::string_view(s)); }
    Json& value(double v);
    Json& value(int v);
    Json& value(unsigned v);
    Json& value(bool b);
    Json& null();
    /// Inserts already-formatted JSON.
    Json& raw(const std::string& text);
    [[nodiscard]] const std::string& str() const { return m_out; }

private:
    void separate();
    std::string m_out;
    bool m_first = true;
    bool m_afterKey = false;
};

std::string jsonEscape(const std::string& s);

}  // namespace desktop
