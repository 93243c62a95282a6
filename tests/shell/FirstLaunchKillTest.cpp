#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "bridge/NativeBridge.h"
#include "engine/store/UserDefault.h"
#include "support/SceneFixture.h"

using testing_support::TempDir;

namespace {

pid_t launch(const std::string& dataDir) {
    const std::string exe = testing_support::builtExecutable("platform/desktop/wedding-salon");
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(exe.c_str(), exe.c_str(), "--headless", "--script", "-", "--data", dataDir.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

int runToEnd(const std::string& dataDir) {
    int status = 0;
    waitpid(launch(dataDir), &status, 0);
    return status;
}

}  // namespace

// A child swiping the app away during its very first second must not leave items locked for good.
TEST(FirstLaunchKillTest, AnInterruptedFirstLaunchIsCompletedByTheNext) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> delayUs(0, 40000);
    for (int round = 0; round < 12; ++round) {
        TempDir dir;
        const pid_t pid = launch(dir.path());
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        ASSERT_EQ(runToEnd(dir.path()), 0) << "round " << round;
        engine::UserDefault::setDataFolder(dir.path());
        auto* store = engine::UserDefault::getInstance();
        EXPECT_TRUE(store->getBoolForKey("isGameLaunchFirstTime")) << "round " << round;
        for (int category = 1; category <= 21; ++category) {
            for (int item = 1; item <= 21; ++item) {
                const std::string key = "Makeup_Ad_" + std::to_string(category) + "_" + std::to_string(item);
                ASSERT_TRUE(store->hasKey(key)) << key << " round " << round;
                ASSERT_TRUE(store->hasKey("Boy_Dressup_Ad_" + std::to_string(category) + "_" + std::to_string(item)));
            }
        }
        EXPECT_TRUE(store->hasKey("Level_Open_18"));
        engine::UserDefault::destroyInstance();
    }
}
