// The plug-in's saved state, the same for every format: every value of host/plugin_values.h,
// the seed included, in a small binary format, little-endian:
//   bytes 0-7    magic "SPVLCLAP" (the name of the format that wrote it first)
//   bytes 8-11   version (uint32, 1)
//   bytes 12-15  count of entries (uint32, at most kMaxStateEntries)
//   then count entries of 12 bytes: value id (uint32), value (IEEE double)
//   then a 32-bit FNV-1a checksum of every byte before it.
// The tempo values are written only when one of them differs from its default, so a state
// that uses no tempo sync is the one plug-ins without it wrote and read.
//
// A state is read by its declared length only, so nothing after it in the host's stream is
// touched. A stream that ends early, a newer version, an unknown or repeated id, a value that
// is not finite or a wrong checksum refuses the whole state.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/plugin_values.h"

namespace sparvelune::host {

inline constexpr uint32_t kStateVersion = 1;
inline constexpr uint32_t kMaxStateEntries = 256;

std::vector<uint8_t> EncodeState(const ValueSet& values);

// Reads up to size bytes into buffer; returns the count read, 0 at the end, -1 on an error.
using StateReader = std::function<int64_t(void* buffer, uint64_t size)>;

// Reads one state. On success values holds the state's values (defaults for values the state
// does not list, each made valid with Sanitize) and true is returned; otherwise values is
// left as it was.
bool DecodeState(const StateReader& read, ValueSet& values);

}  // namespace sparvelune::host
