// Note values where the input delay and the grain duration take milliseconds, for renders that
// match a plug-in synced to a tempo: "--set delay=1/8:1/2 --tempo 96" is a delay of 312.5 to
// 1250 ms. The names are the plug-ins' note values (host/note_values.h): 1/64 to 4/1, straight,
// dotted (".") or triplet ("T").
#pragma once

#include <string>

namespace sparvelune::tools {

// The tempo without --tempo: the plug-ins' own when a host gives none.
inline constexpr double kDefaultTempoBpm = 120.0;

// text with each part (a value, or a range's LOW or HIGH) that names a note value replaced by
// its length in milliseconds at the tempo; parts without a '/' stay as they are. Throws
// UsageError for a part with a '/' that names no note value.
std::string WithNoteValues(const std::string& text, double beatsPerMinute);

}  // namespace sparvelune::tools
