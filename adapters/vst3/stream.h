// Reading and writing the host's IBStream: whole buffers out, and a reader in the shape
// host::PlugInCore::LoadState takes (a stream may hand out fewer bytes than asked).
#pragma once

#include <cstdint>
#include <vector>

#include "adapters/vst3/travesty.h"

namespace sparvelune::vst3 {

// Writes every byte; false when the stream refuses or stops taking them.
bool WriteAll(v3_bstream** stream, const std::vector<uint8_t>& bytes) noexcept;

// Reads up to size bytes; the count read, 0 at the end of the stream, -1 on an error.
int64_t ReadSome(v3_bstream** stream, void* buffer, uint64_t size) noexcept;

}  // namespace sparvelune::vst3
