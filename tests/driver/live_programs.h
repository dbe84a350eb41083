// GL programs and shaders alive in the current context (the plug-in's), by name: one more of
// either is a program the plug-in made.
#pragma once

// -1 when the GL's entry points are not found.
int LiveProgramsAndShaders();
