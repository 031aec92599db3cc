// The plug-in's side of the editor's two atom ports (adapters/lv2/feed_atoms.h): it reads
// whether an editor is open from the control port and writes what the grain feed brought to
// the notify port, once per run.
//
// Real-time: both run on the audio thread and allocate nothing; the feed's rings are
// preallocated, and the records are copied straight into the host's port buffer. A host that
// maps no URIDs (an offline renderer) gets no feed: the ports are then left as they are.
#pragma once

#include <cstdint>

#include "sdk/grain_feed.h"

namespace sparvelune::lv2 {

// The URIDs the ports need, mapped at instantiation (0 where the host has no map).
struct FeedUrids {
  uint32_t sequence = 0;    // atom:Sequence
  uint32_t feed = 0;        // kFeedUri
  uint32_t editorOpen = 0;  // kEditorOpenUri
  bool usable() const { return sequence != 0 && feed != 0 && editorOpen != 0; }
};

// Reads the control port's sequence: *open becomes the last editor message's state. True if a
// message came.
bool ReadEditorMessages(const void* controlPort, const FeedUrids& urids, bool* open) noexcept;

// Writes the notify port: an empty sequence, and with feed non-null one atom of what the feed
// holds, as much as the port's buffer takes (the rest stays for the next run).
void WriteFeed(void* notifyPort, const FeedUrids& urids, GrainFeed* feed,
               double sampleRate) noexcept;

}  // namespace sparvelune::lv2
