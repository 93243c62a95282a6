#include "ScriptRunner.h"

namespace desktop {

void registerHostCommands(ScriptRunner& /*runner*/, Session& /*session*/) {}

}  // namespace desktop
