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

// Calls work.template operator()<kBytes, kBig>() for the layout's width (2, 3 or 4 bytes) and
// byte order.
template <class Work>
void WithLayout(const PcmLayout& layout, Work&& work) {
  switch (layout.bytes * 2 + (layout.bigEndian ? 1 : 0)) {
    case 4:
      return work.template operator()<2, false>();
    case 5:
      return work.template operator()<2, true>();
    case 6:
      return work.template operator()<3, false>();
    case 7:
      return work.template operator()<3, true>();
    case 8:
      return work.template operator()<4, false>();
    default:
      return work.template operator()<4, true>();
  }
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

#if defined(__SSE2__)
namespace {

// Two samples' integers in the low half: held within the limits (both integers, so the
// rounding keeps them; the maximum turns NaN into the lower one), then rounded in the current
// mode, as lrint rounds.
__m128i TwoIntegers(const double* from) {
  const __m128d scaled = _mm_mul_pd(_mm_loadu_pd(from), _mm_set1_pd(kScale));
  const __m128d held = _mm_min_pd(_mm_max_pd(scaled, _mm_set1_pd(-kScale)), _mm_set1_pd(kHighest));
  return _mm_cvtpd_epi32(held);
}

__m128i FourIntegers(const double* from) {
  return _mm_unpacklo_epi64(TwoIntegers(from), TwoIntegers(from + 2));
}

void Store8(unsigned char* to, __m128i low) {
  _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(to)), low);
}

// Little-endian samples four at a time, straight from the doubles; returns how many were
// done. Of 24 bits, each 64-bit lane holds two samples' six bytes in file order; its eight-byte
// store runs two bytes into the next samples, which are written after, so the last four samples
// are left for the caller.
size_t LittleEndianBytes(const double* from, size_t count, int bytes, unsigned char* to) {
  size_t i = 0;
  if (bytes == 2) {
    for (; i + 4 <= count; i += 4) {
      const __m128i top = _mm_srai_epi32(FourIntegers(from + i), 16);  // within 16 bits
      Store8(to + 2 * i, _mm_packs_epi32(top, top));
    }
  } else if (bytes == 3) {
    const __m128i first = _mm_set1_epi64x(0xFFFFFF);
    const __m128i second = _mm_set1_epi64x(0xFFFFFF000000);
    for (; i + 4 < count; i += 4) {
      const __m128i words = _mm_srli_epi32(FourIntegers(from + i), 8);
      const __m128i pairs = _mm_or_si128(_mm_and_si128(words, first),
                                         _mm_and_si128(_mm_srli_epi64(words, 8), second));
      Store8(to + 3 * i, pairs);
      Store8(to + 3 * i + 6, _mm_unpackhi_epi64(pairs, pairs));
    }
  } else {
    for (; i + 4 <= count; i += 4) {
      _mm_storeu_si128(static_cast<__m128i*>(static_cast<void*>(to + 4 * i)),
                       FourIntegers(from + i));
    }
  }
  return i;
}

}  // namespace
#endif

void ClippedPcmIntegers(const double* from, int32_t* to, size_t count) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 2 <= count; i += 2) {
    _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(to + i)), TwoIntegers(from + i));
  }
#endif
  for (; i < count; ++i) to[i] = ClippedPcmInteger(from[i]);
}

void PcmBytes(const double* from, size_t count, const PcmLayout& layout, unsigned char* to) {
  size_t done = 0;
#if defined(__SSE2__)
  if (!layout.bigEndian && std::endian::native == std::endian::little) {
    done = LittleEndianBytes(from, count, layout.bytes, to);
  }
#endif
  constexpr size_t kChunk = 512;  // integers held on the stack between the two steps
  int32_t integers[kChunk];
  while (done < count) {
    const size_t n = std::min(kChunk, count - done);
    ClippedPcmIntegers(from + done, integers, n);
    unsigned char* out = to + static_cast<size_t>(layout.bytes) * done;
    WithLayout(layout, [&]<int kBytes, bool kBig>() { Pack<kBytes, kBig>(integers, n, out); });
    done += n;
  }
}

namespace {

template <int kBytes, bool kBig>
void Unpack(const unsigned char* from, size_t count, double* to) {
  constexpr double kUnit = 1.0 / static_cast<double>(uint32_t{1} << (8 * kBytes - 1));
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* sample = from + static_cast<size_t>(kBytes) * i;
    uint32_t word = 0;  // the sample's bytes at the top, most significant first
    for (int b = 0; b < kBytes; ++b) {
      const int shift = kBig ? 24 - 8 * b : 8 * (4 - kBytes + b);
      word |= static_cast<uint32_t>(sample[b]) << shift;
    }
    // Shifted down with its sign, the integer itself.
    const int32_t value = static_cast<int32_t>(word) >> (8 * (4 - kBytes));
    to[i] = static_cast<double>(value) * kUnit;
  }
}

}  // namespace

void PcmDoubles(const unsigned char* from, size_t count, const PcmLayout& layout, double* to) {
  WithLayout(layout, [&]<int kBytes, bool kBig>() { Unpack<kBytes, kBig>(from, count, to); });
}

}  // namespace sparvelune::tools
