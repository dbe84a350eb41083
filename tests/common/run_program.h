#pragma once
#include <string>
#include <vector>

struct ProgramResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs a program with an argument vector (no shell) in `workingDir`, with extra
// environment entries "NAME=value", and collects its output.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir, const std::vector<std::string>& env = {});
