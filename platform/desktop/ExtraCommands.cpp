/*
 * Adds the host and shot command groups to a script runner.
 */
#include "ScriptRunner.h"

namespace desktop {

void registerExtraCommands(ScriptRunner& runner, Session& session) {
    registerHostCommands(runner, session);
    registerShotCommands(runner, session);
}

}  // namespace desktop
