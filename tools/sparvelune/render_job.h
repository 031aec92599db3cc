// One render: a source (an input file, or the demo signal) through one effect session into a
// stereo output file, with its optional picture.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/sparvelune/audio_file.h"
#include "tools/sparvelune/automation.h"
#include "tools/sparvelune/effect_session.h"
#include "tools/sparvelune/level.h"
#include "tools/sparvelune/progress.h"
#include "tools/sparvelune/render_record.h"

namespace sparvelune::tools {

struct RenderJob {
  std::string input;        // empty: the demo signal; "-": standard input
  std::string output;       // "-": standard output
  int outputFormat = 0;     // libsndfile format
  std::string spectrogram;  // empty: no picture
};

struct RenderOptions {
  SessionConfig session;  // sampleRate is taken from each source
  std::optional<double> tailSeconds;
  int32_t channel = 0;  // 0 mixes down; 1 .. channels picks one
  LevelOptions level;
  std::optional<int32_t> outputRate;     // unset: the input's
  std::vector<TimedRequest> automation;  // in time order
  RenderRecord record;       // the output's metadata; each job adds its input, tail and values
  std::string pictureTitle;  // after the input's name in the picture's title
  int32_t jobs = 1;          // renders at a time
  bool verbose = false;
  bool strict = false;  // a job with warnings writes nothing
};

struct RenderResult {
  std::string report;              // the stored values with verbose, then one line per file written
  std::vector<std::string> notes;  // things done as asked, worth a line (a rate chosen)
  std::vector<std::string> warnings;  // each names the input or output it is about
  bool written = false;               // false when strict withheld the output
};

// Renders the job. Throws Failure naming the file and the reason; nothing is left at the
// output paths then, nor when options.strict finds a warning.
RenderResult Render(const RenderJob& job, const RenderOptions& options,
                    const ParameterCatalog& catalog, JobProgress& progress);

// Seconds of silence rendered after the input so that delayed grains and feedback ring out:
// the longest delay plus the longest grain, once for the grains themselves and once more for
// every feedback pass until it has fallen by 40 dB; at most a minute. The longest delay and
// grain and the strongest feedback are the largest the session starts with or the automation
// asks for.
double DefaultTail(const EffectSession& session, const std::vector<TimedRequest>& automation);

}  // namespace sparvelune::tools
