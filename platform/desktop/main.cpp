// wedding-salon: headless runs here; a window run hands the process over to the window program beside it, so that
// a headless launch never loads the window's and sound's libraries (and the dozens they pull in).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "Runner.h"

namespace {

char** g_arguments = nullptr;

// The window program's path: in the folder of this executable (as the kernel knows it), else of argv[0]; its bare
// name, looked up in PATH as this one was, when neither names a folder.
std::string windowProgramPath() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) self = g_arguments[0];
    return (self.parent_path() / desktop::kWindowProgram).string();
}

// Replaces this process by the window program with the same arguments; returns only when it cannot start.
int startWindowProgram(const desktop::Options&) {
    const std::string path = windowProgramPath();
    execvp(path.c_str(), g_arguments);
    std::cerr << "wedding-salon: cannot start the window program " << path << ": " << std::strerror(errno)
              << " (build the " << desktop::kWindowProgram << " target)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    g_arguments = argv;
    return desktop::runGame(argc, argv, startWindowProgram);
}
