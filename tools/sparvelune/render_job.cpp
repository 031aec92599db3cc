// Rendering one source through the effect, block by block, into its output file.
#include "tools/sparvelune/render_job.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "host/tail_length.h"
#include "sdk/parameters.h"
#include "tools/sparvelune/activity.h"
#include "tools/sparvelune/audio_file.h"
#include "tools/sparvelune/demo_signal.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/output_chain.h"
#include "tools/sparvelune/settings_check.h"
#include "tools/sparvelune/spectrogram.h"
#include "tools/sparvelune/warnings.h"

namespace sparvelune::tools {
namespace {

// Render pulls mono samples from a Source in blocks, sends them through Automation, which drives
// the EffectSession, and hands the stereo result to an OutputChain in front of the output file.
// Once the source runs dry, the same loop feeds silence for the tail. Warnings gather in one
// object: the settings are checked before the output file is opened, the levels after the chain is
// finished. Both commits come after these checks and the drawing of the picture, so an exception
// or a strict return before them skips both. DefaultTail supplies the tail's length when the
// options give none.
constexpr int64_t kBlock = 8192;  // samples read, processed and written at a time

// 10^(-90/20): an amplitude, to be compared with peaks and not with the energies in InputStats.
constexpr double kSilence = 3.1622776601683795e-5;  // -90 dBFS
constexpr int32_t kOpusRate = 48000;

// The samples of an input file or of the demo signal, in blocks.
class Source {
 public:
  // An empty path selects the demo signal and leaves file null, which the other members test to
  // tell the two cases apart. The demo's statistics are complete at once, as one channel whose
  // energy equals the mix's; the channel option plays no part there.
  Source(const std::string& path, int32_t channel) {
    if (path.empty()) {
      demo = DemoSignal();
      demoStats.channelEnergy.assign(1, 0.0);
      for (double sample : demo) {
        demoStats.peak = std::max(demoStats.peak, std::fabs(sample));
        demoStats.mixEnergy += sample * sample;
      }
      demoStats.channelEnergy[0] = demoStats.mixEnergy;
      return;
    }
    file = std::make_unique<InputFile>(path);
    // The channel count is known only once the file is open, so the option's upper bound is
    // checked here: channel 3 of a stereo file throws, while 0, the mixdown, passes.
    if (channel > file->channels()) {
      throw Failure(path + ": has " + std::to_string(file->channels()) +
                    " channel(s); there is no channel " + std::to_string(channel));
    }
    selected = channel;
  }

  int32_t sampleRate() const { return file ? file->sampleRate() : kDemoSampleRate; }
  int64_t frames() const { return file ? file->frames() : static_cast<int64_t>(demo.size()); }
  int32_t channels() const { return file ? file->channels() : 1; }
  const InputStats& stats() const { return file ? file->stats() : demoStats; }
  bool EndedEarly() const { return file && file->EndedEarly(); }

  // Returns how many samples it wrote to out; 0 marks the end. The demo gives a short last block
  // and then 0 on each further call, which Render relies on because it keeps calling Read during
  // the tail.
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
  InputStats demoStats;
  int64_t position = 0;
};

void AppendFloats(std::vector<float>& to, const double* from, int64_t count) {
  for (int64_t i = 0; i < count; ++i) to.push_back(static_cast<float>(from[i]));
}

// Lists what the effect holds, and adds "(asked ...)" where a requested value differs from it.
// Entries are matched by the address of their ParameterInfo, so both lists must point into the
// same catalog. A parameter requested twice can show two such notes.
std::string StoredValuesReport(const std::vector<RequestedValue>& stored,
                               const RenderOptions& options) {
  std::string report = "parameters as the effect stored them:\n";
  for (const RequestedValue& value : stored) {
    report += "  " + std::to_string(value.info->index) + " " + value.info->name + " = " +
              FormatValue(*value.info, value.value);
    for (const RequestedValue& requested : options.session.values) {
      if (requested.info == value.info && !(requested.value == value.value)) {
        report += "  (asked " + FormatValue(*value.info, requested.value) + ")";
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

std::string Decibels(double db) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dB", db);
  return text;
}

// What the input did that the listener should know of.
void CheckInput(const Source& source, const std::string& name, int32_t channel,
                Warnings& warnings) {
  const InputStats& stats = source.stats();
  if (stats.nonFinite > 0) {
    warnings.Add(name + ": " + std::to_string(stats.nonFinite) +
                 " sample(s) were not numbers (NaN or infinity), damage in the file; they "
                 "entered the effect as 0");
  }
  if (source.EndedEarly()) {
    warnings.Add(name +
                 ": the file ended early: it holds less audio than its header says (cut "
                 "short?); rendered what is there");
  }
  // Only a mixdown of several channels can cancel itself out. The limit is a hundredth of the
  // loudest channel's energy, which is 20 dB: with energies of 4.0 for that channel and 0.02 for
  // the mix, 0.02 is below 0.04 and the warning reports 10 * log10(200) = 23.0 dB lost. A mix
  // energy of exactly 0 reads "everything", which keeps the division away from zero.
  if (channel == 0 && source.channels() > 1) {
    const double loudest =
        *std::max_element(stats.channelEnergy.begin(), stats.channelEnergy.end());
    if (loudest > 0.0 && stats.mixEnergy < 0.01 * loudest) {
      const std::string lost = stats.mixEnergy > 0.0
                                   ? Decibels(10.0 * std::log10(loudest / stats.mixEnergy))
                                   : "everything";
      warnings.Add(name + ": mixing its " + std::to_string(source.channels()) +
                   " channels down lost " + lost +
                   " against the loudest channel (channels out of phase?); --channel N "
                   "renders one channel");
    }
  }
}

// Needs the chain's final levels and the statistics of a fully read source, so Render calls it
// after Finish().
void CheckOutput(const OutputLevels& levels, const RenderJob& job, const Source& source,
                 const EffectSession& session, Warnings& warnings) {
  if (levels.overFull > 0) {
    // Float formats keep samples above full scale, so the text speaks of players clipping; the
    // other formats have clipped already, so it offers the options that lower the level.
    if (HoldsFloats(job.outputFormat)) {
      const bool single = (job.outputFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
      const std::string beyond =
          levels.beyondRange == 0
              ? ""
              : "; " + std::to_string(levels.beyondRange) + " of them beyond the range of " +
                    (single ? "32" : "64") + "-bit floats, held at the largest float";
      warnings.Add(job.output + ": " + std::to_string(levels.overFull) +
                   " sample(s) above full scale (peak " + Dbfs(levels.peak) +
                   "), kept above it in the float file" + beyond + "; players clip them");
    } else {
      warnings.Add(job.output + ": output clipped " + std::to_string(levels.overFull) +
                   " sample(s) at full scale (peak " + Dbfs(levels.peak) +
                   "); lower --gain, or use --normalize or --limit");
    }
  }
  if (levels.notFinite > 0) {
    warnings.Add(job.output + ": " + std::to_string(levels.notFinite) +
                 " sample(s) were not numbers or infinite after the gain or the rate "
                 "conversion; written as 0");
  }
  if (session.wrapped() > 0) {
    warnings.Add(job.output + ": " + std::to_string(session.wrapped()) +
                 " sample(s) wrapped around on the 16-bit pins (the effect does not clip "
                 "them, so they came out with the wrong sign); use --pin-format float32");
  }
  if (session.saturated() > 0) {
    warnings.Add(job.output + ": " + std::to_string(session.saturated()) +
                 " sample(s) clipped at the full scale of the 32-bit pins");
  }
  const ParameterValue* mute = session.StoredValue(ParamMute);
  // Silence is worth a warning only if the input reached -90 dBFS itself and the effect is not
  // muted. The mute is read as it stands at the end of the render, after the automation; a session
  // without a stored mute counts as not muted.
  if (levels.peak < kSilence && source.stats().peak >= kSilence && !(mute && mute->integer)) {
    warnings.Add(job.output + ": the output is silent (peak " + Dbfs(levels.peak) +
                 ", below -90 dBFS) though the input is not");
  }
}

// Processes count samples, setting each automated value at its exact sample: the host frame
// is split there.
class Automation {
 public:
  // Times become sample positions at the source's rate, rounded to the nearest: 2.5 s at 44100 Hz
  // is sample 110250. The entries keep pointers to the events, so the vector passed in must
  // outlive this object, and it must be in time order because Process only looks at the next
  // entry.
  Automation(const std::vector<TimedRequest>& events, int32_t rate) {
    for (const TimedRequest& event : events) {
      pending.push_back({static_cast<int64_t>(std::llround(event.seconds * rate)), &event});
    }
  }

  void Process(EffectSession& session, const double* input, double* left, double* right,
               int64_t count, Warnings& warnings) {
    int64_t done = 0;
    while (done < count) {
      // Applies what is due at or before the current sample, so several events on one sample take
      // effect together, in list order. Afterwards the next event lies strictly ahead, which makes
      // n below at least 1 and lets the loop advance.
      while (next < pending.size() && pending[next].sample <= position + done) {
        Apply(session, *pending[next].event, warnings);
        ++next;
      }
      int64_t n = count - done;
      // Stops the piece just before the next event. With a block starting at 106496 and an event
      // at 110250, the first piece is 3754 samples; the event is then applied and the remaining
      // 4438 follow.
      if (next < pending.size()) n = std::min(n, pending[next].sample - position - done);
      session.Process(input + done, left + done, right + done, n);
      done += n;
    }
    position += count;
  }

  // One warning for the events that the render ended before, at rate samples a second.
  void WarnUnapplied(int32_t rate, Warnings& warnings) const {
    if (next >= pending.size()) return;
    const size_t left = pending.size() - next;
    warnings.Add(pending[next].event->origin + ": after the end of the render (" +
                 Seconds(static_cast<double>(position) / rate) + " with its tail); " +
                 (left == 1 ? std::string("this value was")
                            : "it and " + std::to_string(left - 1) + " later value(s) were") +
                 " not set; --tail SECONDS renders longer");
  }

 private:
  struct Pending {
    int64_t sample;
    const TimedRequest* event;
  };

  static void Apply(EffectSession& session, const TimedRequest& event, Warnings& warnings) {
    const ParameterInfo& info = *event.request.info;
    // Copied before session.Apply, because the comparison below needs the old value after the
    // session has taken the new one. The dereference requires the session to hold a stored value
    // for the automated parameter.
    const ParameterValue before = *session.StoredValue(info.index);
    session.Apply(event.request);
    // The stored values are compared, not the requested one: an event that leaves the stored value
    // as it was gives no warning. All events share one key, whichever parameter they set.
    if (info.reallocates && !(before == *session.StoredValue(info.index))) {
      warnings.AddOnce("reallocates",
                       event.origin + ": " + info.shortName +
                           " makes the effect allocate its buffers again while rendering: the "
                           "sounding grains end there" +
                           (info.index == ParamInputDelayRange
                                ? ", and a new delay maximum clears the delay line"
                                : ""));
    }
    CheckRequests({event.request}, session.stored(), event.origin + ": ", warnings);
  }

  std::vector<Pending> pending;
  size_t next = 0;
  int64_t position = 0;
};

// The render's record with what this job adds: everything another render needs to give the
// same bytes.
OutputStrings Metadata(RenderRecord record, const RenderJob& job, double tail,
                       const std::vector<RequestedValue>& stored) {
  // Only the file name is kept, without its directories: "takes/guitar.flac" is recorded as
  // "guitar.flac".
  record.input = job.input.empty()  ? "demo"
                 : job.input == "-" ? "-"
                                    : std::filesystem::path(job.input).filename().string();
  record.tail = tail;
  record.bits = BitsOf(job.outputFormat);
  for (const RequestedValue& value : stored) {
    record.values.emplace_back(value.info->shortName, FormatValue(*value.info, value.value));
  }
  OutputStrings strings;
  strings.software = "sparvelune " + record.version;
  strings.comment = FormatRenderRecord(record);
  return strings;
}

}  // namespace

double DefaultTail(const EffectSession& session, const std::vector<TimedRequest>& automation) {
  const ParameterValue* delay = session.StoredValue(ParamInputDelayRange);
  const ParameterValue* duration = session.StoredValue(ParamGrainDuration);
  const ParameterValue* feedback = session.StoredValue(ParamFeedback);
  double delayMs = delay ? delay->high : DefaultHigh(ParamInputDelayRange);
  double durationMs =
      duration ? std::max(duration->high, duration->low) : DefaultHigh(ParamGrainDuration);
  double f = feedback ? feedback->low : 0.0;
  // What the automation asks for, held to the limits the effect clamps to. The grain duration
  // may be held lower still by the input delay; counting it as asked only lengthens the tail.
  for (const TimedRequest& event : automation) {
    const ParameterInfo& info = *event.request.info;
    const ParameterValue& value = event.request.value;
    // NaN needs its own case because std::clamp would hand it back unchanged, its comparisons with
    // NaN all being false.
    const auto reached = [&](double asked) {
      return std::isnan(asked) ? info.minimum : std::clamp(asked, info.minimum, info.maximum);
    };
    if (info.index == ParamInputDelayRange) delayMs = std::max(delayMs, reached(value.high));
    if (info.index == ParamGrainDuration) {
      durationMs = std::max({durationMs, reached(value.high), reached(value.low)});
    }
    if (info.index == ParamFeedback) f = std::max(f, reached(value.low));
  }
  return host::TailSeconds(delayMs, durationMs, durationMs, f);
}

RenderResult Render(const RenderJob& job, const RenderOptions& options,
                    const ParameterCatalog& catalog, JobProgress& progress) {
  RenderResult result;
  Warnings warnings;
  Source source(job.input, options.channel);
  const int32_t rate = source.sampleRate();
  const std::string name = job.input.empty()  ? "the demo signal"
                           : job.input == "-" ? "standard input"
                                              : job.input;
  const std::string outputName = job.output == "-" ? "standard output" : job.output;
  const Activity rendering("rendering " + name + " into " + outputName);
  // An output rate given in the options wins. Without one the output keeps the source's rate,
  // except for Opus, where a 44100 Hz source is written at 48000 Hz with a note. CheckOutputRate
  // below sees the final choice in both cases.
  int32_t outputRate = options.outputRate.value_or(rate);
  const bool opus = (job.outputFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS;
  if (opus && !options.outputRate && rate != kOpusRate) {
    outputRate = kOpusRate;
    result.notes.push_back(outputName + ": resampled from " + std::to_string(rate) + " Hz to " +
                           std::to_string(kOpusRate) + " Hz, the rate Opus works at");
  }
  const int format = job.outputFormat;
  CheckOutputRate(format, outputRate, outputName + ": this file type");
  if (job.output != "-" && !HasStrings(format)) {
    result.notes.push_back(outputName + ": " + kNoRecord);
  }

  SessionConfig config = options.session;
  config.sampleRate = rate;
  // Held in an optional so that reset() can end this activity as soon as the session exists, while
  // the outer one lasts until Render returns.
  std::optional<Activity> starting(std::in_place, "starting the effect for " + name);
  EffectSession session(catalog, config);
  starting.reset();
  // A copy taken before the automation changes anything. The checks, the metadata and the verbose
  // report all describe this starting state.
  const std::vector<RequestedValue> initial = session.stored();
  CheckRequests(config.values, initial, "", warnings);
  CheckCoupled(config.values, initial, warnings);
  CheckSilentSettings(session, warnings);
  // The first of two strict exits: warnings about the settings alone end the job before an output
  // file is opened or a block processed.
  if (options.strict && !warnings.empty()) {
    result.warnings = warnings.all();
    return result;
  }

  // An explicit tail of 0 counts as given and renders no tail, because the test is whether the
  // option is set, not its value.
  const double tail =
      options.tailSeconds ? *options.tailSeconds : DefaultTail(session, options.automation);
  OutputFile output(job.output, format, outputRate, Metadata(options.record, job, tail, initial));
  OutputChain chain(output, options.level, rate, outputRate);
  // Constructed ahead of the loop, so an exception from its constructor comes before the rendering
  // work, not after it.
  std::unique_ptr<TempFile> pictureFile;
  if (!job.spectrogram.empty()) pictureFile = std::make_unique<TempFile>(job.spectrogram);

  // Rounded up, so a fraction of a sample still gets rendered: 0.1001 s at 44100 Hz is 4414.41,
  // hence 4415 samples.
  const auto tailFrames = static_cast<int64_t>(std::ceil(tail * rate));
  // A length of 0 or less, or of 2^40 frames and more, is not taken for a real one; progress.total
  // then stays as the caller left it, while progress.done still counts.
  if (source.frames() > 0 && source.frames() < (int64_t{1} << 40))
    progress.total = source.frames() + tailFrames;

  Automation automation(options.automation, rate);
  std::vector<double> input(kBlock), left(kBlock), right(kBlock);
  std::vector<float> dry, wetLeft, wetRight;
  const bool picture = !job.spectrogram.empty();
  int64_t inputFrames = 0, tailLeft = tailFrames;
  for (;;) {
    int64_t n = source.Read(input.data(), kBlock);
    inputFrames += n;
    // Zeros go through the same path as audio once the source is exhausted. A tail of 10000
    // samples takes a block of 8192 and one of 1808; then n is 0 and the loop ends. The zeros do
    // not count in inputFrames, which the report gives as the input's length.
    if (n == 0) {
      n = std::min(kBlock, tailLeft);
      if (n == 0) break;
      std::fill_n(input.begin(), n, 0.0);
      tailLeft -= n;
    }
    automation.Process(session, input.data(), left.data(), right.data(), n, warnings);
    chain.Write(left.data(), right.data(), n);
    // The picture is drawn from whole signals, so three floats per sample stay in memory until the
    // end: about 35 MB for a minute at 48000 Hz, before spare vector capacity. The input's tail
    // zeros are kept too, which keeps the three tracks equally long.
    if (picture) {
      const Activity holding("holding the samples of " + name + " for its picture");
      AppendFloats(dry, input.data(), n);
      AppendFloats(wetLeft, left.data(), n);
      AppendFloats(wetRight, right.data(), n);
    }
    progress.done += n;
  }
  // Must precede chain.levels(): the levels are judged, and the normalising gain reported, only
  // for a finished chain.
  chain.Finish();
  automation.WarnUnapplied(rate, warnings);
  CheckInput(source, name, options.channel, warnings);
  CheckOutput(chain.levels(), job, source, session, warnings);
  result.warnings = warnings.all();
  // The second strict exit, for what only a whole render can show, such as clipping, lost channels
  // or a damaged input. It returns ahead of both commits.
  if (options.strict && !warnings.empty()) return result;

  // Drawn before the audio is committed, so that a failure here does not leave a new audio file
  // without its picture.
  if (picture) {
    const Activity drawing("drawing the picture " + job.spectrogram);
    WriteSpectrogram(*pictureFile, job.spectrogram,
                     {{"Input", &dry}, {"Out Left", &wetLeft}, {"Out Right", &wetRight}}, rate,
                     options.pictureTitle.empty() ? name : name + ": " + options.pictureTitle);
  }
  output.Commit();
  if (picture) pictureFile->Commit();
  result.written = true;

  if (options.verbose) {
    result.report =
        StoredValuesReport(initial, options) + "seed " + std::to_string(options.record.seed) + "\n";
  }
  result.report += "wrote " + outputName + ": " + name + " (" +
                   Seconds(static_cast<double>(inputFrames) / rate) + ") and " + Seconds(tail) +
                   " of tail, stereo at " + std::to_string(outputRate) + " Hz";
  // A gain of exactly 1.0 means there is nothing to report; a gain of 2.0 reads "normalised by 6.0
  // dB".
  if (chain.levels().normalizeGain != 1.0) {
    result.report += ", normalised by " + Decibels(20.0 * std::log10(chain.levels().normalizeGain));
  }
  result.report += "\n";
  if (picture) {
    result.report += "wrote " + job.spectrogram + ": spectrograms of the input and both outputs\n";
  }
  return result;
}

}  // namespace sparvelune::tools
