/*
 * Creates a uniquely named temporary folder that is deleted with its object, and swaps an
 * environment variable for a scope, putting the saved state back at the end.
 */
#include "support/TempDir.h"

#include <stdlib.h>

#include <filesystem>

namespace testing_support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ws-test-XXXXXX").string();
    // mkdtemp writes the final name into the buffer; on failure m_path stays empty and the
    // destructor removes nothing.
    if (char* made = ::mkdtemp(pattern.data())) m_path = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_saved = old;
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (m_saved)
        ::setenv(m_name, m_saved->c_str(), 1);
    else
        ::unsetenv(m_name);
}

}  // namespace testing_support
