// Doubles to the bytes of clipped integer PCM, a block at a time.
#include "tools/sparvelune/pcm_bytes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sparvelune::tools {
namespace {

constexpr double kScale = 2147483648.0;  // 2^31
constexpr double kHighest = 2147483647.0;

int32_t ClippedPcmInteger(double sample) {
  const double scaled = sample * kScale;
  if (scaled >= kHighest) return INT32_MAX;
  if (scaled <= -kScale) return INT32_MIN;
  if (std::isnan(scaled)) return INT32_MIN;
  return static_cast<int32_t>(std::lrint(scaled));
}

// The top kBytes bytes of each integer, the most significant first when kBig.
template <int kBytes, bool kBig>
void Pack(const int32_t* integers, size_t count, unsigned char* to) {
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // A word with the kept bytes first in memory, stored whole: a 24-bit sample's fourth byte
    // is overwritten by the next sample, so the last one goes byte by byte below.
    constexpr size_t kStored = kBytes == 3 ? 4 : kBytes;
    for (; i + 1 < count; ++i) {
      auto word = static_cast<uint32_t>(integers[i]);
      word = kBig ? __builtin_bswap32(word) : word >> (8 * (4 - kBytes));
      std::memcpy(to + static_cast<size_t>(kBytes) * i, &word, kStored);
    }
  }
  for (; i < count; ++i) {
    const auto word = static_cast<uint32_t>(integers[i]);
    unsigned char* sample = to + static_cast<size_t>(kBytes) * i;
    for (int b = 0; b < kBytes; ++b) {
      const int shift = kBig ? 24 - 8 * b : 8 * (4 - kBytes + b);
      sample[b] = static_cast<unsigned char>(word >> shift);
    }
  }
}

}  // namespace

std::optional<PcmLayout> PcmLayoutOf(SNDFILE* file, int format) {
  const int major = format & SF_FORMAT_TYPEMASK;
  const int subtype = format & SF_FORMAT_SUBMASK;
  const bool plain = major == SF_FORMAT_WAV || major == SF_FORMAT_AIFF || major == SF_FORMAT_CAF ||
                     major == SF_FORMAT_W64 || major == SF_FORMAT_RF64 || major == SF_FORMAT_AU;
  PcmLayout layout;
  layout.bytes = subtype == SF_FORMAT_PCM_16   ? 2
                 : subtype == SF_FORMAT_PCM_24 ? 3
                 : subtype == SF_FORMAT_PCM_32 ? 4
                                               : 0;
  if (!plain || layout.bytes == 0) return std::nullopt;
  // The file's order is the processor's unless libsndfile swaps the bytes of raw data.
  const bool swapped = sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
  layout.bigEndian = (std::endian::native == std::endian::big) != swapped;
  return layout;
}

void ClippedPcmIntegers(const double* from, int32_t* to, size_t count) {
  size_t i = 0;
#if defined(__SSE2__)
  // Two at a time: held within the limits (both integers, so the rounding keeps them; the
  // maximum turns NaN into the lower one), then rounded in the current mode, as lrint rounds.
  const __m128d scale = _mm_set1_pd(kScale);
  const __m128d lowest = _mm_set1_pd(-kScale);
  const __m128d highest = _mm_set1_pd(kHighest);
  for (; i + 2 <= count; i += 2) {
    __m128d scaled = _mm_mul_pd(_mm_loadu_pd(from + i), scale);
    scaled = _mm_min_pd(_mm_max_pd(scaled, lowest), highest);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_cvtpd_epi32(scaled));
  }
#endif
  for (; i < count; ++i) to[i] = ClippedPcmInteger(from[i]);
}

void PcmBytes(const double* from, size_t count, const PcmLayout& layout, unsigned char* to) {
  constexpr size_t kChunk = 512;  // integers held on the stack between the two steps
  int32_t integers[kChunk];
  for (size_t done = 0; done < count;) {
    const size_t n = std::min(kChunk, count - done);
    ClippedPcmIntegers(from + done, integers, n);
    unsigned char* out = to + static_cast<size_t>(layout.bytes) * done;
    switch (layout.bytes * 2 + (layout.bigEndian ? 1 : 0)) {
      case 4:
        Pack<2, false>(integers, n, out);
        break;
      case 5:
        Pack<2, true>(integers, n, out);
        break;
      case 6:
        Pack<3, false>(integers, n, out);
        break;
      case 7:
        Pack<3, true>(integers, n, out);
        break;
      case 8:
        Pack<4, false>(integers, n, out);
        break;
      default:
        Pack<4, true>(integers, n, out);
        break;
    }
    done += n;
  }
}

}  // namespace sparvelune::tools
