// Preloaded into the desktop host by the interrupted-launch tests, never linked into the game: kills the process
// (SIGKILL, as a swipe from the task list does) right after its N-th store write, N read from
// WS_TEST_STOP_AFTER_WRITES. A write is one INSERT statement stepped to completion; inside a batch it is not
// committed yet.
#include <dlfcn.h>
#include <signal.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

namespace {

using StepFn = int (*)(sqlite3_stmt*);

long limit() {
    static const long n = [] {
        const char* text = std::getenv("WS_TEST_STOP_AFTER_WRITES");
        return text != nullptr ? std::strtol(text, nullptr, 10) : 0L;
    }();
    return n;
}

long g_writes = 0;

}  // namespace

extern "C" int sqlite3_step(sqlite3_stmt* statement) {
    static const auto real = reinterpret_cast<StepFn>(dlsym(RTLD_NEXT, "sqlite3_step"));
    const int rc = real(statement);
    if (rc == SQLITE_DONE && limit() > 0) {
        const char* sql = sqlite3_sql(statement);
        if (sql != nullptr && std::strncmp(sql, "INSERT", 6) == 0 && ++g_writes >= limit()) raise(SIGKILL);
    }
    return rc;
}
