// DelayLine: the input's recent past, kept as a ring so that moving the history forward by a
// frame is a change of where the ring starts rather than a copy of every sample.
//
// Entries are counted in line order: 0 .. history - 1 hold the past samples, oldest first;
// history .. history + n - 1 hold the current frame of n samples (at most frameRoom). Sample i
// of the current frame is entry history + i, and a sample d samples older is entry
// history + i - d. Only Zeroed allocates; everything else may run on the audio thread.
#pragma once

#include <cstdint>

#include "dsp/owned_array.h"

namespace sparvelune {

class DelayLine {
 public:
  DelayLine() = default;

  // history past samples and room for frames of up to frameRoom samples, all zero;
  // throws std::bad_alloc.
  static DelayLine Zeroed(int32_t history, int32_t frameRoom);
  void Release() noexcept;
  // Every sample zero again, as Zeroed leaves them, without allocating.
  void Clear() noexcept;

  int32_t history() const noexcept { return historyLength; }
  int32_t frameRoom() const noexcept { return room; }
  int32_t frameFill() const noexcept { return fill; }  // samples of the last frame written
  int32_t start() const noexcept { return first; }     // where entry 0 sits in the storage
  int32_t size() const noexcept { return ring.size(); }
  const SampleBuffer& storage() const noexcept { return ring; }

  // Position in the storage of entry 0 .. size - 1.
  int32_t Index(int32_t entry) const noexcept {
    const int64_t index = int64_t{first} + entry;
    return static_cast<int32_t>(index < ring.size() ? index : index - ring.size());
  }
  double& operator[](int32_t entry) noexcept { return ring[Index(entry)]; }

  // Moves the history forward by the samples written behind it last time, so that it always
  // ends with the sample just before the new ones, also when frame lengths vary, and makes
  // room for a frame of count samples (at most frameRoom). write(to, from, samples) then
  // fills the frame's storage: samples [from, from + samples) of the frame go to to[0 ..
  // samples - 1], in at most two calls because the frame may wrap around the ring's end.
  template <typename Write>
  void WriteFrame(int32_t count, const Write& write) noexcept {
    first = Index(fill);
    fill = count;
    ForEachRun(historyLength, count, write);
  }

  // The storage of entries entry .. entry + count - 1 (count at most size) as runs that do
  // not wrap: visit(to, from, samples) for entries entry + from .. entry + from + samples - 1
  // at to[0 .. samples - 1], in at most two calls.
  template <typename Visit>
  void ForEachRun(int32_t entry, int32_t count, const Visit& visit) noexcept {
    double* storage = ring.data();
    const int32_t at = Index(entry);
    const int32_t untilEnd = count < ring.size() - at ? count : ring.size() - at;
    visit(storage + at, 0, untilEnd);
    visit(storage, untilEnd, count - untilEnd);
  }

  // Entries entry .. entry + length - 1 in line order into to[0 .. length - 1].
  void CopyOut(int32_t entry, int32_t length, double* to) const noexcept;

 private:
  SampleBuffer ring;
  int32_t historyLength = 0;
  int32_t room = 0;
  int32_t fill = 0;
  int32_t first = 0;
};

}  // namespace sparvelune
