// FuzzInput: reads a fuzzer's input bytes as the numbers that drive one run, and Check, which
// turns a broken invariant into a crash that the fuzzer records. Reading past the end gives
// zeros, so every input is a complete run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sparvelune::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : next(data), left(size) {}

  bool empty() const { return left == 0; }
  size_t remaining() const { return left; }

  uint8_t Byte() {
    if (left == 0) return 0;
    --left;
    return *next++;
  }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  uint32_t U32() { return U16() | (static_cast<uint32_t>(U16()) << 16); }
  uint64_t U64() { return U32() | (static_cast<uint64_t>(U32()) << 32); }
  int32_t Int32() { return static_cast<int32_t>(U32()); }
  double RawDouble() {
    const uint64_t bits = U64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  bool Bool() { return (Byte() & 1) != 0; }

  // One entry of a table, chosen by the next byte.
  template <typename T, size_t N>
  T Pick(const T (&table)[N]) {
    return table[Byte() % N];
  }

  // Copies up to size bytes of the input into out; the rest of out is left as it was.
  size_t Copy(void* out, size_t size) {
    const size_t taken = size < left ? size : left;
    if (taken > 0) std::memcpy(out, next, taken);
    next += taken;
    left -= taken;
    return taken;
  }

 private:
  const uint8_t* next;
  size_t left;
};

// A broken invariant: report it and crash, so that the fuzzer keeps the input.
inline void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace sparvelune::fuzz
