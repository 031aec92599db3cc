// Text as the VST3 interfaces carry it: zero-terminated UTF-16 in fixed arrays. Our own texts
// are ASCII; a character outside it becomes '?' on the way in and out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sparvelune::vst3 {

// Copies text into out (capacity units, at least 1), cut to fit, always terminated.
inline void CopyTo16(std::string_view text, int16_t* out, size_t capacity) {
  if (capacity == 0) return;
  size_t n = 0;
  for (; n < text.size() && n + 1 < capacity; ++n) {
    const auto c = static_cast<unsigned char>(text[n]);
    out[n] = static_cast<int16_t>(c < 0x80 ? c : '?');
  }
  out[n] = 0;
}

// Reads at most capacity units of a UTF-16 text, up to its terminating zero.
inline std::string From16(const int16_t* text, size_t capacity) {
  std::string out;
  if (text == nullptr) return out;
  for (size_t i = 0; i < capacity && text[i] != 0; ++i) {
    const auto unit = static_cast<uint16_t>(text[i]);
    out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return out;
}

// Copies text into a fixed char array (the factory's 8-bit fields).
inline void CopyTo8(std::string_view text, char* out, size_t capacity) {
  if (capacity == 0) return;
  const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  for (size_t i = 0; i < n; ++i) out[i] = text[i];
  out[n] = '\0';
}

}  // namespace sparvelune::vst3
