// The grain feed on the LV2 plug-in's atom ports, so that an editor in another process sees
// the grains as one in the host's process would.
//
//   control (atom input, from the editor): an atom of type kEditorOpenUri with an int32 body,
//            1 when an editor opens, 0 when it closes. While no editor is open the plug-in
//            attaches no feed, and the effect does no work for one.
//   notify (atom output, to the editor): once per run while an editor is open, one atom of
//            type kFeedUri: a FeedHeader, then eventCount GrainEvent records, then peakCount
//            DelayPeak records (sdk/grain_feed.h), in the machine's own layout (editor and
//            plug-in are built together).
#pragma once

#include <cstdint>

#include "sdk/grain_feed.h"

namespace sparvelune::lv2 {

inline constexpr char kFeedUri[] = "urn:sparvelune:lv2#feed";
inline constexpr char kEditorOpenUri[] = "urn:sparvelune:lv2#editorOpen";
inline constexpr char kUiUri[] = "urn:sparvelune:lv2#ui";
inline constexpr char kUiBinary[] = "sparvelune_ui.so";

struct FeedHeader {
  double sampleRate = 0.0;
  int32_t samplesPerPeak = 0;
  uint32_t eventCount = 0;
  uint32_t peakCount = 0;
  uint32_t reserved = 0;
};

// The notify port's buffer the plug-in asks hosts for (rsz:minimumSize).
inline constexpr uint32_t kNotifyBufferBytes = 65536;

}  // namespace sparvelune::lv2
