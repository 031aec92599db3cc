// The plug-in's saved state: every parameter value, the seed included, in a small binary
// format, little-endian:
//   bytes 0-7    magic "SPVLCLAP"
//   bytes 8-11   version (uint32, 1)
//   bytes 12-15  count of entries (uint32, at most kMaxStateEntries)
//   then count entries of 12 bytes: parameter id (uint32), value (IEEE double)
//   then a 32-bit FNV-1a checksum of every byte before it.
// A state is read by its declared length only, so nothing after it in the host's stream is
// touched; a stream that ends early, a newer version, an unknown or repeated id, a value that
// is not finite or a wrong checksum refuses the whole state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "adapters/clap/parameters.h"

namespace sparvelune::clap {

inline constexpr uint32_t kStateVersion = 1;
inline constexpr uint32_t kMaxStateEntries = 256;

using ParameterValues = std::array<double, kParameterListSize>;  // by position in the list

// The defaults of every parameter.
ParameterValues DefaultValues();

std::vector<uint8_t> EncodeState(const ParameterValues& values);

// Reads up to size bytes into buffer; returns the count read, 0 at the end, -1 on an error.
using StateReader = std::function<int64_t(void* buffer, uint64_t size)>;

// Reads one state. On success values holds the state's values (defaults for parameters the
// state does not list, each made valid as a host value is) and true is returned; otherwise
// values is left as it was.
bool DecodeState(const StateReader& read, ParameterValues& values);

}  // namespace sparvelune::clap
