/*
 * Gives the store tests a temporary data folder, file helpers and a captured trace. SetUp points
 * the process-wide UserDefault at the new folder and sends trace lines to m_traces; TearDown
 * closes the store before it resets both and deletes the folder. A test reaches the store through
 * store() and filters what it reported with traces(). integrityCheck() opens the database on its
 * own connection, so it gives a verdict only once the store has let go of the file.
 */
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/host/Log.h"
#include "engine/store/UserDefault.h"

namespace storetest {

namespace fs = std::filesystem;

inline std::string makeTempFolder() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string; the same string then holds the real path.
    std::string pattern = (fs::temp_directory_path() / "ws-store-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    return pattern;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What SQLite itself says of a database file (the store must be closed).
inline std::string integrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result;
    // Without the create flag a missing file is an error, not a new empty database that would pass
    // the check.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                if (!result.empty()) result += '\n';
                result += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            }
        } else {
            result = sqlite3_errmsg(db);
        }
        // The statement goes before the connection, because sqlite3_close refuses while one is
        // outstanding. Finalizing null does nothing, which covers a failed prepare.
        sqlite3_finalize(st);
    } else {
        result = sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return result;
}

// A fresh data folder per test, with the trace captured.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = makeTempFolder();
        engine::UserDefault::setDataFolder(m_folder);
        engine::setTraceSink([this](const std::string& line) { m_traces.push_back(line); });
    }

    void TearDown() override {
        engine::UserDefault::destroyInstance();
        engine::UserDefault::setDataFolder({});
        engine::setTraceSink(nullptr);
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    static engine::UserDefault* store() { return engine::UserDefault::getInstance(); }

    // Closes only; the next store() call does the opening, so a test can touch the files in
    // between.
    static void reopen() { engine::UserDefault::destroyInstance(); }

    [[nodiscard]] std::string dbPath() const { return m_folder + "/settings.db"; }

    // Trace lines of one kind, without their time stamp: "<kind> <details>".
    [[nodiscard]] std::vector<std::string> traces(const std::string& kind) const {
        std::vector<std::string> out;
        for (const std::string& line : m_traces) {
            // The first space ends the time stamp: "12 store int a 1" becomes "store int a 1".
            // That matches the kind "store", while "store-error ..." does not, since a space must
            // follow the kind.
            const auto space = line.find(' ');
            if (space == std::string::npos) continue;
            const std::string rest = line.substr(space + 1);
            if (rest == kind || rest.rfind(kind + " ", 0) == 0) out.push_back(rest);
        }
        return out;
    }

    std::string m_folder;
    std::vector<std::string> m_traces;
};

}  // namespace storetest
