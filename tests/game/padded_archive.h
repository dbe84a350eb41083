// Archive members padded with zeros as a stray or hostile file would pad them: a compressed
// member that claims a gigabyte and costs the archive about a megabyte.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// `head` followed by `pad` zeros as one zlib stream, made a part at a time.
std::vector<uint8_t> PaddedZlibStream(const std::vector<uint8_t>& head, uint64_t pad);

// Appends to the archive (a path from the working folder) a compressed, enciphered entry for
// `member` holding its bytes as the archive serves them now and then `pad` zeros; being later
// in the chain, it is the one served. `lost`: the entry says it stores more than the archive
// holds, so that the member is missing instead. No archive is left open.
bool AppendPaddedMember(const std::string& archive, const std::string& member, uint64_t pad, bool lost = false);
