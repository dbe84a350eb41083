// Writes the made files into the runtime folder: archive members packed into their ".dat"
// archive with the project's archive writer, every other file beside the game. A file whose
// bytes did not change is left alone, so a rebuild touches only what changed.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace content {

// `files` maps manifest paths to bytes. Answers the errors met (empty on success).
std::vector<std::string> WriteRunFolder(const std::string& folder, const std::map<std::string, std::string>& files,
                                        unsigned threads);

}  // namespace content
