// The effect's name as it reaches the host: exactly 12 bytes, "Sparvelune" and two zeros.
#pragma once

#include <cstring>

namespace sparvelune {

inline constexpr char kEffectName[] = "Sparvelune";
inline constexpr size_t kEffectNameBytes = 12;

// A bounded copy of at most 12 characters that fills the rest of the 12 bytes with zeros.
inline void WriteEffectName(char* buffer) { std::strncpy(buffer, kEffectName, kEffectNameBytes); }

}  // namespace sparvelune
