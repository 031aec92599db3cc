// The engine's random generator: one 32-bit linear congruential state,
// s = s * 214013 + 2531011 (mod 2^32), yielding (s >> 16) & 0x7FFF, an integer 0 .. 32767.
#pragma once

#include <cstdint>

namespace sparvelune {

class RandomGenerator {
 public:
  static constexpr int32_t kMax = 32767;

  explicit RandomGenerator(uint32_t seed = 1) noexcept : state(seed) {}

  void Seed(uint32_t seed) noexcept { state = seed; }
  uint32_t State() const noexcept { return state; }

  int32_t Next() noexcept {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFFu);
  }

 private:
  uint32_t state;
};

}  // namespace sparvelune
