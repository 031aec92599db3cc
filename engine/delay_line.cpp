// The delay line's allocation and the copy of a window out of the ring.
#include "engine/delay_line.h"

#include <algorithm>
#include <limits>
#include <new>

namespace sparvelune {

DelayLine DelayLine::Zeroed(int32_t history, int32_t frameRoom) {
  const int64_t length = int64_t{history} + frameRoom;
  if (length > std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
  DelayLine line;
  line.ring = SampleBuffer::Zeroed(static_cast<int32_t>(length));
  line.historyLength = history;
  line.room = frameRoom;
  return line;
}

void DelayLine::Release() noexcept {
  ring.Release();
  historyLength = 0;
  room = 0;
  fill = 0;
  first = 0;
}

void DelayLine::Clear() noexcept {
  std::fill(ring.data(), ring.data() + ring.size(), 0.0);
  fill = 0;
  first = 0;
}

// The window may wrap around the end of the ring.
void DelayLine::CopyOut(int32_t entry, int32_t length, double* to) const noexcept {
  const double* storage = ring.data();
  const int32_t from = Index(entry);
  const int32_t untilEnd = std::min(length, ring.size() - from);
  std::copy(storage + from, storage + from + untilEnd, to);
  std::copy(storage, storage + (length - untilEnd), to + untilEnd);
}

}  // namespace sparvelune
