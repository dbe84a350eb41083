// Failures of the system's OpenGL, put in front of the plug-in: the driver tests' program
// defines the few GL entry points below and exports them (gl_failures.list), so the plug-in,
// which calls OpenGL directly, reaches them first. Each passes the call on to the system's
// library unless a failure is asked for.
#pragma once

namespace glfailures {

// glGenBuffers gives no names (0).
void FailBufferNames(bool on);
// glBufferData of a GL_STATIC_DRAW store keeps nothing and leaves GL_OUT_OF_MEMORY for the
// next glGetError.
void FailStaticBufferMemory(bool on);
// Whether the program's entry points are the ones the plug-in calls (one call of each kind
// seen since the last ask).
bool Reached();
// The calls of glGenBuffers, and of glBufferData for a GL_STATIC_DRAW store, the program has
// seen so far (failed ones among them).
int BufferNamesAsked();
int StaticStoresAsked();
// The bytes of the GL_STATIC_DRAW stores of array buffers held now: stored and neither
// deleted nor stored again otherwise.
long long StaticBytesHeld();

}  // namespace glfailures
