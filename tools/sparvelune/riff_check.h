// A walk over the chunks of a WAV file (RIFF or RF64) before libsndfile reads it, for two
// damages libsndfile does not handle:
// - a LIST chunk with a part whose size is 2^31 or more: libsndfile's reader of LIST parts
//   takes such a size as a step backwards and, for some of them, reads the same part again
//   and again forever, inside sf_open, without a single read of the file that a budget on
//   reads could count. No true part of a LIST is that large (a WAV file holds less than
//   4 GiB, and its LIST parts are text and labels), so the file is refused before libsndfile
//   sees it;
// - a file that ends inside the size field of its data chunk: libsndfile opens it with no
//   audio and no sign of the cut, so the walk reports it.
// The walk follows the chunks as libsndfile does (every chunk at the top level, each LIST's
// parts, where the markers "INFO" and "adtl" carry no size) and reads only their headers.
#pragma once

#include <cstdint>
#include <functional>

namespace sparvelune::tools {

// Reads up to count bytes at offset into to; returns how many it read (0 past the end).
using ByteReader = std::function<int64_t(int64_t offset, unsigned char* to, int64_t count)>;

struct RiffFindings {
  bool endlessList = false;    // a LIST part with a size of 2^31 or more
  int64_t listOffset = -1;     // where that LIST chunk begins, in bytes
  bool cutInDataSize = false;  // the file ends inside the data chunk's size field
};

// size: the bytes the file holds (for a pipe, the bytes seen of its start; cutInDataSize
// then means only that the data chunk's size lies beyond them). Anything that is not a
// RIFF or RF64 WAVE file gives no findings.
RiffFindings WalkRiffChunks(const ByteReader& read, int64_t size);

}  // namespace sparvelune::tools
