// Starting other programs and opening documents, always with an argument vector and never
// through a shell, so no character of a file name or parameter can change what runs.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits one parameter string into arguments: blanks separate them, double quotes group
// blanks into an argument ("" is an empty argument), \" is a quote; every other character,
// shell characters and backslashes included, is plain text. Nothing is expanded.
std::vector<std::string> SplitArguments(std::string_view parameters);

// Starts argv[0] (a path, searched in PATH only when it holds no '/') with the arguments
// argv[1..], in `folder` (empty: this process's working folder). Returns the child's id, or
// 0 when it cannot be started. Children are reaped by ReapChildren.
int32_t StartProgram(const std::vector<std::string>& argv, const std::string& folder);

// Reaps the children StartProgram started that have ended; returns how many still run.
int32_t ReapChildren();
// Waits up to timeoutMs for the child to end and reaps it; its exit code, or -1.
int32_t WaitForChild(int32_t child, uint32_t timeoutMs);

// The shell's "open": an executable file is started with the parameters split into
// arguments, in `folder`; anything else is handed to xdg-open as a document (no
// parameters, no folder). Relative names are taken from this process's working folder.
// True when something was started.
bool ShellOpen(const char* file, const char* parameters, const char* folder);

// Tests replace what StartProgram does (null puts the real one back); the stand-in gets
// the argument vector and folder and returns the child id it pretends to have made.
using ProgramStarter = int32_t (*)(const std::vector<std::string>& argv, const std::string& folder);
void SetProgramStarter(ProgramStarter starter);

}  // namespace platform
