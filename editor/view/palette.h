// The editor's one palette: a dark slate ground, light text, amber for what the user sets,
// teal to amber for the grains' stereo position, ice blue for freeze.
#pragma once

#include <cstdint>

namespace sparvelune::editor::palette {

struct Colour {
  uint8_t r, g, b;
};

inline constexpr Colour kGround = {0x12, 0x15, 0x1b};
inline constexpr Colour kGroundLow = {0x0d, 0x0f, 0x13};
inline constexpr Colour kPanel = {0x19, 0x1d, 0x25};
inline constexpr Colour kPanelEdge = {0x27, 0x2d, 0x38};
inline constexpr Colour kView = {0x0b, 0x0d, 0x11};
inline constexpr Colour kGrid = {0x22, 0x28, 0x32};
inline constexpr Colour kTrack = {0x2b, 0x31, 0x3d};
inline constexpr Colour kText = {0xe9, 0xec, 0xf1};
inline constexpr Colour kTextMuted = {0x93, 0x9c, 0xab};
inline constexpr Colour kTextFaint = {0x5d, 0x66, 0x75};
inline constexpr Colour kAccent = {0xf2, 0xa5, 0x41};    // amber: values, handles, the band
inline constexpr Colour kPanLeft = {0x35, 0xc9, 0xc1};   // teal
inline constexpr Colour kPanRight = {0xff, 0x8a, 0x5c};  // coral
inline constexpr Colour kFreeze = {0x8c, 0xd3, 0xff};    // ice
inline constexpr Colour kMute = {0xe5, 0x54, 0x5a};
inline constexpr Colour kSignal = {0x6f, 0x7c, 0x90};

}  // namespace sparvelune::editor::palette
