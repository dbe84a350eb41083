// The archive state all streams of the process share, and the operations on it: finding an
// archive's header, reading its directory, looking a member up. At most one archive file is
// open at a time. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/archive_entry.h"
#include "support/byte_scrambler.h"
#include "support/ice_cipher.h"
#include "support/node_list.h"

namespace platform {
class RegularFile;
}

extern platform::RegularFile* archive_stream;        // the open archive file, or null
extern std::string archive_name;                     // its name as the path gave it
extern uint32_t archive_size;                        // its length
extern std::vector<ArchiveEntry> archive_directory;  // its entries in chain order: the newest is last
extern ByteScrambler* archive_scrambler;             // rebuilt after every lstream::Close
extern IceCipher archive_cipher;                     // Thin-ICE, keyed at every archive open
extern NodeList archive_listing;                     // ArchiveListItem rows of the last listing

// Opens the file on its own and answers the offset of the first directory entry, or 0 when
// the file does not open (or is no regular file: a pipe is not waited on), has no NUL, or its
// header is short or carries the wrong magic.
uint32_t FindArchiveHeader(const char* archiveFileName);

// Reads the entry chain of the open archive from firstEntryOffset into archive_directory and
// sets archive_size. False without an open archive, its name or the scrambler.
bool ReadArchiveDirectory(uint32_t firstEntryOffset);

// The newest entry of that name (compared without case), or null. Names of 1 to 259
// characters only.
const ArchiveEntry* FindArchiveEntry(const char* memberName);

// Creates archive_scrambler when there is none; false when it has no table.
bool EnsureArchiveScrambler();
