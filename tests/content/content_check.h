// Helpers of the content check: the runtime folder as the working directory, files read
// through the system's read stream, and the texture names a 3DS file's materials carry.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/temp_dir.h"

namespace content_check {

// The folder the build writes the game's content into.
const char* RunFolder();

// The whole file through lstream; nullopt when the stream is not good. `fromArchive`
// receives whether an archive member served it.
std::optional<std::string> ReadThroughStream(const std::string& path, bool* fromArchive = nullptr);

// Texture file names of the materials of a 3DS file, read from its chunks.
std::vector<std::string> MaterialTextures(const std::string& bytes);

// Every member name of an archive, through the read stream's listing.
std::vector<std::string> ArchiveMembers(const std::string& archive);

}  // namespace content_check
