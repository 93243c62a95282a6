#include "ScriptRunner.h"

namespace desktop {

void registerShotCommands(ScriptRunner& /*runner*/, Session& /*session*/) {}

}  // namespace desktop
