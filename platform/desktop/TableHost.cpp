/*
 * Keeps the table and answers calls from it: a call must match class path, method and signature
 * together, while removal goes by method name alone.
 */
#include "TableHost.h"

#include <algorithm>

namespace desktop {

void TableHost::define(const std::string& classPath, const std::string& method, const std::string& signature,
                       Method fn) {
    // Leaves one entry per name: defining a method again with another signature or class path
    // drops the earlier entry.
    remove(method);
    m_entries.push_back({classPath, method, signature, std::move(fn)});
}

void TableHost::remove(const std::string& method) {
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [&method](const Entry& e) { return e.method == method; }),
        m_entries.end());
}

std::optional<engine::HostValue> TableHost::callStatic(const std::string& classPath, const std::string& method,
                                                       const std::string& signature,
                                                       const std::vector<engine::HostValue>& args) {
    // Recorded before the lookup, so calls that find no entry are in the list too.
    calls.push_back({classPath, method, signature, args});
    for (const Entry& e : m_entries)
        if (e.classPath == classPath && e.method == method && e.signature == signature) return e.fn(args);
    return std::nullopt;
}

}  // namespace desktop
