// Seek directions of the read stream, numbered as the runtime's file streams number them;
// any other value counts from the start.
#pragma once
#include <cstdint>

enum LStreamSeek : int32_t { LSTREAM_SEEK_SET = 0, LSTREAM_SEEK_CUR = 1, LSTREAM_SEEK_END = 2 };
