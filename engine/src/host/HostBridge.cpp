/*
 * Routes calls from the engine to the one installed host object and traces them. With no host
 * installed, calls still return normally: callers get an empty result, and opening a URL does
 * nothing beyond the trace.
 */
#include "engine/host/HostBridge.h"

#include "engine/host/Log.h"

namespace engine {

namespace {
std::shared_ptr<HostBridge>& currentHost() {
    // Created on first use, so it is ready even when another file's static initialiser gets here
    // first.
    static std::shared_ptr<HostBridge> host;
    return host;
}
}  // namespace

void setHostBridge(std::shared_ptr<HostBridge> host) {
    currentHost() = std::move(host);
}

HostBridge* getHostBridge() {
    // The pointer carries no ownership; fetch it again for each use, since installing another host
    // may destroy this one.
    return currentHost().get();
}

std::string hostValueText(const HostValue& v) {
    // std::visit needs an overload for each alternative, so a type added to HostValue needs one
    // here as well.
    struct Visitor {
        std::string operator()(std::monostate) const { return "void"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const { return formatNumber(f); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, v);
}

std::optional<HostValue> callStaticMethod(const std::string& classPath, const std::string& method,
                                          const std::string& signature, const std::vector<HostValue>& args) {
    std::optional<HostValue> result;
    if (HostBridge* host = getHostBridge()) result = host->callStatic(classPath, method, signature, args);
    // Traced after the call, so the line can carry the result: "missing" means no value came back,
    // while "void" is a value without content.
    trace("host", method + " " + signature + " -> " + (result ? hostValueText(*result) : std::string("missing")));
    return result;
}

bool callStaticBool(const std::string& classPath, const std::string& method, const std::string& signature,
                    const std::vector<HostValue>& args) {
    const auto result = callStaticMethod(classPath, method, signature, args);
    if (!result) return false;
    // Accepts a bool, or an int that counts as true when it is not 0. A missing result, void, a
    // float or a string is false.
    if (const bool* b = std::get_if<bool>(&*result)) return *b;
    if (const int* i = std::get_if<int>(&*result)) return *i != 0;
    return false;
}

void openURL(const std::string& url) {
    trace("url", url);
    if (HostBridge* host = getHostBridge()) host->openURL(url);
}

}  // namespace engine
