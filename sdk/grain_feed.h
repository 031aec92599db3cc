// GrainFeed: what an effect instance tells a viewer (an editor, a test) about its grains and
// its delay line while it plays, through two preallocated single-producer single-consumer
// rings that the viewer owns.
//
// The producer is the instance: it pushes a GrainEvent when a grain starts and when it ends,
// and a DelayPeak for every samplesPerPeak samples it processes. The consumer is the viewer,
// on any one thread of its own: it pops what arrived. Pushing never blocks, never allocates
// and never throws; when a ring is full the record is dropped and counted in dropped(), so a
// slow viewer loses records but never holds up the audio thread.
//
// Ownership and lifetime: the viewer constructs the feed (this allocates both rings), attaches
// it to an instance through the in-process interface (sdk/extension.h) and detaches it before
// destroying it. Attaching and detaching are calls into the instance like SetParameter: never
// while Process runs. Between the two the instance only pushes; the viewer only pops.
//
// Time: every record carries a sample index, counted from 0 at the instance's Start over the
// samples of every Process call since (a frame of n samples advances it by n).
//
// The C++ standard library only, like the rest of the host interface.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace sparvelune {

// A bounded ring of Records for one producer thread and one consumer thread. Capacity is
// rounded up to a power of two. Positions are 32-bit counters that wrap, so that the atomics
// are lock-free on 32-bit targets too.
template <typename Record>
class SpscRing {
 public:
  // Allocates capacity records (at least 2); throws std::bad_alloc.
  explicit SpscRing(size_t capacity) : mask(RoundUp(capacity) - 1), slots(new Record[mask + 1]) {}
  SpscRing(const SpscRing&) = delete;
  SpscRing& operator=(const SpscRing&) = delete;

  // Producer: appends record, or drops it and counts the drop when the ring is full.
  bool Push(const Record& record) noexcept {
    const uint32_t end = write.load(std::memory_order_relaxed);
    if (end - read.load(std::memory_order_acquire) > mask) {
      drops.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    slots[end & mask] = record;
    write.store(end + 1, std::memory_order_release);
    return true;
  }

  // Consumer: takes the oldest record into record; false when the ring is empty.
  bool Pop(Record& record) noexcept {
    const uint32_t begin = read.load(std::memory_order_relaxed);
    if (begin == write.load(std::memory_order_acquire)) return false;
    record = slots[begin & mask];
    read.store(begin + 1, std::memory_order_release);
    return true;
  }

  size_t capacity() const noexcept { return size_t(mask) + 1; }
  // Records dropped because the ring was full, since construction.
  uint32_t dropped() const noexcept { return drops.load(std::memory_order_relaxed); }

 private:
  static uint32_t RoundUp(size_t capacity) {
    uint32_t size = 2;
    while (size < capacity && size < (1u << 30)) size <<= 1;
    return size;
  }

  const uint32_t mask;
  const std::unique_ptr<Record[]> slots;
  std::atomic<uint32_t> write{0};  // written by the producer only
  std::atomic<uint32_t> read{0};   // written by the consumer only
  std::atomic<uint32_t> drops{0};  // written by the producer only
};

enum class GrainEventKind : uint8_t {
  Start,    // a grain began in slot: its first sample plays on sample
  End,      // the grain in slot played its last sample on sample; the slot is free
  Cleared,  // every slot was freed at once (Start, a new rate, new grain buffers or slots),
            // before sample; no End follows for the grains that were sounding
};

// One grain event. An End repeats the values of its grain's Start.
struct GrainEvent {
  GrainEventKind kind = GrainEventKind::Start;
  int32_t slot = -1;   // the voice slot, 0 .. maximum grains - 1; -1 for Cleared
  int64_t sample = 0;  // see GrainEventKind
  // Read position in the delay line: the grain's first sample was copied from delay samples
  // before the sample it started on; it covers that sample and the duration - 1 after it.
  int32_t delay = 0;
  int32_t duration = 0;     // samples
  int32_t attack = 0;       // samples of the envelope's rise from 0
  int32_t release = 0;      // samples of its fall; sustain = duration - attack - release
  double pitchRatio = 1.0;  // frequency ratio of the transposition
  double gain = 0.0;        // linear, the envelope's level over the sustain
  double pan = 0.0;         // -1 left .. +1 right
};

// The lowest and highest delay-line value of the samplesPerPeak samples that end with sample
// sample - 1: the values those samples' delay-line entries hold after the frame (the input
// with the feedback mixed in; while frozen, the frozen entries as feedback leaves them).
struct DelayPeak {
  int64_t sample = 0;  // one past the last sample it covers
  float low = 0.0f;
  float high = 0.0f;
};

class GrainFeed {
 public:
  // Allocates the rings; throws std::bad_alloc. samplesPerPeak is at least 1.
  explicit GrainFeed(size_t eventCapacity = 1024, size_t peakCapacity = 4096,
                     int32_t samplesPerPeak = 256)
      : events(eventCapacity),
        peaks(peakCapacity),
        peakSpan(samplesPerPeak > 0 ? samplesPerPeak : 1) {}

  int32_t samplesPerPeak() const noexcept { return peakSpan; }

  SpscRing<GrainEvent> events;
  SpscRing<DelayPeak> peaks;

 private:
  const int32_t peakSpan;
};

}  // namespace sparvelune
