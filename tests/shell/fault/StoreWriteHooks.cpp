// Preloaded into the desktop host by the interrupted-launch tests, never linked into the game. A write is one
// INSERT statement stepped to completion (inside a batch it is not committed yet).
// - WS_TEST_STOP_AFTER_WRITES=N: kills the process (SIGKILL, as a swipe from the task list does) right after
//   its N-th write.
// - WS_TEST_MARK_WRITE=N with WS_TEST_MARK_FD=FD: writes one byte to the file descriptor right after the N-th
//   write and goes on, so that a test can kill the process from outside at a moment of its own.
// - WS_TEST_HOLD_AT_MARK=1 with the mark: after the byte the process stops where it is (inside a batch: with
//   the batch open) and waits until a signal ends it, so that a kill from outside lands right after that write.
#include <dlfcn.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

using StepFn = int (*)(sqlite3_stmt*);

long number(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtol(text, nullptr, 10) : 0L;
}

const long g_stopAfter = number("WS_TEST_STOP_AFTER_WRITES");
const long g_markAt = number("WS_TEST_MARK_WRITE");
const long g_markFd = number("WS_TEST_MARK_FD");
const bool g_holdAtMark = number("WS_TEST_HOLD_AT_MARK") != 0;
long g_writes = 0;

}  // namespace

extern "C" int sqlite3_step(sqlite3_stmt* statement) {
    static const auto real = reinterpret_cast<StepFn>(dlsym(RTLD_NEXT, "sqlite3_step"));
    const int rc = real(statement);
    if (rc != SQLITE_DONE || (g_stopAfter <= 0 && g_markAt <= 0)) return rc;
    const char* sql = sqlite3_sql(statement);
    if (sql == nullptr || std::strncmp(sql, "INSERT", 6) != 0) return rc;
    ++g_writes;
    if (g_writes == g_markAt && g_markFd > 0) {
        if (::write(static_cast<int>(g_markFd), "w", 1) != 1) ::_exit(4);
        if (g_holdAtMark)
            for (;;) ::pause();
    }
    if (g_stopAfter > 0 && g_writes >= g_stopAfter) raise(SIGKILL);
    return rc;
}
