// Rendering one source through the effect, block by block, into its output file.
#include "tools/sparvelune/render_job.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "sdk/parameters.h"
#include "tools/sparvelune/audio_file.h"
#include "tools/sparvelune/demo_signal.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/spectrogram.h"

namespace sparvelune::tools {
namespace {

constexpr int64_t kBlock = 8192;  // samples read, processed and written at a time

// The samples of an input file or of the demo signal, in blocks.
class Source {
 public:
  Source(const std::string& path, int32_t channel) {
    if (path.empty()) {
      demo = DemoSignal();
      return;
    }
    file = std::make_unique<InputFile>(path);
    if (channel > file->channels()) {
      throw Failure(path + ": has " + std::to_string(file->channels()) +
                    " channel(s); there is no channel " + std::to_string(channel));
    }
    selected = channel;
  }

  int32_t sampleRate() const { return file ? file->sampleRate() : kDemoSampleRate; }
  int64_t frames() const { return file ? file->frames() : static_cast<int64_t>(demo.size()); }

  int64_t Read(double* out, int64_t count) {
    if (file) return file->ReadMono(out, count, selected);
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(demo.size()) - position);
    std::copy_n(demo.begin() + position, n, out);
    position += n;
    return n;
  }

 private:
  std::unique_ptr<InputFile> file;
  int32_t selected = 0;
  std::vector<double> demo;
  int64_t position = 0;
};

void AppendFloats(std::vector<float>& to, const double* from, int64_t count) {
  for (int64_t i = 0; i < count; ++i) to.push_back(static_cast<float>(from[i]));
}

std::string StoredValuesReport(const EffectSession& session, const RenderOptions& options) {
  std::string report = "parameters as the effect stored them:\n";
  for (const RequestedValue& stored : session.stored()) {
    report += "  " + std::to_string(stored.info->index) + " " + stored.info->name + " = " +
              FormatValue(*stored.info, stored.value);
    for (const RequestedValue& requested : options.session.values) {
      if (requested.info == stored.info && !(requested.value == stored.value)) {
        report += "  (asked " + FormatValue(*stored.info, requested.value) + ")";
      }
    }
    report += "\n";
  }
  return report;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

}  // namespace

double DefaultTail(const EffectSession& session) {
  const ParameterValue* delay = session.StoredValue(ParamInputDelayRange);
  const ParameterValue* duration = session.StoredValue(ParamGrainDuration);
  const ParameterValue* feedback = session.StoredValue(ParamFeedback);
  const double pass =
      ((delay ? delay->high : DefaultHigh(ParamInputDelayRange)) +
       (duration ? std::max(duration->high, duration->low) : DefaultHigh(ParamGrainDuration))) /
      1000.0;
  double passes = 1.0;
  const double f = feedback ? feedback->low : 0.0;
  if (f > 0.0) {
    // Each pass through the delay line keeps f / (1 + f) of the grains' level.
    passes += std::ceil(std::log(0.01) / std::log(f / (1.0 + f)));
  }
  return std::min(60.0, pass * passes);
}

std::string Render(const RenderJob& job, const RenderOptions& options,
                   const ParameterCatalog& catalog, JobProgress& progress) {
  Source source(job.input, options.channel);
  const int32_t rate = source.sampleRate();
  OutputFile output(job.output, job.outputFormat, rate);
  std::unique_ptr<TempFile> pictureFile;
  if (!job.spectrogram.empty()) pictureFile = std::make_unique<TempFile>(job.spectrogram);

  SessionConfig config = options.session;
  config.sampleRate = rate;
  EffectSession session(catalog, config);
  const double tail = options.tailSeconds ? *options.tailSeconds : DefaultTail(session);
  const auto tailFrames = static_cast<int64_t>(std::ceil(tail * rate));
  if (source.frames() > 0 && source.frames() < (int64_t{1} << 40))
    progress.total = source.frames() + tailFrames;

  std::vector<double> input(kBlock), left(kBlock), right(kBlock);
  std::vector<float> dry, wetLeft, wetRight;
  const bool picture = !job.spectrogram.empty();
  int64_t inputFrames = 0, tailLeft = tailFrames;
  for (;;) {
    int64_t n = source.Read(input.data(), kBlock);
    inputFrames += n;
    if (n == 0) {
      n = std::min(kBlock, tailLeft);
      if (n == 0) break;
      std::fill_n(input.begin(), n, 0.0);
      tailLeft -= n;
    }
    session.Process(input.data(), left.data(), right.data(), n);
    output.Write(left.data(), right.data(), n);
    if (picture) {
      AppendFloats(dry, input.data(), n);
      AppendFloats(wetLeft, left.data(), n);
      AppendFloats(wetRight, right.data(), n);
    }
    progress.done += n;
  }
  if (picture) {
    WriteSpectrogram(*pictureFile, job.spectrogram,
                     {{"Input", &dry}, {"Out Left", &wetLeft}, {"Out Right", &wetRight}}, rate);
  }
  output.Commit();
  if (picture) pictureFile->Commit();

  std::string report = options.verbose ? StoredValuesReport(session, options) : "";
  const std::string name = job.input.empty() ? "the demo signal" : job.input;
  report += "wrote " + job.output + ": " + name + " (" +
            Seconds(static_cast<double>(inputFrames) / rate) + ") and " + Seconds(tail) +
            " of tail, stereo at " + std::to_string(rate) + " Hz\n";
  if (picture) {
    report += "wrote " + job.spectrogram + ": spectrograms of the input and both outputs\n";
  }
  return report;
}

}  // namespace sparvelune::tools
