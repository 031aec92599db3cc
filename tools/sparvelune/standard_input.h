// Standard input as libsndfile can read it. libsndfile's FLAC reader goes back to the start of
// the stream once it has recognised the type, which a pipe cannot do: it loses the first bytes
// and then its sync. So a pipe that carries FLAC is copied into an unnamed temporary file
// first; every other type is read from the pipe as it arrives, so that pipelines keep flowing.
#pragma once

#include <cstddef>
#include <string>

namespace sparvelune::tools {

struct InputDescriptor {
  int fd = -1;
  bool owned = false;  // a temporary copy, to be closed by its reader
};

// Looks at the first bytes of a pipe on standard input without taking them. Throws Failure
// when a FLAC stream cannot be copied.
InputDescriptor OpenStandardInput();

// Up to count of the first bytes of the pipe or FIFO open on fd, left in it; "" when fd is
// none. Waits until count bytes are there or the writer has gone, so count must not pass the
// pipe's capacity (at least one page).
std::string PeekPipe(int fd, size_t count);

}  // namespace sparvelune::tools
