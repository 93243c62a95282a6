/*
 * Declares a host bridge backed by a table that subclasses or tests fill with functions. Calls are
 * matched against the table and logged with their arguments; opened links are only logged, so no
 * browser starts.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/host/HostBridge.h"

namespace desktop {

/// A host that answers from a table of C++ functions and records every call and link.
class TableHost : public engine::HostBridge {
public:
    using Method = std::function<engine::HostValue(const std::vector<engine::HostValue>&)>;
    void define(const std::string& classPath, const std::string& method, const std::string& signature, Method fn);
    void remove(const std::string& method);
    // An empty optional means no entry matched; a method without a result still returns a
    // HostValue.
    std::optional<engine::HostValue> callStatic(const std::string& classPath, const std::string& method,
                                                const std::string& signature,
                                                const std::vector<engine::HostValue>& args) override;
    void openURL(const std::string& url) override { opened.push_back(url); }

    struct Call {
        std::string classPath, method, signature;
        std::vector<engine::HostValue> args;
    };
    // Both lists grow in call order, and nothing in this class empties them.
    std::vector<Call> calls;
    std::vector<std::string> opened;

private:
    struct Entry {
        std::string classPath, method, signature;
        Method fn;
    };
    std::vector<Entry> m_entries;
};

}  // namespace desktop
