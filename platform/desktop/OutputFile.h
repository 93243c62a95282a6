#pragma once

#include <cstdio>
#include <string>

namespace desktop {

/// One output of the host (the log, the trace, the recording): lines written and flushed one at a time, and every
/// write, flush and the close checked, so that a device that takes the open and refuses the bytes is noticed.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Opens `path` from its start. A FIFO without a reader is refused rather than waited for. `dataFolderFile`:
    /// a file of the data folder, opened as engine::openPrivateFile does. False with `error` set.
    bool open(const std::string& path, bool dataFolderFile, std::string& error);
    [[nodiscard]] bool isOpen() const { return m_file != nullptr; }
    /// Writes the text as is and flushes it.
    void write(const std::string& text);
    void line(const std::string& text) { write(text + "\n"); }
    /// Closes; false with `error` naming the file when a write, a flush or the close failed.
    bool close(std::string& error);

private:
    void failed();
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_problem;
};

}  // namespace desktop
