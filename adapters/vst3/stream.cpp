/*
 * Fits the host's stream calls, which count in signed 32 bits, to larger sizes, and checks the
 * counts they report.
 */
#include "adapters/vst3/stream.h"

#include <algorithm>
#include <climits>

namespace sparvelune::vst3 {
namespace {

v3_bstream_cpp* Table(v3_bstream** stream) { return reinterpret_cast<v3_bstream_cpp*>(*stream); }

}  // namespace

bool WriteAll(v3_bstream** stream, const std::vector<uint8_t>& bytes) noexcept {
  if (stream == nullptr || *stream == nullptr) return false;
  for (size_t done = 0; done < bytes.size();) {
    const auto ask = static_cast<int32_t>(std::min<size_t>(bytes.size() - done, INT32_MAX));
    int32_t wrote = 0;
    auto* data = const_cast<uint8_t*>(bytes.data() + done);  // the interface takes void*
    // Success with nothing written also ends the loop, which could otherwise spin forever.
    if (Table(stream)->stream.write(stream, data, ask, &wrote) != kResultOk || wrote <= 0)
      return false;
    // If 4 of 10 bytes are taken, the next round asks for 6; the cap keeps an excessive count from
    // passing the end.
    done += static_cast<size_t>(std::min(wrote, ask));
  }
  return true;
}

int64_t ReadSome(v3_bstream** stream, void* buffer, uint64_t size) noexcept {
  if (stream == nullptr || *stream == nullptr) return -1;
  const auto ask = static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX));
  int32_t got = 0;
  if (Table(stream)->stream.read(stream, buffer, ask, &got) != kResultOk) return -1;
  if (got < 0 || got > ask) return -1;
  return got;
}

}  // namespace sparvelune::vst3
