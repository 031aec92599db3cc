// The `render` command: turns its command line into render jobs, checks them all before any
// work starts, and runs them on -j threads with a progress bar.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sparvelune::tools {

// The command line as given: numbers stay text until checked here, so that every message
// names the option and the values it takes.
struct RenderArguments {
  std::vector<std::string> inputs;
  std::string output;
  std::string outputDir;
  std::string type;  // -t
  std::vector<std::string> sets;
  std::vector<std::string> presets;
  std::vector<std::string> automate;
  std::string from;
  std::string seed;
  std::string tempo;  // "": 120 BPM for note values
  std::string tail;
  std::string frame;  // "" here and below: not given (the default, or --from's)
  std::string pinFormat;
  std::string bits;
  std::string channel;
  std::string jobs = "1";
  std::string gain;
  std::string normalize;  // the peak in dBFS; "" without --normalize
  bool limit = false;
  std::string rate;
  std::string spectrogram;
  std::string spectrogramDir;
  bool force = false;
  bool verbose = false;
  bool quiet = false;
  bool strict = false;
};

// Returns the exit code; prints reports on stdout (stderr when the audio goes to stdout),
// warnings and the errors of single renders on stderr. Throws UsageError or Failure when the
// command line or a file stops every render before it starts.
int RunRender(const RenderArguments& arguments);

}  // namespace sparvelune::tools
