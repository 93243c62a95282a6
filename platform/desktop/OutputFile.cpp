#include "OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/host/FileUtils.h"

namespace desktop {

OutputFile::~OutputFile() {
    std::string ignored;
    close(ignored);
}

bool OutputFile::open(const std::string& path, bool dataFolderFile, std::string& error) {
    std::string ignored;
    close(ignored);
    m_path = path;
    m_problem.clear();
    int fd = -1;
    if (dataFolderFile) {
        fd = engine::openPrivateFile(path);
    } else {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
        const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
        if (fd >= 0 && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd >= 0) m_file = ::fdopen(fd, "w");
    if (m_file == nullptr) {
        error = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    return true;
}

void OutputFile::failed() {
    if (m_problem.empty()) m_problem = std::strerror(errno);
}

void OutputFile::write(const std::string& text) {
    if (m_file == nullptr || !m_problem.empty()) return;
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size() || std::fflush(m_file) != 0) failed();
}

bool OutputFile::close(std::string& error) {
    if (m_file != nullptr) {
        if (std::fflush(m_file) != 0) failed();
        if (std::fclose(m_file) != 0) failed();
        m_file = nullptr;
    }
    if (m_problem.empty()) return true;
    error = m_problem;
    return false;
}

}  // namespace desktop
