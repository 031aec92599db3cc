// The editor's atom ports on the plug-in's side: the control port's messages open and close
// the feed, and the notify port carries as many records as its buffer holds, the rest left for
// the next run, in a sequence any LV2 host can walk.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>

#include <cstring>
#include <vector>

#include "adapters/lv2/feed_atoms.h"
#include "adapters/lv2/feed_ports.h"

namespace sparvelune::lv2 {
namespace {

constexpr FeedUrids kUrids = {1, 2, 3};

// A sequence buffer of capacity bytes, aligned for atoms.
struct Port {
  explicit Port(uint32_t capacity) : words(capacity / 8 + 8) {
    sequence()->atom.size = capacity;
    sequence()->atom.type = 0;
  }
  LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*>(words.data()); }
  std::vector<uint64_t> words;
};

void AppendMessage(Port& port, int32_t open) {
  LV2_Atom_Sequence* sequence = port.sequence();
  // The next event starts after the atom's header and its padded body.
  uint8_t* end = reinterpret_cast<uint8_t*>(port.words.data()) + sizeof(LV2_Atom) +
                 lv2_atom_pad_size(sequence->atom.size);
  const LV2_Atom_Event event = {{0}, {sizeof(int32_t), kUrids.editorOpen}};
  std::memcpy(end, &event, sizeof event);
  std::memcpy(end + sizeof event, &open, sizeof open);
  sequence->atom.size += sizeof(LV2_Atom_Event) + lv2_atom_pad_size(sizeof(int32_t));
}

TEST(Lv2FeedPorts, TheLastEditorMessageOfARunCounts) {
  Port control(1024);
  LV2_Atom_Sequence* sequence = control.sequence();
  sequence->atom = {sizeof(LV2_Atom_Sequence_Body), kUrids.sequence};
  sequence->body = {0, 0};
  bool open = false;
  EXPECT_FALSE(ReadEditorMessages(sequence, kUrids, &open));
  AppendMessage(control, 1);
  AppendMessage(control, 0);
  AppendMessage(control, 1);
  EXPECT_TRUE(ReadEditorMessages(sequence, kUrids, &open));
  EXPECT_TRUE(open);
  EXPECT_FALSE(ReadEditorMessages(nullptr, kUrids, &open));
  EXPECT_FALSE(ReadEditorMessages(sequence, FeedUrids{}, &open));
}

TEST(Lv2FeedPorts, NotifyCarriesWhatFitsAndKeepsTheRest) {
  GrainFeed feed(64, 64, 256);
  for (int i = 0; i < 40; ++i) {
    GrainEvent event;
    event.slot = i;
    event.sample = i * 10;
    feed.events.Push(event);
    feed.peaks.Push({i * 256, -0.5f, 0.5f});
  }
  // Room for the header and some of the records only.
  const uint32_t capacity = 1024;
  size_t events = 0, peaks = 0;
  for (int run = 0; run < 20 && (events < 40 || peaks < 40); ++run) {
    Port notify(capacity);
    WriteFeed(notify.sequence(), kUrids, &feed, 48000.0);
    LV2_Atom_Sequence* sequence = notify.sequence();
    ASSERT_EQ(sequence->atom.type, kUrids.sequence);
    ASSERT_LE(sequence->atom.size + sizeof(LV2_Atom), capacity);
    int atoms = 0;
    LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
      ++atoms;
      ASSERT_EQ(event->body.type, kUrids.feed);
      FeedHeader header;
      const auto* body = reinterpret_cast<const uint8_t*>(event) + sizeof(LV2_Atom_Event);
      std::memcpy(static_cast<void*>(&header), body, sizeof header);
      EXPECT_EQ(header.sampleRate, 48000.0);
      EXPECT_EQ(header.samplesPerPeak, 256);
      ASSERT_EQ(event->body.size, sizeof header + header.eventCount * sizeof(GrainEvent) +
                                      header.peakCount * sizeof(DelayPeak));
      // In order, none lost or repeated.
      const uint8_t* first = body + sizeof header;
      for (uint32_t i = 0; i < header.eventCount; ++i, ++events) {
        GrainEvent grain;
        std::memcpy(static_cast<void*>(&grain), first + i * sizeof grain, sizeof grain);
        EXPECT_EQ(grain.slot, int32_t(events));
      }
      peaks += header.peakCount;
    }
    EXPECT_LE(atoms, 1);
  }
  EXPECT_EQ(events, 40u);
  EXPECT_EQ(peaks, 40u);
  // With no feed (no editor open) the port holds an empty sequence.
  Port notify(capacity);
  WriteFeed(notify.sequence(), kUrids, nullptr, 48000.0);
  EXPECT_EQ(notify.sequence()->atom.size, sizeof(LV2_Atom_Sequence_Body));
}

}  // namespace
}  // namespace sparvelune::lv2
