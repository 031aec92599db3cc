// One render: a source (an input file, or the demo signal) through one effect session into a
// stereo output file, with its optional picture.
#pragma once

#include <optional>
#include <string>

#include "tools/sparvelune/effect_session.h"
#include "tools/sparvelune/progress.h"

namespace sparvelune::tools {

struct RenderJob {
  std::string input;  // empty: the demo signal
  std::string output;
  int outputFormat = 0;     // libsndfile format
  std::string spectrogram;  // empty: no picture
};

struct RenderOptions {
  SessionConfig session;  // sampleRate is taken from each source
  std::optional<double> tailSeconds;
  int32_t channel = 0;  // 0 mixes down; 1 .. channels picks one
  bool verbose = false;
};

// Renders the job; returns what the command prints about it (the stored values with
// verbose, then one line per file written). Throws Failure naming the file and the reason;
// nothing is left at the output paths then.
std::string Render(const RenderJob& job, const RenderOptions& options,
                   const ParameterCatalog& catalog, JobProgress& progress);

// Seconds of silence rendered after the input so that delayed grains and feedback ring out:
// the longest delay plus the longest grain, once for the grains themselves and once more for
// every feedback pass until it has fallen by 40 dB; at most a minute.
double DefaultTail(const EffectSession& session);

}  // namespace sparvelune::tools
