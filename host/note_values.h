// Note values for tempo sync: 1/64 to 4 bars (4/1), each straight, dotted (".", one and a
// half times as long) and triplet ("T", two thirds as long), in order of length. A beat is a
// quarter note and a bar four beats, so at 120 BPM "1/4" is 500 ms and "1/1" 2000 ms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sparvelune::host {

struct NoteValue {
  const char* name;  // "1/16", "1/16.", "1/16T", ..., "4/1"
  double beats;
};

inline constexpr size_t kNoteValueCount = 27;
extern const std::array<NoteValue, kNoteValueCount> kNoteValues;

// The note value's length at a tempo, in milliseconds; index must be below kNoteValueCount and
// beatsPerMinute positive.
double NoteMilliseconds(size_t index, double beatsPerMinute) noexcept;

// The index of a note value's name (as kNoteValues writes it), or -1.
int32_t FindNoteValue(std::string_view name) noexcept;

}  // namespace sparvelune::host
