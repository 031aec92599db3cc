// libsndfile's virtual I/O onto a file descriptor, with writes gathered into large blocks.
// libsndfile writes a few kilobytes at a time; each write costs the kernel a call and a
// page-cache lookup per page, while a large block lets it take the file's pages in large
// folios. The bytes and their order in the file are those that libsndfile wrote.
#pragma once

#include <sndfile.h>

#include <vector>

namespace sparvelune::tools {

class BlockWriter {
 public:
  // descriptor stays the caller's: the writer neither closes it nor uses its file offset.
  explicit BlockWriter(int descriptor);
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // The callbacks for sf_open_virtual, with this writer as their user data.
  static SF_VIRTUAL_IO* io();

  // Writes what the writer holds. False when the kernel refused; error() says why.
  bool Flush();
  // The errno of the first write that failed, or 0.
  int error() const { return firstError; }

 private:
  static sf_count_t Length(void* self);
  static sf_count_t Seek(sf_count_t offset, int whence, void* self);
  static sf_count_t Read(void* to, sf_count_t count, void* self);
  static sf_count_t Write(const void* from, sf_count_t count, void* self);
  static sf_count_t Tell(void* self);

  bool WriteAt(const unsigned char* from, size_t count, sf_count_t offset);

  int fd;
  std::vector<unsigned char> held;  // the bytes just before position, not yet written
  size_t heldBytes = 0;
  sf_count_t position = 0;  // where libsndfile reads or writes next
  int firstError = 0;
};

}  // namespace sparvelune::tools
