// The launcher's theme, composed like the game's tracks.
#pragma once
#include "tools/content/synth.h"

namespace content {

Samples LauncherTheme();

}  // namespace content
