#include "ScriptRunner.h"

namespace desktop {

// Commands of other parts of the host register here (ads, simulated host answers, screenshots).
void registerExtraCommands(ScriptRunner& /*runner*/, Session& /*session*/) {}

}  // namespace desktop
