#pragma once

#include <cstring>

namespace engine {

/// Whether a space-separated extension list (GL_EXTENSIONS, EGL_EXTENSIONS; null: none) names `name` whole.
inline bool hasExtension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + n, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

}  // namespace engine
