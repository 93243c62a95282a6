#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#include "StoreFixture.h"

using engine::UserDefault;

namespace storetest {
namespace {

constexpr int kBatchSize = 8;

std::string plainKey(int round, std::uint32_t i) {
    return "r" + std::to_string(round) + "_k" + std::to_string(i);
}
std::string batchKey(int round, std::uint32_t b, int j) {
    return "r" + std::to_string(round) + "_b" + std::to_string(b) + "_" + std::to_string(j);
}
// Parent and child both derive the value, so just the index has to cross the pipe. Round 2, index
// 3 gives 2000006 + 21 + 1 = 2000028.
int intValue(int round, std::uint32_t i) {
    return round * 1000003 + static_cast<int>(i) * 7 + 1;
}
float floatValue(int round, std::uint32_t i) {
    return static_cast<float>(i) * 0.37f + static_cast<float>(round);
}
// The quote would break SQL built by pasting text, and the tail varies the length from 0 to 49:
// index 53 gets three x.
std::string stringValue(int round, std::uint32_t i) {
    return "v'" + std::to_string(round) + "-" + std::to_string(i) + std::string(i % 50, 'x');
}

// The child: tells the pipe it begins (one index ~0u), opens the store and writes; each index goes to the pipe
// only after its write returned.
[[noreturn]] void runWriter(const std::string& folder, int round, bool batches, int fd) {
    engine::setTraceSink(nullptr);
    const std::uint32_t opening = ~0u;
    if (::write(fd, &opening, sizeof opening) != static_cast<ssize_t>(sizeof opening)) ::_exit(3);
    UserDefault::setDataFolder(folder);
    UserDefault* s = UserDefault::getInstance();
    for (std::uint32_t i = 0; i < 10000000; ++i) {
        if (batches) {
            s->beginBatch();
            for (int j = 0; j < kBatchSize; ++j) s->setIntegerForKey(batchKey(round, i, j), intValue(round, i) + j);
            s->endBatch();
        } else if (i % 3 == 0) {
            s->setIntegerForKey(plainKey(round, i), intValue(round, i));
        } else if (i % 3 == 1) {
            s->setFloatForKey(plainKey(round, i), floatValue(round, i));
        } else {
            s->setStringForKey(plainKey(round, i), stringValue(round, i));
        }
        if (::write(fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(3);
    }
    ::_exit(0);
}

struct Round {
    int round;
    bool batches;
    std::uint32_t reported;  // indices 0..reported-1 were reported written
};

// Runs a writer until it has reported `killAfter` writes (0: until it begins to open the store), SIGKILLs it
// there, while it goes on writing, and returns every index it reported.
std::vector<std::uint32_t> runAndKill(const std::string& folder, int round, bool batches, std::uint32_t killAfter) {
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        runWriter(folder, round, batches, fds[1]);
    }
    ::close(fds[1]);
    std::string bytes;
    char buffer[4096];
    const std::size_t wanted = (std::size_t{killAfter} + 1) * sizeof(std::uint32_t);
    while (bytes.size() < wanted) {
        const ssize_t n = ::read(fds[0], buffer, std::min(sizeof buffer, wanted - bytes.size()));
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own (status " << status << ")";
    EXPECT_GE(bytes.size(), wanted) << "the writer stopped reporting before the kill";
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);

    // The first index only said the writer began.
    std::vector<std::uint32_t> indices(bytes.size() / sizeof(std::uint32_t));
    if (!indices.empty()) std::memcpy(indices.data(), bytes.data(), indices.size() * sizeof(std::uint32_t));
    if (!indices.empty()) indices.erase(indices.begin());
    return indices;
}

// Each ASSERT leaves just this function, so the caller goes on with its next round.
void expectRoundStored(UserDefault* s, const Round& r) {
    SCOPED_TRACE("round " + std::to_string(r.round));
    for (std::uint32_t i = 0; i < r.reported; ++i) {
        if (r.batches) {
            for (int j = 0; j < kBatchSize; ++j)
                ASSERT_EQ(s->getIntegerForKey(batchKey(r.round, i, j), -1), intValue(r.round, i) + j) << "batch " << i;
        } else if (i % 3 == 0) {
            ASSERT_EQ(s->getIntegerForKey(plainKey(r.round, i), -1), intValue(r.round, i)) << i;
        } else if (i % 3 == 1) {
            ASSERT_EQ(s->getFloatForKey(plainKey(r.round, i), -1.f), floatValue(r.round, i)) << i;
        } else {
            ASSERT_EQ(s->getStringForKey(plainKey(r.round, i)), stringValue(r.round, i)) << i;
        }
    }
    if (r.batches) {
        // The batch being written when the kill came is there entirely or not at all.
        int present = 0;
        // With 5 batches reported, 0 to 4 are certain and number 5 may have been cut off, or
        // committed but not yet reported. Both 0 and 8 keys are therefore valid.
        for (int j = 0; j < kBatchSize; ++j) present += s->hasKey(batchKey(r.round, r.reported, j)) ? 1 : 0;
        EXPECT_TRUE(present == 0 || present == kBatchSize) << present << " of batch " << r.reported;
    }
}

// Kills from outside while the writer runs on: right as it begins to open (or create) the store, then once it
// has reported a seeded number of writes (up to 400), at whatever step of its next write it stands then.
TEST_F(StoreTest, CompletedWritesSurviveSigkillAtAnyMoment) {
    UserDefault::destroyInstance();
    std::mt19937 rng(20240611u);
    std::uniform_int_distribution<std::uint32_t> reportedWrites(1, 400);
    std::vector<Round> rounds;
    for (int round = 0; round < 16; ++round) {
        const bool batches = round % 2 == 1;
        // The first rounds die while opening (or creating) the store, or just after.
        const std::uint32_t killAfter = round < 4 ? 0 : reportedWrites(rng);
        const std::vector<std::uint32_t> indices = runAndKill(m_folder, round, batches, killAfter);
        for (std::size_t i = 0; i < indices.size(); ++i) ASSERT_EQ(indices[i], i) << "pipe out of order";
        rounds.push_back({round, batches, static_cast<std::uint32_t>(indices.size())});

        // Every round so far must be intact, earlier ones included.
        UserDefault* s = store();
        EXPECT_FALSE(s->isInMemory());
        for (const Round& r : rounds) expectRoundStored(s, r);
        UserDefault::destroyInstance();
        if (fs::exists(dbPath())) {
            EXPECT_EQ(integrityCheck(dbPath()), "ok") << "round " << round;
        }
    }
    EXPECT_TRUE(traces("store-recovered").empty());
    EXPECT_TRUE(traces("store-memory").empty());
}

// A child that stops, after the writes of `script`, until it is killed; returns once it has signalled.
pid_t runUntilSignalled(const std::string& folder, const std::function<void(UserDefault*)>& script) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        engine::setTraceSink(nullptr);
        UserDefault::setDataFolder(folder);
        script(UserDefault::getInstance());
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
        // The child waits with the store still open, so no orderly close can commit a pending
        // batch before the kill.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    // The read blocks until the script is done. If the child dies first, it returns 0, as the
    // parent's write end is closed, and the expectation fails without hanging.
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    return child;
}

void killAndWait(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

TEST_F(StoreTest, BatchIsCommittedOnlyAtTheOutermostEnd) {
    UserDefault::destroyInstance();
    const auto writeBatch = [](UserDefault* s, const std::string& prefix) {
        for (int i = 0; i < 50; ++i) s->setIntegerForKey(prefix + std::to_string(i), i);
    };
    killAndWait(runUntilSignalled(m_folder, [&](UserDefault* s) {
        s->setBoolForKey("before", true);
        s->beginBatch();
        s->beginBatch();
        writeBatch(s, "open_");
        s->endBatch();  // inner end: nothing committed yet
    }));
    killAndWait(runUntilSignalled(m_folder, [&](UserDefault* s) {
        s->beginBatch();
        s->beginBatch();
        writeBatch(s, "done_");
        s->endBatch();
        s->endBatch();
    }));

    UserDefault* s = store();
    EXPECT_TRUE(s->getBoolForKey("before"));
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(s->hasKey("open_" + std::to_string(i))) << i;
        EXPECT_EQ(s->getIntegerForKey("done_" + std::to_string(i), -1), i);
    }
    // 51 is "before" plus the fifty "done_" keys; a leftover of the open batch would raise it.
    EXPECT_EQ(s->entries().size(), 51u);
}

}  // namespace
}  // namespace storetest
