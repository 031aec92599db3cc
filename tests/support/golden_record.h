// Recorded output bits and their comparison. A scenario's outputs are cut into chunks (a hop,
// a frame); the record keeps, per chunk, the FNV-1a hash of its values' bits and the bits of
// its first value. A mismatch is reported at the first chunk whose hash differs: the exact
// output index and both values when that chunk's first value differs (the usual case, as a
// change in rounding reaches a whole hop at once), otherwise the range of outputs where the
// difference lies.
//
// With SPARVELUNE_GOLDEN_RECORD=1 in the environment a golden test compares nothing and
// prints its records instead, between "golden-record FILE" and "golden-record-end" lines;
// scripts/record-golden.sh writes them to FILE (a path from the top of the source tree).
// With SPARVELUNE_GOLDEN_DUMP=PATH the outputs themselves are appended to PATH as well (per
// scenario: its number and its count as 64-bit integers, then the doubles), so that
// scripts/golden-drift.sh can measure how far a change that rounds differently moves them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/golden_build.h"

namespace sparvelune::testing {

struct GoldenChunk {
  int32_t scenario;  // which of the test's scenarios
  uint64_t hash;     // FNV-1a over the bits of the chunk's values
  uint64_t first;    // bits of the chunk's first value
};

inline uint64_t BitsOf(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

inline double FromBits(uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

inline uint64_t HashOfBits(const double* values, size_t count) {
  uint64_t state = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < count; ++i) {
    const uint64_t bits = BitsOf(values[i]);
    for (int byte = 0; byte < 8; ++byte) {
      state ^= (bits >> (8 * byte)) & 0xFF;
      state *= 0x100000001B3ull;
    }
  }
  return state;
}

// The chunks of one scenario's outputs (the last chunk may be shorter).
inline void DumpGoldenOutputs(int32_t scenario, const std::vector<double>& values) {
  const char* path = std::getenv("SPARVELUNE_GOLDEN_DUMP");
  if (path == nullptr || *path == '\0') return;
  std::FILE* file = std::fopen(path, "ab");
  ASSERT_NE(file, nullptr) << "cannot append to " << path;
  const int64_t header[2] = {scenario, static_cast<int64_t>(values.size())};
  std::fwrite(header, sizeof header, 1, file);
  std::fwrite(values.data(), sizeof(double), values.size(), file);
  std::fclose(file);
}

inline std::vector<GoldenChunk> ChunksOf(int32_t scenario, const std::vector<double>& values,
                                         size_t chunkLength) {
  DumpGoldenOutputs(scenario, values);
  std::vector<GoldenChunk> chunks;
  for (size_t start = 0; start < values.size(); start += chunkLength) {
    const size_t count = std::min(chunkLength, values.size() - start);
    chunks.push_back({scenario, HashOfBits(values.data() + start, count), BitsOf(values[start])});
  }
  return chunks;
}

inline bool RecordingGoldens() {
  const char* flag = std::getenv("SPARVELUNE_GOLDEN_RECORD");
  return flag != nullptr && std::strcmp(flag, "1") == 0;
}

// The record file of one test for one build kind, e.g. tests/pitch/golden/NAME_x64_avx2.inc.
inline std::string GoldenRecordFile(const char* folder, const char* name, GoldenBuild build) {
  return std::string(folder) + "/golden/" + name + "_" + GoldenBuildName(build) + ".inc";
}

// Prints the record of every scenario (in record mode).
inline void PrintGoldenRecord(const std::string& file,
                              const std::vector<std::vector<GoldenChunk>>& scenarios) {
  std::printf("golden-record %s\n", file.c_str());
  std::printf(
      "// Written by scripts/record-golden.sh: scenario, hash of the chunk, first value.\n");
  for (const std::vector<GoldenChunk>& chunks : scenarios) {
    for (const GoldenChunk& c : chunks) {
      std::printf("{%d, 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull},\n", c.scenario, c.hash, c.first);
    }
  }
  std::printf("golden-record-end\n");
}

// Compares one scenario's outputs with its recorded chunks. describe names an output index
// (for example "grain 1, call 7, sample 3").
inline ::testing::AssertionResult MatchesGoldenRecord(
    int32_t scenario, const std::vector<double>& values, size_t chunkLength,
    const GoldenChunk* record, size_t recordCount,
    const std::function<std::string(size_t)>& describe) {
  std::vector<GoldenChunk> expected;
  for (size_t i = 0; i < recordCount; ++i) {
    if (record[i].scenario == scenario) expected.push_back(record[i]);
  }
  const std::vector<GoldenChunk> actual = ChunksOf(scenario, values, chunkLength);
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure()
           << "the record holds " << expected.size() << " chunks, this run gives " << actual.size();
  }
  for (size_t c = 0; c < actual.size(); ++c) {
    if (actual[c].hash == expected[c].hash) continue;
    const size_t start = c * chunkLength;
    const size_t end = std::min(start + chunkLength, values.size()) - 1;
    char text[160];
    if (actual[c].first != expected[c].first) {
      std::snprintf(text, sizeof text,
                    "%.17g (0x%016" PRIx64 "), recorded %.17g (0x%016" PRIx64 ")",
                    FromBits(actual[c].first), actual[c].first, FromBits(expected[c].first),
                    expected[c].first);
      return ::testing::AssertionFailure() << "first differing output: index " << start << " ("
                                           << describe(start) << ") is " << text;
    }
    return ::testing::AssertionFailure()
           << "first differing output lies in indices " << start + 1 << " .. " << end << " ("
           << describe(start + 1) << " .. " << describe(end) << "); index " << start
           << " agrees with the record";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace sparvelune::testing
