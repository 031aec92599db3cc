// The `render` command: turns its command line into render jobs, checks them all before any
// work starts, and runs them on -j threads with a progress bar.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sparvelune::tools {

struct RenderArguments {
  std::vector<std::string> inputs;
  std::string output;
  std::string outputDir;
  std::vector<std::string> sets;
  std::string preset;
  std::optional<uint32_t> seed;
  std::optional<double> tail;
  int32_t frame = 512;
  std::string pinFormat = "float32";
  std::string bits;
  int32_t channel = 0;
  int32_t jobs = 1;
  std::string spectrogram;
  bool force = false;
  bool verbose = false;
  bool quiet = false;
};

// Returns the exit code; prints reports on stdout and errors on stderr.
int RunRender(const RenderArguments& arguments);

}  // namespace sparvelune::tools
