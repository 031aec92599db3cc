// The walk over a WAV file's chunk headers (see riff_check.h).
#include "tools/sparvelune/riff_check.h"

#include <algorithm>
#include <cstring>

namespace sparvelune::tools {
namespace {

// Bounds the walk over a file made of nothing but tiny chunks; libsndfile's own walk reads
// the same headers, so the check costs what opening the file costs.
constexpr int64_t kMostChunks = int64_t{1} << 20;
constexpr uint32_t kEndlessPart = 0x80000000u;

bool Is(const unsigned char* id, const char* name) { return std::memcmp(id, name, 4) == 0; }

uint32_t LittleEndian32(const unsigned char* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

// The parts of the LIST chunk whose contents run from first to end, as libsndfile reads
// them: a marker, then, unless it is "INFO" or "adtl", a size and that many bytes (one more
// when odd). True when a part's size is one libsndfile may read forever.
bool HasEndlessPart(const ByteReader& read, int64_t first, int64_t end, int64_t size) {
  int64_t at = first;
  for (int64_t parts = 0; at < end && at + 4 <= size && parts < kMostChunks; ++parts) {
    unsigned char part[8];
    const int64_t got = read(at, part, std::min<int64_t>(8, size - at));
    if (got < 4) break;
    at += 4;
    if (Is(part, "INFO") || Is(part, "adtl")) continue;
    if (got < 8) break;
    const uint32_t length = LittleEndian32(part + 4);
    if (length >= kEndlessPart) return true;
    at += 4 + int64_t{length} + (length & 1);
  }
  return false;
}

}  // namespace

RiffFindings WalkRiffChunks(const ByteReader& read, int64_t size) {
  RiffFindings found;
  unsigned char head[12];
  if (size < 12 || read(0, head, 12) != 12) return found;
  if (!(Is(head, "RIFF") || Is(head, "RF64")) || !Is(head + 8, "WAVE")) return found;
  int64_t at = 12;
  for (int64_t chunks = 0; at < size && chunks < kMostChunks; ++chunks) {
    unsigned char chunk[8];
    const int64_t got = read(at, chunk, std::min<int64_t>(8, size - at));
    if (got < 8) {
      found.cutInDataSize = got >= 4 && Is(chunk, "data");
      break;
    }
    const uint32_t length = LittleEndian32(chunk + 4);
    const int64_t end = at + 8 + int64_t{length};
    if (Is(chunk, "LIST") && HasEndlessPart(read, at + 8, end, size)) {
      found.endlessList = true;
      found.listOffset = at;
      break;
    }
    if (Is(chunk, "data") && length == 0xffffffffu) break;  // RF64: the size is elsewhere
    at = end + (length & 1);
  }
  return found;
}

}  // namespace sparvelune::tools
