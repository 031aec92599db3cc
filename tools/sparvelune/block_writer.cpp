// Gathering libsndfile's writes into blocks.
#include "tools/sparvelune/block_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sparvelune::tools {
namespace {

// Large enough that the calls and page lookups no longer show, small enough to stay in cache.
constexpr size_t kBlockBytes = size_t{256} << 10;

BlockWriter& Of(void* self) { return *static_cast<BlockWriter*>(self); }

}  // namespace

BlockWriter::BlockWriter(int descriptor) : fd(descriptor), held(kBlockBytes) {}

// One table serves every writer; the state comes through self, which Of casts back, so the user
// data given to libsndfile must be a BlockWriter pointer.
SF_VIRTUAL_IO* BlockWriter::io() {
  static SF_VIRTUAL_IO callbacks = {&Length, &Seek, &Read, &Write, &Tell};
  return &callbacks;
}

// Loops because pwrite may take only part of the bytes. It leaves the descriptor's own offset
// alone, so position is what tracks the place.
bool BlockWriter::WriteAt(const unsigned char* from, size_t count, sf_count_t offset) {
  while (count > 0) {
    const ssize_t written = pwrite(fd, from, count, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A result of 0 sets no errno, so a full disk is recorded. Only the first error is kept.
      if (firstError == 0) firstError = written < 0 ? errno : ENOSPC;
      return false;
    }
    from += written;
    count -= static_cast<size_t>(written);
    offset += written;
  }
  return true;
}

// The held bytes end at position: with position 1000 and 200 held, they go to offset 800. The
// count is cleared first, so a failed block is not retried, but firstError makes each later Flush
// fail.
bool BlockWriter::Flush() {
  if (heldBytes == 0) return firstError == 0;
  const size_t count = heldBytes;
  heldBytes = 0;
  return WriteAt(held.data(), count, position - static_cast<sf_count_t>(count)) && firstError == 0;
}

sf_count_t BlockWriter::Length(void* self) {
  BlockWriter& writer = Of(self);
  struct stat status {};
  if (!writer.Flush() || fstat(writer.fd, &status) != 0) return -1;
  return static_cast<sf_count_t>(status.st_size);
}

sf_count_t BlockWriter::Seek(sf_count_t offset, int whence, void* self) {
  BlockWriter& writer = Of(self);
  // Must come before position changes, since Flush works out the block's offset from it.
  if (!writer.Flush()) return -1;
  sf_count_t base = 0;
  if (whence == SEEK_CUR) {
    base = writer.position;
  } else if (whence == SEEK_END) {
    base = Length(self);
    if (base < 0) return -1;
  } else if (whence != SEEK_SET) {
    return -1;
  }
  if (base + offset < 0) return -1;
  writer.position = base + offset;
  return writer.position;
}

sf_count_t BlockWriter::Read(void* to, sf_count_t count, void* self) {
  BlockWriter& writer = Of(self);
  if (!writer.Flush()) return 0;
  auto* bytes = static_cast<unsigned char*>(to);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t got = pread(writer.fd, bytes + done, static_cast<size_t>(count - done),
                              static_cast<off_t>(writer.position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  writer.position += done;
  return done;
}

sf_count_t BlockWriter::Write(const void* from, sf_count_t count, void* self) {
  BlockWriter& writer = Of(self);
  if (count <= 0) return 0;
  const auto bytes = static_cast<size_t>(count);
  // With 262000 bytes held, 200 more would pass 262144, so the block goes out first and the 200
  // start a new one.
  if (writer.heldBytes + bytes > writer.held.size() && !writer.Flush()) return 0;
  // The buffer is empty here, so writing directly keeps the bytes in order.
  if (bytes >= writer.held.size()) {
    if (!writer.WriteAt(static_cast<const unsigned char*>(from), bytes, writer.position)) return 0;
  } else {
    std::memcpy(writer.held.data() + writer.heldBytes, from, bytes);
    writer.heldBytes += bytes;
  }
  writer.position += count;
  return count;
}

sf_count_t BlockWriter::Tell(void* self) { return Of(self).position; }

}  // namespace sparvelune::tools
