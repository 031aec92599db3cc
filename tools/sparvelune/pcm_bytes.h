// The bytes of integer PCM as libsndfile writes them from doubles with clipping on, made a
// block at a time, and the doubles it reads from them. libsndfile turns each double into one
// 32-bit integer whatever the width (times 2^31, rounded to nearest, held at the two limits),
// keeps its top bytes in the file's byte order, and does so a sample at a time with a call to
// the C library's rounding. Made here and handed over with sf_write_raw, which keeps the
// file's length and header as the sample writes do, they cost a few times less.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sparvelune::tools {

struct PcmLayout {
  int bytes = 0;  // per sample: 2, 3 or 4
  bool bigEndian = false;
};

// The layout of file's samples when format is plain integer PCM of 16, 24 or 32 bits (in WAV,
// AIFF, CAF, W64, RF64 or AU), read or written; nothing for every other type, which libsndfile
// converts itself.
std::optional<PcmLayout> PcmLayoutOf(SNDFILE* file, int format);

// The 32-bit integers: the sample times 2^31, rounded to nearest (ties to even), at least
// -2^31 and at most 2^31 - 1; NaN gives -2^31.
void ClippedPcmIntegers(const double* from, int32_t* to, size_t count);

// count samples as layout.bytes * count bytes of the file's data.
void PcmBytes(const double* from, size_t count, const PcmLayout& layout, unsigned char* to);

// The other way, as libsndfile reads such files: count samples of layout.bytes bytes each, as
// the integer over 2^(8 * bytes - 1). Exact: an integer times a power of two.
void PcmDoubles(const unsigned char* from, size_t count, const PcmLayout& layout, double* to);

}  // namespace sparvelune::tools
