#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

struct ProgramResult {
    int exitCode = -1;  // -1 when it did not exit normally, -2 when it was killed at its limit
    std::string out;
    std::string err;
    long peakKiB = 0;  // the most memory it held at once (its resident set's high water)
};

// Runs a program with an argument vector (no shell) in `workingDir`, with extra
// environment entries "NAME=value", and collects its output.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir, const std::vector<std::string>& env = {});
// RunProgram that kills the program once it has run for `limit` (exit code -2 then), for a
// run that a fault could hold for ever.
ProgramResult RunProgramFor(std::chrono::milliseconds limit, const std::string& program,
                            const std::vector<std::string>& args, const std::string& workingDir,
                            const std::vector<std::string>& env = {});

// Starts a program as RunProgram does, its standard output and error going to the two
// files, and returns its process id (-1 when it could not start); safe to call from any
// thread of a process that has many.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir,
                   const std::vector<std::string>& env, const std::string& outPath, const std::string& errPath);
