#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

/// A value passed to or returned from a static host method. monostate stands for void.
using HostValue = std::variant<std::monostate, bool, int, float, std::string>;

/// Calls static methods of the host (Java on a device), looked up by class path, name and JNI signature.
class HostBridge {
public:
    virtual ~HostBridge() = default;
    /// The method's result; nullopt when the host has no such method (the call is skipped).
    virtual std::optional<HostValue> callStatic(const std::string& classPath, const std::string& method,
                                                const std::string& signature, const std::vector<HostValue>& args) = 0;
    /// Asks the host to open a link.
    virtual void openURL(const std::string& url) = 0;
};

/// The host the engine talks to; null means every method is missing.
void setHostBridge(std::shared_ptr<HostBridge> host);
[[nodiscard]] HostBridge* getHostBridge();

/// Calls a static host method and writes `host <method> <signature> -> <result|missing>` to the trace.
std::optional<HostValue> callStaticMethod(const std::string& classPath, const std::string& method,
                                          const std::string& signature, const std::vector<HostValue>& args = {});
/// A boolean static method; a missing method counts as false.
bool callStaticBool(const std::string& classPath, const std::string& method, const std::string& signature,
                    const std::vector<HostValue>& args = {});
/// Opens a link through the host and writes `url <link>` to the trace.
void openURL(const std::string& url);

/// Text form of a host value for traces: true/false, numbers, strings as they are, "void".
std::string hostValueText(const HostValue& v);

}  // namespace engine
