#pragma once
#include <sys/types.h>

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

// Starts a program as RunProgram does, its standard output and error going to the two
// files, and returns its process id (-1 when it could not start); safe to call from any
// thread of a process that has many.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir,
                   const std::vector<std::string>& env, const std::string& outPath, const std::string& errPath);
