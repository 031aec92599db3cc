/*
 * Holds the table of note lengths in beats and converts between a name, its index and a duration
 * at a tempo.
 */
#include "host/note_values.h"

namespace sparvelune::host {

// Triplets and dotted values interleave by length: "1/16T" is 1/4 * 2/3 = 1/6 beat, just below
// "1/32." at 3/16. PlugInCore uses parameter values as indices here, so reordering rows changes
// what those values mean.
const std::array<NoteValue, kNoteValueCount> kNoteValues = {{
    {"1/64T", 1.0 / 24.0}, {"1/64", 1.0 / 16.0}, {"1/32T", 1.0 / 12.0}, {"1/64.", 3.0 / 32.0},
    {"1/32", 1.0 / 8.0},   {"1/16T", 1.0 / 6.0}, {"1/32.", 3.0 / 16.0}, {"1/16", 1.0 / 4.0},
    {"1/8T", 1.0 / 3.0},   {"1/16.", 3.0 / 8.0}, {"1/8", 1.0 / 2.0},    {"1/4T", 2.0 / 3.0},
    {"1/8.", 3.0 / 4.0},   {"1/4", 1.0},         {"1/2T", 4.0 / 3.0},   {"1/4.", 3.0 / 2.0},
    {"1/2", 2.0},          {"1/1T", 8.0 / 3.0},  {"1/2.", 3.0},         {"1/1", 4.0},
    {"2/1T", 16.0 / 3.0},  {"1/1.", 6.0},        {"2/1", 8.0},          {"4/1T", 32.0 / 3.0},
    {"2/1.", 12.0},        {"4/1", 16.0},        {"4/1.", 24.0},
}};

double NoteMilliseconds(size_t index, double beatsPerMinute) noexcept {
  // A beat lasts 60000 / BPM milliseconds: "1/8." at 90 BPM gives 0.75 * 60000 / 90 = 500.
  return kNoteValues[index].beats * 60000.0 / beatsPerMinute;
}

int32_t FindNoteValue(std::string_view name) noexcept {
  for (size_t i = 0; i < kNoteValues.size(); ++i) {
    if (name == kNoteValues[i].name) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace sparvelune::host
