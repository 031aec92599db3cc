/*
 * Takes the editor's open state from one atom sequence and moves grain records from the feed's
 * rings into another. Both functions work directly in the host's port buffers and keep no state
 * between calls. The output is first made a valid empty sequence, and an event is added only once
 * records have been popped and counted.
 */
#include "adapters/lv2/feed_ports.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>

#include <cstring>

#include "adapters/lv2/feed_atoms.h"

namespace sparvelune::lv2 {

bool ReadEditorMessages(const void* controlPort, const FeedUrids& urids, bool* open) noexcept {
  const auto* sequence = static_cast<const LV2_Atom_Sequence*>(controlPort);
  if (sequence == nullptr || !urids.usable() || sequence->atom.type != urids.sequence) {
    return false;
  }
  bool came = false;
  LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
    // Other events, such as the host's transport, share this port and are passed over.
    if (event->body.type != urids.editorOpen || event->body.size < sizeof(int32_t)) continue;
    int32_t state = 0;
    std::memcpy(&state, LV2_ATOM_BODY_CONST(&event->body), sizeof state);
    *open = state != 0;
    // With several messages the last one wins; with none, *open keeps its value.
    came = true;
  }
  return came;
}

void WriteFeed(void* notifyPort, const FeedUrids& urids, GrainFeed* feed,
               double sampleRate) noexcept {
  auto* sequence = static_cast<LV2_Atom_Sequence*>(notifyPort);
  if (sequence == nullptr || !urids.usable()) return;
  // The host gives the buffer's capacity in the atom's size; the atom's own header counts in
  // it, as the forge counts it.
  const uint32_t capacity = sequence->atom.size;
  // The capacity had to be read first, because these lines overwrite it.
  sequence->atom.type = urids.sequence;
  sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
  sequence->body.unit = 0;
  sequence->body.pad = 0;
  if (feed == nullptr) return;
  // The records are whole multiples of 8 bytes, so the event needs no padding.
  static_assert(sizeof(FeedHeader) % 8 == 0 && sizeof(GrainEvent) % 8 == 0 &&
                sizeof(DelayPeak) % 8 == 0);
  // This is 8 + 8 + 16 + 24 = 56 bytes: a 65536-byte buffer leaves 65480 for records, and events
  // stop before less than 16384 is left.
  const uint32_t overhead = sizeof(LV2_Atom) + sizeof(LV2_Atom_Sequence_Body) +
                            sizeof(LV2_Atom_Event) + sizeof(FeedHeader);
  if (capacity < overhead + sizeof(GrainEvent)) return;
  uint32_t room = capacity - overhead;

  auto* event = reinterpret_cast<LV2_Atom_Event*>(sequence + 1);
  auto* body = reinterpret_cast<uint8_t*>(event + 1);
  uint8_t* next = body + sizeof(FeedHeader);
  FeedHeader header;
  header.sampleRate = sampleRate;
  header.samplesPerPeak = feed->samplesPerPeak();
  GrainEvent grain;
  // Events first, but never all of the room: the peaks keep at least a quarter.
  while (room >= sizeof grain + capacity / 4 && feed->events.Pop(grain)) {
    std::memcpy(next, &grain, sizeof grain);
    next += sizeof grain;
    room -= sizeof grain;
    ++header.eventCount;
  }
  DelayPeak peak;
  // Room is tested before Pop, as a popped record with no place would be lost.
  while (room >= sizeof peak && feed->peaks.Pop(peak)) {
    std::memcpy(next, &peak, sizeof peak);
    next += sizeof peak;
    room -= sizeof peak;
    ++header.peakCount;
  }
  if (header.eventCount == 0 && header.peakCount == 0) return;
  // Written last, since the counts are known only now.
  std::memcpy(body, &header, sizeof header);
  event->time.frames = 0;
  event->body.type = urids.feed;
  event->body.size = static_cast<uint32_t>(next - body);
  sequence->atom.size +=
      static_cast<uint32_t>(sizeof(LV2_Atom_Event) + lv2_atom_pad_size(event->body.size));
}

}  // namespace sparvelune::lv2
