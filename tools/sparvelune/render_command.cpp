// Planning and running renders.
#include "tools/sparvelune/render_command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "tools/sparvelune/audio_file.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/parameter_catalog.h"
#include "tools/sparvelune/presets.h"
#include "tools/sparvelune/render_job.h"
#include "tools/sparvelune/spectrogram.h"

namespace sparvelune::tools {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDemoOutput = "sparvelune-demo.wav";

host::SampleFormat PinFormat(const std::string& name) {
  for (host::SampleFormat format : {host::SampleFormat::Int16, host::SampleFormat::Int32,
                                    host::SampleFormat::Float32, host::SampleFormat::Float64}) {
    if (name == host::FormatName(format)) return format;
  }
  throw UsageError("--pin-format " + name + ": expected int16, int32, float32 or float64");
}

// The preset's settings, then every --set, resolved to parameters; a later value for the same
// parameter replaces an earlier one. Applied in index order, so that the input delay is in
// place before the grain duration, which it limits.
std::vector<RequestedValue> ResolveValues(const RenderArguments& arguments,
                                          const ParameterCatalog& catalog) {
  std::vector<Setting> settings;
  if (!arguments.preset.empty()) {
    settings = LoadPreset(arguments.preset);
  } else if (arguments.inputs.empty()) {
    settings = LoadPreset(kDemoPreset);
  }
  for (const std::string& text : arguments.sets) settings.push_back(ParseSetting(text, "--set"));
  std::map<int32_t, RequestedValue> byIndex;
  for (const Setting& setting : settings) {
    try {
      const ParameterInfo& info = catalog.Find(setting.name);
      byIndex[info.index] = {&info, ParseValue(info, setting.value)};
    } catch (const UsageError& error) {
      throw UsageError(setting.origin + ": " + error.what());
    }
  }
  std::vector<RequestedValue> values;
  for (const auto& [index, value] : byIndex) values.push_back(value);
  return values;
}

fs::path Absolute(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::weakly_canonical(fs::absolute(path), error);
  return error ? fs::absolute(path) : absolute;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return Absolute(a) == Absolute(b);
}

std::string OutputFor(const std::string& input, const std::string& outputDir) {
  const std::string name = fs::path(input).stem().string() + "-sparvelune.wav";
  return outputDir.empty() ? name : (fs::path(outputDir) / name).string();
}

std::vector<RenderJob> PlanJobs(const RenderArguments& arguments) {
  if (!arguments.output.empty() && !arguments.outputDir.empty()) {
    throw UsageError("-o and --output-dir exclude each other");
  }
  if (arguments.inputs.size() > 1 && !arguments.output.empty()) {
    throw UsageError("-o names one output; with several inputs use --output-dir DIR");
  }
  if (arguments.inputs.size() > 1 && !arguments.spectrogram.empty()) {
    throw UsageError("--spectrogram draws one render; give one input");
  }
  std::vector<RenderJob> jobs;
  if (arguments.inputs.empty()) {
    RenderJob demo;
    demo.output = !arguments.output.empty() ? arguments.output
                  : arguments.outputDir.empty()
                      ? kDemoOutput
                      : (fs::path(arguments.outputDir) / kDemoOutput).string();
    demo.spectrogram = !arguments.spectrogram.empty()
                           ? arguments.spectrogram
                           : fs::path(demo.output).replace_extension(".png").string();
    jobs.push_back(demo);
  }
  for (const std::string& input : arguments.inputs) {
    RenderJob job;
    job.input = input;
    job.output =
        !arguments.output.empty() ? arguments.output : OutputFor(input, arguments.outputDir);
    job.spectrogram = arguments.spectrogram;
    jobs.push_back(job);
  }
  for (RenderJob& job : jobs) job.outputFormat = OutputFormat(job.output, arguments.bits, 44100);
  return jobs;
}

// Every output is new (or --force), distinct, not an input, and in a folder that exists.
void CheckOutputs(const std::vector<RenderJob>& jobs, const RenderArguments& arguments) {
  std::vector<std::string> outputs;
  for (const RenderJob& job : jobs) {
    outputs.push_back(job.output);
    if (!job.spectrogram.empty()) outputs.push_back(job.spectrogram);
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (const std::string& input : arguments.inputs) {
      if (SameFile(outputs[i], input)) {
        throw UsageError(outputs[i] + ": the output is an input; choose another output");
      }
    }
    for (size_t j = 0; j < i; ++j) {
      if (Absolute(outputs[i]) == Absolute(outputs[j])) {
        throw UsageError(outputs[i] + ": written twice; give the inputs different names");
      }
    }
  }
  if (!arguments.outputDir.empty() && !fs::is_directory(arguments.outputDir)) {
    throw Failure(arguments.outputDir + ": no such folder");
  }
  for (const std::string& output : outputs) {
    std::error_code error;
    const fs::path folder =
        fs::path(output).has_parent_path() ? fs::path(output).parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error))
      throw Failure(output + ": no such folder " + folder.string());
    if (fs::is_directory(output, error)) throw Failure(output + ": is a folder");
    if (fs::exists(output, error) && !arguments.force) {
      throw Failure(output + ": already exists; use --force to replace it");
    }
  }
}

RenderOptions MakeOptions(const RenderArguments& arguments, const ParameterCatalog& catalog) {
  if (arguments.frame < 1 || arguments.frame > 65536) {
    throw UsageError("--frame " + std::to_string(arguments.frame) + ": expected 1 .. 65536");
  }
  if (arguments.tail && !(*arguments.tail >= 0.0 && *arguments.tail <= 3600.0)) {
    throw UsageError("--tail: expected 0 .. 3600 seconds");
  }
  RenderOptions options;
  options.session.frameLength = arguments.frame;
  options.session.pinFormat = PinFormat(arguments.pinFormat);
  options.session.values = ResolveValues(arguments, catalog);
  options.session.seed = arguments.seed;
  options.tailSeconds = arguments.tail;
  options.channel = arguments.channel;
  options.verbose = arguments.verbose;
  return options;
}

struct Outcome {
  std::string report;
  std::string error;
};

// Runs the jobs on up to `threads` workers while this thread draws the progress bar.
std::vector<Outcome> RunJobs(const std::vector<RenderJob>& jobs, const RenderOptions& options,
                             const ParameterCatalog& catalog, int32_t threads, bool quiet) {
  Progress progress(!quiet);
  std::vector<JobProgress*> counters;
  for (size_t i = 0; i < jobs.size(); ++i) counters.push_back(&progress.AddJob());
  std::vector<Outcome> outcomes(jobs.size());
  std::atomic<size_t> next{0};
  std::atomic<size_t> finished{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < jobs.size(); finished.fetch_add(1)) {
      try {
        outcomes[i].report = Render(jobs[i], options, catalog, *counters[i]);
      } catch (const std::exception& error) {
        outcomes[i].error = error.what();
      }
    }
  };
  std::vector<std::thread> workers;
  const auto count = static_cast<size_t>(std::max(1, threads));
  for (size_t i = 0; i < std::min(count, jobs.size()); ++i) workers.emplace_back(work);
  while (finished.load() < jobs.size()) {
    progress.Draw();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (std::thread& worker : workers) worker.join();
  progress.Finish();
  ReleasePictureLibraries();
  return outcomes;
}

}  // namespace

int RunRender(const RenderArguments& arguments) {
  try {
    const ParameterCatalog catalog = ParameterCatalog::Discover();
    const RenderOptions options = MakeOptions(arguments, catalog);
    const std::vector<RenderJob> jobs = PlanJobs(arguments);
    CheckOutputs(jobs, arguments);
    int code = ExitOk;
    for (const Outcome& outcome :
         RunJobs(jobs, options, catalog, arguments.jobs, arguments.quiet)) {
      if (!outcome.error.empty()) {
        std::fprintf(stderr, "sparvelune: %s\n", outcome.error.c_str());
        code = ExitFailure;
      } else if (!arguments.quiet) {
        std::fputs(outcome.report.c_str(), stdout);
      }
    }
    return code;
  } catch (const UsageError& error) {
    std::fprintf(stderr, "sparvelune: %s\n", error.what());
    return ExitUsage;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sparvelune: %s\n", error.what());
    return ExitFailure;
  }
}

}  // namespace sparvelune::tools
