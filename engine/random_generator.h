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
    state = state * kMultiplier + kIncrement;
    return Output(state);
  }

  // Draws up to count numbers, stopping at the first r for which found(r) holds: returns its
  // index from 0, or count when none holds; the state is then as after as many calls of Next.
  // Four states are formed at a time, each from the one four steps before (s → a4 s + c4, the
  // step applied four times), so that the multiplications do not wait for one another.
  template <typename Found>
  int32_t DrawUntil(int32_t count, const Found& found) noexcept {
    constexpr uint32_t a2 = kMultiplier * kMultiplier;
    constexpr uint32_t c2 = kMultiplier * kIncrement + kIncrement;
    constexpr uint32_t a4 = a2 * a2;
    constexpr uint32_t c4 = a2 * c2 + c2;
    int32_t drawn = 0;
    if (count >= 4) {
      uint32_t states[4];
      states[0] = kMultiplier * state + kIncrement;
      states[1] = a2 * state + c2;
      states[2] = kMultiplier * states[1] + kIncrement;
      states[3] = a4 * state + c4;
      for (; drawn + 4 <= count; drawn += 4) {
        for (int32_t k = 0; k < 4; ++k) {
          if (found(Output(states[k]))) {
            state = states[k];
            return drawn + k;
          }
        }
        state = states[3];
        for (uint32_t& s : states) s = a4 * s + c4;
      }
    }
    for (; drawn < count; ++drawn) {
      if (found(Next())) return drawn;
    }
    return count;
  }

 private:
  static constexpr uint32_t kMultiplier = 214013u;
  static constexpr uint32_t kIncrement = 2531011u;

  static int32_t Output(uint32_t s) noexcept { return static_cast<int32_t>((s >> 16) & 0x7FFFu); }

  uint32_t state;
};

}  // namespace sparvelune
