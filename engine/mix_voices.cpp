// MixVoices: a block of samples of every sounding grain into the left and right sums.
#include <algorithm>
#include <cstring>

#include "engine/plug_in.h"

namespace sparvelune {

namespace {

// One sounding voice's part of a block: its next samples and the factor each side takes them
// with (1 for the side the grain is panned towards; 1 × x is x, so that side adds x itself).
struct VoiceMix {
  const double* x;
  double toLeft;
  double toRight;
  int32_t playing;  // samples it plays in the block
};

// Two doubles (an SSE2 register on x86).
typedef double Pair __attribute__((vector_size(16)));

inline Pair LoadPair(const double* p) noexcept {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void StorePair(double* p, Pair v) noexcept { std::memcpy(p, &v, sizeof v); }

// Samples from .. to - 1 of count voices that all play there, added to the sums in slot order:
// each sum of a sample takes the voices one after the other, as when they are mixed one voice
// at a time, but is loaded and stored once. The first group of the block starts from zero.
void MixRun(const VoiceMix* voices, int32_t count, bool first, double* left, double* right,
            int32_t from, int32_t to) noexcept {
  int32_t i = from;
  for (; i + 2 <= to; i += 2) {
    Pair l = first ? Pair{0.0, 0.0} : LoadPair(left + i);
    Pair r = first ? Pair{0.0, 0.0} : LoadPair(right + i);
    for (int32_t v = 0; v < count; ++v) {
      const Pair x = LoadPair(voices[v].x + i);
      l += voices[v].toLeft * x;
      r += voices[v].toRight * x;
    }
    StorePair(left + i, l);
    StorePair(right + i, r);
  }
  for (; i < to; ++i) {
    double l = first ? 0.0 : left[i];
    double r = first ? 0.0 : right[i];
    for (int32_t v = 0; v < count; ++v) {
      l += voices[v].toLeft * voices[v].x[i];
      r += voices[v].toRight * voices[v].x[i];
    }
    left[i] = l;
    right[i] = r;
  }
}

// A group of voices in slot order over samples 0 .. blockLength - 1, in runs over which the
// same voices play; the first group also zeroes the samples no voice of it reaches.
void MixGroup(VoiceMix* voices, int32_t count, bool first, double* left, double* right,
              int32_t blockLength) noexcept {
  for (int32_t done = 0; done < blockLength;) {
    int32_t playing = 0;
    int32_t end = blockLength;
    for (int32_t v = 0; v < count; ++v) {
      if (voices[v].playing <= done) continue;
      end = std::min(end, voices[v].playing);
      voices[playing++] = voices[v];
    }
    count = playing;
    if (count == 0) {
      if (first) {
        std::fill(left + done, left + blockLength, 0.0);
        std::fill(right + done, right + blockLength, 0.0);
      }
      return;
    }
    MixRun(voices, count, first, left, right, done, end);
    done = end;
  }
}

// Voices mixed together in one pass over the block.
constexpr int32_t kGroup = 8;

}  // namespace

// Linear pan law: the side the grain is panned towards keeps the full level, the other side
// is scaled by 1 - |pan|. The voices are added in slot order, sample by sample, so every sum
// is rounded as when the voices are mixed one sample at a time. A grain's hops are rendered
// before playback reaches them. A slot frees itself after its last sample, so a spawn on the
// next sample can take it; its buffer stays as it is until then.
void PlugIn::MixVoices(double* left, double* right, int32_t count) noexcept {
  VoiceMix group[kGroup];
  int32_t grouped = 0;
  bool first = true;
  for (GrainSlot& slot : grainSlots) {
    if (!slot.IsSounding()) continue;
    const int32_t playing = std::min(count, slot.length - slot.position);
    renderer.RenderThrough(slot, slot.position + playing);
    const double p = slot.pan;
    group[grouped++] = {slot.buffer.data() + slot.position, p > 0.0 ? 1.0 - p : 1.0,
                        p > 0.0 ? 1.0 : 1.0 + p, playing};
    slot.position += playing;
    if (slot.position == slot.length) slot.length = -1;
    if (grouped == kGroup) {
      MixGroup(group, grouped, first, left, right, count);
      first = false;
      grouped = 0;
    }
  }
  if (first || grouped > 0) MixGroup(group, grouped, first, left, right, count);
}

}  // namespace sparvelune
