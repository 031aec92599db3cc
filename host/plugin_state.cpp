/*
 * Writes a ValueSet as one run of bytes and reads it back. EncodeState appends header, entries and
 * checksum to a single vector; DecodeState reads the fixed header first, because only its count
 * tells how many bytes follow, and looks at entries once the checksum has matched. Decoded values
 * gather in a local set that is copied to the caller's at the very end. Numbers are put together
 * by shifts, so the machine's own byte order plays no part.
 */
#include "host/plugin_state.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace sparvelune::host {
namespace {

constexpr char kMagic[8] = {'S', 'P', 'V', 'L', 'C', 'L', 'A', 'P'};
// DecodeState finds fields by these sizes and by literal offsets: 8 + 4 + 4 bytes of header, 4 + 8
// per entry. They must change together with what EncodeState appends.
constexpr size_t kHeaderSize = 16;
constexpr size_t kEntrySize = 12;
constexpr size_t kChecksumSize = 4;

uint32_t Checksum(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

void PutUint32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutDouble(std::vector<uint8_t>& out, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}

uint32_t GetUint32(const uint8_t* data) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | data[i];
  return value;
}

double GetDouble(const uint8_t* data) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | data[i];
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Reads exactly size bytes, however the stream cuts them; false if it ends or fails first.
bool ReadExactly(const StateReader& read, uint8_t* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    const int64_t got = read(buffer + done, size - done);
    // A count larger than asked for is refused too: done would pass size, and size - done would
    // wrap to a huge length.
    if (got <= 0 || static_cast<uint64_t>(got) > size - done) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// Every value, or those before the tempo values when the tempo values hold their defaults.
size_t EntriesToWrite(const ValueSet& values) {
  // Relies on the tempo values standing last in kValues, from kEffectValueCount on.
  for (size_t i = kEffectValueCount; i < kValues.size(); ++i) {
    if (values[i] != kValues[i].defaultValue) return kValues.size();
  }
  return kEffectValueCount;
}

}  // namespace

std::vector<uint8_t> EncodeState(const ValueSet& values) {
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  const size_t count = EntriesToWrite(values);
  PutUint32(out, kStateVersion);
  PutUint32(out, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    PutUint32(out, kValues[i].id);
    PutDouble(out, values[i]);
  }
  PutUint32(out, Checksum(out.data(), out.size()));
  return out;
}

bool DecodeState(const StateReader& read, ValueSet& values) {
  std::vector<uint8_t> data(kHeaderSize);
  if (!ReadExactly(read, data.data(), kHeaderSize)) return false;
  if (std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) return false;
  const uint32_t version = GetUint32(data.data() + 8);
  const uint32_t count = GetUint32(data.data() + 12);
  // The count is bounded before it sizes the buffer: 256 entries at most make 16 + 256 * 12 + 4 =
  // 3092 bytes.
  if (version == 0 || version > kStateVersion || count > kMaxStateEntries) return false;

  data.resize(kHeaderSize + count * kEntrySize + kChecksumSize);
  if (!ReadExactly(read, data.data() + kHeaderSize, data.size() - kHeaderSize)) return false;
  const size_t checked = data.size() - kChecksumSize;
  if (GetUint32(data.data() + checked) != Checksum(data.data(), checked)) return false;

  ValueSet decoded = DefaultValueSet();
  std::array<bool, kValueCount> seen{};
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = data.data() + kHeaderSize + i * kEntrySize;
    const int32_t position = PositionOfId(GetUint32(entry));
    const double value = GetDouble(entry + 4);
    // Finiteness is tested here because Sanitize would hide it, turning NaN into the default and
    // infinity into a bound.
    if (position < 0 || seen[static_cast<size_t>(position)] || !std::isfinite(value)) return false;
    seen[static_cast<size_t>(position)] = true;
    const auto slot = static_cast<size_t>(position);
    decoded[slot] = Sanitize(kValues[slot], value);
  }
  values = decoded;
  return true;
}

}  // namespace sparvelune::host
