// Planning and running renders.
#include "tools/sparvelune/render_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <utility>

#include "sdk/parameters.h"
#include "sdk/records.h"
#include "tools/sparvelune/activity.h"
#include "tools/sparvelune/audio_file.h"
#include "tools/sparvelune/automation.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/note_value_text.h"
#include "tools/sparvelune/option_values.h"
#include "tools/sparvelune/output_target.h"
#include "tools/sparvelune/parameter_catalog.h"
#include "tools/sparvelune/presets.h"
#include "tools/sparvelune/printable.h"
#include "tools/sparvelune/render_job.h"
#include "tools/sparvelune/render_record.h"
#include "tools/sparvelune/spectrogram.h"

namespace sparvelune::tools {
namespace {

namespace fs = std::filesystem;

// Turns parsed arguments into render jobs, runs them on worker threads and reduces their outcomes
// to one exit code. RunRender loads the record of --from, lets it supply a missing input, builds
// one RenderOptions shared by the jobs, and then plans one job per input, or a single demo job.
// The options come before the jobs because planning needs the output rate, and the outputs are
// checked before a worker starts, so a bad path ends the command before anything is rendered.
// Errors up to that point leave as exceptions; errors inside a job are kept in its Outcome, and
// the other jobs go on.
constexpr const char* kDemoStem = "sparvelune-demo";
constexpr const char* kStdinStem = "stdin";  // names the outputs of input - in a folder
constexpr const char* kStreamType = "au";    // the type written to a pipe unless -t names one

// The comparison is exact, case included. MakeOptions also sends a record's name and the default
// float32 through here, so a record naming an unknown format stops the command with a usage error.
host::SampleFormat PinFormat(const std::string& name) {
  for (host::SampleFormat format : {host::SampleFormat::Int16, host::SampleFormat::Int32,
                                    host::SampleFormat::Float32, host::SampleFormat::Float64}) {
    if (name == host::FormatName(format)) return format;
  }
  throw UsageError("--pin-format " + name + ": expected int16, int32, float32 or float64");
}

// What --from brings: the record in the metadata of an earlier render.
std::optional<RenderRecord> LoadRecord(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const Activity reading("reading the render record of " + path);
  const FileSummary summary = SummariseFile(path);
  // The record is kept in the file's comment string, so a format without strings is turned away
  // before anything is parsed.
  if (!HasStrings(summary.info.format)) {
    throw UsageError("--from " + path + ": " + kNoRecord);
  }
  return ParseRenderRecord(summary.comment, "--from " + path);
}

// --from without an input renders the input its record names: the demo signal, or the file of
// that name in the current folder or beside the file given to --from. The record keeps a file
// name only; anything else in it is not looked for.
RenderArguments WithRecordInput(const RenderArguments& arguments,
                                const std::optional<RenderRecord>& record) {
  // A demo record leaves the input list empty, and PlanJobs makes the demo job from that.
  if (!record || !arguments.inputs.empty() || record->input == "demo") return arguments;
  const std::string& input = record->input;
  if (input == "-") {
    throw UsageError("--from " + arguments.from +
                     ": that render read standard input; give - and pipe the same audio in");
  }
  // True for a bare file name only: for sub/bell.wav filename() gives bell.wav, which differs from
  // the input. "." and ".." need tests of their own because filename() returns them unchanged.
  const bool plainName = !input.empty() && fs::path(input).filename().string() == input &&
                         input != "." && input != "..";
  std::error_code error;
  // The current folder is tried first and wins when both places hold the name. For --from old.wav
  // the parent path is empty, so both candidates are the same.
  for (const fs::path& candidate :
       {fs::path(input), fs::path(arguments.from).parent_path() / input}) {
    // With an error code passed in, a lookup that fails counts as "not there" instead of throwing.
    if (plainName && fs::is_regular_file(candidate, error)) {
      RenderArguments found = arguments;
      found.inputs = {candidate.string()};
      if (!arguments.quiet) {
        std::fprintf(stderr,
                     "sparvelune: note: --from %s: rendering %s, the input its record names\n",
                     Printable(arguments.from).c_str(), Printable(candidate.string()).c_str());
      }
      return found;
    }
  }
  throw UsageError("--from " + arguments.from + ": that render's input was " + input +
                   ", which is neither in this folder nor beside " + arguments.from +
                   "; name it: sparvelune render PATH/" + input + " --from " + arguments.from);
}

// What ResolveValues hands to MakeOptions: values to render with, and their text forms for the
// record and the title. automation and automationText run in step, since each timed event appends
// one entry to both.
struct ResolvedValues {
  std::vector<RequestedValue> values;  // in index order
  std::vector<TimedRequest> automation;
  std::vector<std::string> automationText;  // "TIME NAME=VALUE", for the record
  std::string presetNames;
  std::string setsText;           // the --set values, timed ones too, for the picture's title
  std::string automationSources;  // the --automate files and the record's automation, likewise
};

// What a parameter takes, in words: "a number from 0 to 1", "LOW:HIGH, each from -24 to 24".
std::string Takes(const ParameterInfo& info) {
  const std::string limits =
      info.hasLimits ? " from " + FormatNumber(info.minimum) + " to " + FormatNumber(info.maximum)
                     : "";
  switch (info.kind) {
    case KindRange:
      return "LOW:HIGH, each" + limits;
    case KindSwitch:
      return "on or off";
    case KindInteger:
      return "a whole number" + limits;
    // Kinds without a case of their own get the wording for a number; Resolve leaves this text out
    // for KindPinType.
    default:
      return "a number" + limits;
  }
}

// A setting resolved to its parameter; the delay and the duration also take note values at
// the tempo.
RequestedValue Resolve(const Setting& setting, const ParameterCatalog& catalog, double tempoBpm) {
  // Stays null until Find has succeeded, so the handler can tell an unknown name, which has no
  // range to quote, from a value the parameter refuses.
  const ParameterInfo* info = nullptr;
  try {
    info = &catalog.Find(setting.name);
    const bool takesNotes =
        info->index == ParamInputDelayRange || info->index == ParamGrainDuration;
    return {info, ParseValue(*info,
                             takesNotes ? WithNoteValues(setting.value, tempoBpm) : setting.value)};
  } catch (const UsageError& error) {
    throw UsageError(setting.origin + ": " + error.what() +
                     (info != nullptr && info->kind != KindPinType
                          ? "; " + info->shortName + " takes " + Takes(*info)
                          : ""));
  }
}

// The presets' settings in order, then every --set (or the record's values), resolved to
// parameters; a later value for the same parameter replaces an earlier one. Applied in index
// order, so that the input delay is in place before the grain duration, which it limits.
// Timed values become automation, in time order.
ResolvedValues ResolveValues(const RenderArguments& arguments, const ParameterCatalog& catalog,
                             const std::optional<RenderRecord>& record) {
  ResolvedValues resolved;
  std::vector<Setting> settings;
  std::vector<TimedSetting> timed;
  // Parsed even when no setting holds a note value, so a malformed or out-of-range --tempo is
  // always reported.
  const double tempo = arguments.tempo.empty() ? kDefaultTempoBpm
                                               : NumberOption("--tempo", arguments.tempo, 1.0,
                                                              1000.0, "a tempo in BPM");
  if (record) {
    // The record's values go in first, so that presets and --set given beside --from replace them
    // where they name the same parameter.
    for (const auto& [name, value] : record->values) {
      settings.push_back({name, value, "--from " + arguments.from});
    }
    resolved.presetNames = record->preset;
    std::string lines;
    for (const std::string& event : record->automation) lines += event + "\n";
    timed = ParseAutomation(lines, "--from " + arguments.from + ": automate");
  }
  std::vector<std::string> presets = arguments.presets;
  // The demo preset is added only when input, preset and record are all absent; a demo repeated
  // through --from takes its values from the record instead.
  if (presets.empty() && arguments.inputs.empty() && !record) presets.push_back(kDemoPreset);
  for (const std::string& preset : presets) {
    const std::vector<Setting> more = LoadPreset(preset);
    settings.insert(settings.end(), more.begin(), more.end());
    // Names from a record stay in front: a record made with halo plus the preset dusk gives "halo,
    // dusk".
    resolved.presetNames += (resolved.presetNames.empty() ? "" : ", ") + preset;
  }
  for (const std::string& text : arguments.sets) {
    TimedSetting at;
    if (SplitTimedSet(text, at)) {
      timed.push_back(at);
    } else {
      settings.push_back(ParseSetting(text, "--set"));
    }
    resolved.setsText += (resolved.setsText.empty() ? "" : " ") + text;
  }
  if (record && !record->automation.empty()) {
    resolved.automationSources =
        "the record's automation (" + std::to_string(record->automation.size()) + " value(s))";
  }
  for (const std::string& file : arguments.automate) {
    const std::vector<TimedSetting> more = LoadAutomation(file);
    timed.insert(timed.end(), more.begin(), more.end());
    resolved.automationSources +=
        (resolved.automationSources.empty() ? "" : ", ") + std::string("--automate ") + file;
  }
  // Assigning by index keeps the last value given for a parameter, and iterating the map yields
  // ascending indices. A setting is resolved even if a later one replaces it, so a bad value in a
  // preset is an error although --set overrides it.
  std::map<int32_t, RequestedValue> byIndex;
  for (const Setting& setting : settings) {
    const RequestedValue value = Resolve(setting, catalog, tempo);
    byIndex[value.info->index] = value;
  }
  for (const auto& [index, value] : byIndex) resolved.values.push_back(value);

  // The sort must be stable: events at the same time keep the order in which they were gathered,
  // first the record's, then --set, then the --automate files. With a plain sort, which of two
  // values at 2.5 s comes last would be unspecified.
  std::stable_sort(timed.begin(), timed.end(), [](const TimedSetting& a, const TimedSetting& b) {
    return a.seconds < b.seconds;
  });
  for (const TimedSetting& event : timed) {
    TimedRequest request;
    request.seconds = event.seconds;
    request.request = Resolve(event.setting, catalog, tempo);
    request.origin = "at " + FormatNumber(event.seconds) + " s (" + event.setting.origin + ")";
    resolved.automation.push_back(request);
    // The value as resolved (note values in ms), so that --from needs no tempo.
    resolved.automationText.push_back(FormatNumber(event.seconds) + " " + event.setting.name + "=" +
                                      FormatValue(*request.request.info, request.request.value));
  }
  return resolved;
}

// Resolves links and dot parts as far as the path exists and normalises the rest, so an output
// that is not there yet can still be compared: new/../bell.wav and bell.wav come out equal. If
// that fails, the plain absolute path is used.
fs::path Absolute(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::weakly_canonical(fs::absolute(path), error);
  return error ? fs::absolute(path) : absolute;
}

// "-" is a stream and matches no file. fs::equivalent also finds hard links, whose paths differ;
// it returns false when it cannot compare the files, as for an output not yet written, and then
// the paths decide.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return false;
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return Absolute(a) == Absolute(b);
}

// An empty input means the demo. For a file, the folder and the last extension are dropped:
// takes/bell.old.flac gives bell.old.
std::string Stem(const std::string& input) {
  return input.empty() ? kDemoStem : input == "-" ? kStdinStem : fs::path(input).stem().string();
}

// The extension of outputs named by the command: -t's type, or .wav.
std::string OutputExtension(const RenderArguments& arguments) {
  std::string extension = arguments.type.empty() ? "wav" : arguments.type;
  // The cast to unsigned char matters because std::tolower is undefined for the negative values
  // that bytes above 0x7F can have as plain char.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "." + extension;
}

// For takes/bell.flac with -t AU the name is bell-sparvelune.au, and for the demo
// sparvelune-demo.wav. The input's folder is not kept, so the result lands in the current folder
// or in --output-dir, and inputs with equal stems get equal names, which CheckOutputs refuses.
std::string OutputFor(const std::string& input, const RenderArguments& arguments) {
  const std::string name =
      Stem(input) + (input.empty() ? "" : "-sparvelune") + OutputExtension(arguments);
  return arguments.outputDir.empty() ? name : (fs::path(arguments.outputDir) / name).string();
}

// Standard output redirected with > out.wav is a regular file that can seek back, so PlanJobs
// accepts file types there that a pipe cannot take. If fstat fails, it is treated as a pipe.
bool StdoutIsFile() {
  struct stat about {};
  return fstat(STDOUT_FILENO, &about) == 0 && S_ISREG(about.st_mode);
}

void CheckPictureName(const std::string& option, const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".png") {
    throw UsageError(option + " " + path +
                     ": pictures are written as PNG only; give the file the extension .png");
  }
}

// The output's libsndfile format, checked at the rate asked for (any rate the type takes when
// the input's rate will decide).
// A device or FIFO without an extension (/dev/null) takes the type of a pipe.
int FormatFor(const std::string& output, const RenderArguments& arguments, const std::string& bits,
              std::optional<int32_t> rate) {
  const OutputTarget target = output == "-" ? OutputTarget::Stream : TargetOf(output);
  if (target == OutputTarget::Folder) {
    throw Failure(output + ": is a folder; name a file in it, or give it as --output-dir");
  }
  // An explicit -t decides before the name is looked at, so -t flac -o x.wav is FLAC. Next come
  // streams without an extension, "-" among them, which take kStreamType; otherwise the extension
  // decides.
  if (!arguments.type.empty()) return OutputFormatOfType(arguments.type, bits, rate);
  if (target == OutputTarget::Stream && fs::path(output).extension().empty()) {
    return OutputFormatOfType(kStreamType, bits, rate);
  }
  return OutputFormat(output, bits, rate);
}

// Whether the render writes output as it goes, to a pipe, a device or a FIFO.
bool WritesAStream(const std::string& output) {
  return output == "-" || TargetOf(output) == OutputTarget::Stream;
}

std::vector<RenderJob> PlanJobs(const RenderArguments& arguments,
                                const std::optional<RenderRecord>& record,
                                std::optional<int32_t> rate) {
  // The conflicts between options are refused first, so that the code below can rely on at most
  // one input when -o or --spectrogram is given.
  if (!arguments.output.empty() && !arguments.outputDir.empty()) {
    throw UsageError("-o and --output-dir exclude each other: give one output or one folder");
  }
  if (arguments.inputs.size() > 1 && !arguments.output.empty()) {
    throw UsageError("-o names one output; with several inputs use --output-dir DIR");
  }
  if (arguments.inputs.size() > 1 && !arguments.spectrogram.empty()) {
    throw UsageError(
        "--spectrogram names one picture; with several inputs use --spectrogram-dir DIR");
  }
  if (!arguments.spectrogram.empty() && !arguments.spectrogramDir.empty()) {
    throw UsageError("--spectrogram and --spectrogram-dir exclude each other");
  }
  if (std::count(arguments.inputs.begin(), arguments.inputs.end(), "-") > 1) {
    throw UsageError("\"-\" (standard input) can be given as one input only");
  }
  if (!arguments.spectrogram.empty()) CheckPictureName("--spectrogram", arguments.spectrogram);
  // An empty result means that no picture was asked for, and CheckOutputs skips it. The single
  // --spectrogram name can be returned for any input because several inputs with that option were
  // refused above.
  const auto picture = [&](const std::string& input) {
    if (!arguments.spectrogramDir.empty()) {
      return (fs::path(arguments.spectrogramDir) / (Stem(input) + ".png")).string();
    }
    return arguments.spectrogram;
  };
  if (std::count(arguments.inputs.begin(), arguments.inputs.end(), "-") == 1 &&
      isatty(STDIN_FILENO) == 1) {
    throw UsageError("-: standard input is a terminal; pipe audio into it, or name a file");
  }
  std::vector<RenderJob> jobs;
  if (arguments.inputs.empty()) {
    RenderJob demo;
    demo.output = !arguments.output.empty() ? arguments.output : OutputFor("", arguments);
    demo.spectrogram = picture("");
    // The demo gets a picture beside its audio without being asked, sparvelune-demo.png next to
    // sparvelune-demo.wav. Output to a stream has no such place, so it gets none.
    if (demo.spectrogram.empty() && !WritesAStream(demo.output)) {
      demo.spectrogram = fs::path(demo.output).replace_extension(".png").string();
    }
    jobs.push_back(demo);
  }
  for (const std::string& input : arguments.inputs) {
    RenderJob job;
    job.input = input;
    // Standard input goes to standard output unless a place is named. With --output-dir out the
    // output is out/stdin-sparvelune.wav instead.
    job.output = !arguments.output.empty()                     ? arguments.output
                 : input == "-" && arguments.outputDir.empty() ? "-"
                                                               : OutputFor(input, arguments);
    job.spectrogram = picture(input);
    jobs.push_back(job);
  }
  for (RenderJob& job : jobs) {
    std::string bits = arguments.bits;
    // The record's sample type, where this output's type has sample types (a render to .mp3
    // from a record of a .wav).
    if (bits.empty() && record && !BitsOf(FormatFor(job.output, arguments, "", rate)).empty()) {
      bits = record->bits;
    }
    // Asked again with the bits finally chosen, since the call above passes empty bits merely to
    // learn whether the type has sample types.
    job.outputFormat = FormatFor(job.output, arguments, bits, rate);
    if (job.output == "-") {
      if (isatty(STDOUT_FILENO) == 1) {
        throw UsageError("-o -: standard output is a terminal; send it to a pipe or a file");
      }
      if (!Streams(job.outputFormat) && !StdoutIsFile()) {
        throw UsageError(
            "-o -: this file type cannot be written to a pipe (libsndfile writes its header "
            "last, which needs a file it can seek back in); use -t au or -t ogg, or -o FILE");
      }
    } else if (WritesAStream(job.output) && !Streams(job.outputFormat)) {
      throw UsageError(job.output +
                       ": this file type cannot be written to a device or FIFO, which is written "
                       "as a pipe (libsndfile writes its header last, which needs a file it can "
                       "seek back in); use -t au or -t ogg, or -o FILE");
    }
  }
  return jobs;
}

// The folders of --output-dir and --spectrogram-dir, with their parents, where they are
// missing.
void CreateFolders(const RenderArguments& arguments) {
  // The pairs point at the argument strings, so an empty string here is an option that was not
  // given.
  for (const auto& [option, folder] : {std::pair{"--output-dir", &arguments.outputDir},
                                       std::pair{"--spectrogram-dir", &arguments.spectrogramDir}}) {
    if (folder->empty()) continue;
    std::error_code error;
    if (fs::exists(*folder, error) && !fs::is_directory(*folder, error)) {
      throw Failure(std::string(option) + " " + *folder + ": is a file, not a folder");
    }
    // A folder that already exists is not an error for create_directories, so rendering into the
    // same folder again passes.
    fs::create_directories(*folder, error);
    if (error) {
      throw Failure(std::string(option) + " " + *folder +
                    ": cannot create the folder: " + error.message());
    }
  }
}

// Every output is new (or --force), distinct, not an input, and in a folder that exists (the
// folders of --output-dir and --spectrogram-dir are created).
void CheckOutputs(const std::vector<RenderJob>& jobs, const RenderArguments& arguments) {
  // pictures repeats the picture paths so that the last loop can tell them from audio: audio may
  // go to a device or FIFO, a picture may not.
  std::vector<std::string> outputs, pictures;
  for (const RenderJob& job : jobs) {
    if (job.output != "-") outputs.push_back(job.output);
    if (!job.spectrogram.empty()) {
      outputs.push_back(job.spectrogram);
      pictures.push_back(job.spectrogram);
    }
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (const std::string& input : arguments.inputs) {
      // --force does not lift this test or the next one; it is consulted only for targets that
      // already exist.
      if (SameFile(outputs[i], input)) {
        throw UsageError(outputs[i] + ": the output is an input; choose another output");
      }
    }
    for (size_t j = 0; j < i; ++j) {
      // Each path is compared with those before it, so a pair is tested once. a/bell.wav and
      // b/bell.wav both lead to bell-sparvelune.wav and are caught here, before one result could
      // replace the other.
      if (Absolute(outputs[i]) == Absolute(outputs[j])) {
        throw UsageError(outputs[i] + ": written twice; give the inputs different names");
      }
    }
  }
  // Comes after the clash tests, so a refused command creates no folders, and before the folder
  // tests below, which would reject an --output-dir that is still missing.
  CreateFolders(arguments);
  for (const std::string& output : outputs) {
    std::error_code error;
    // A bare name such as out.wav has an empty parent path, which is no folder to is_directory, so
    // "." stands in for it.
    const fs::path folder =
        fs::path(output).has_parent_path() ? fs::path(output).parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error))
      throw Failure(output + ": no such folder " + folder.string());
    const bool picture = std::count(pictures.begin(), pictures.end(), output) > 0;
    // New names and audio streams pass without --force, files and links need it, and folders and
    // other kinds fail even with it.
    switch (TargetOf(output)) {
      case OutputTarget::New:
        break;
      case OutputTarget::File:
        if (!arguments.force) throw Failure(output + ": already exists; use --force to replace it");
        break;
      case OutputTarget::Link:
        if (!arguments.force) {
          throw Failure(output +
                        ": already exists, as a symbolic link; use --force to replace the link "
                        "(never what it points to)");
        }
        break;
      case OutputTarget::Stream:
        if (picture) {
          throw Failure(output + ": is a device or FIFO; pictures are written to files only");
        }
        break;  // written to directly, as a pipe
      case OutputTarget::Folder:
        throw Failure(output + ": is a folder");
      case OutputTarget::Other:
        throw Failure(output + ": is " + OtherTargetKind(output) +
                      ", not a file; outputs never replace one");
    }
  }
}

// A seed from the system's entropy source, so that renders started together differ.
uint32_t DrawSeed() {
  std::random_device entropy;
  return static_cast<uint32_t>(entropy());
}

// What made the render, after the input's name in the picture's title: "preset halo, --set
// mix=1@2.5, --automate cues.txt, --channel 2, --gain -6 dB, seed 7".
std::string PictureTitle(const ResolvedValues& resolved, const RenderOptions& options) {
  std::string title = resolved.presetNames.empty() ? std::string("default settings")
                                                   : "preset " + resolved.presetNames;
  if (!resolved.setsText.empty()) title += ", --set " + resolved.setsText;
  if (!resolved.automationSources.empty()) title += ", " + resolved.automationSources;
  if (options.channel > 0) title += ", --channel " + std::to_string(options.channel);
  if (options.level.gainDb != 0.0)
    title += ", --gain " + FormatNumber(options.level.gainDb) + " dB";
  // Dereferences the seed, so it must be set by now; MakeOptions calls this last, when the
  // channel, gain and seed the title reads are in place.
  return title + ", seed " + std::to_string(*options.session.seed);
}

// Where an option and the record can both give a value, the option wins, then the record, then a
// default. The resulting options serve all jobs of the command, so nothing in them may depend on a
// single input.
RenderOptions MakeOptions(const RenderArguments& arguments, const ParameterCatalog& catalog,
                          const std::optional<RenderRecord>& record) {
  RenderOptions options;
  // The record's frame length is turned back into text so that it passes the same check for 1 to
  // 65536 as a typed one.
  const std::string frame = !arguments.frame.empty() ? arguments.frame
                            : record                 ? std::to_string(record->frame)
                                                     : "512";
  options.session.frameLength =
      static_cast<int32_t>(WholeOption("--frame", frame, 1, 65536, "a frame length in samples"));
  options.session.pinFormat = PinFormat(!arguments.pinFormat.empty() ? arguments.pinFormat
                                        : record                     ? record->pinFormat
                                                                     : "float32");
  const ResolvedValues resolved = ResolveValues(arguments, catalog, record);
  options.session.values = resolved.values;
  options.automation = resolved.automation;
  // One seed serves all jobs. A drawn seed is copied into the record below like a given one, which
  // lets a later --from use it again.
  options.session.seed =
      !arguments.seed.empty()
          ? static_cast<uint32_t>(WholeOption("--seed", arguments.seed, 0, 4294967295LL))
      : record ? record->seed
               : DrawSeed();
  if (!arguments.tail.empty()) {
    options.tailSeconds = NumberOption("--tail", arguments.tail, 0.0, 3600.0, "seconds");
  } else if (record) {
    options.tailSeconds = record->tail;
  }
  options.channel = !arguments.channel.empty()
                        ? static_cast<int32_t>(WholeOption("--channel", arguments.channel, 1, 1024,
                                                           "a channel number"))
                    : record ? record->channel
                             : 0;
  options.level.gainDb = !arguments.gain.empty()
                             ? NumberOption("--gain", arguments.gain, -120.0, 60.0, "a level in dB")
                         : record ? record->gainDb
                                  : 0.0;
  if (!arguments.normalize.empty()) {
    options.level.normalizeDbfs =
        NumberOption("--normalize", arguments.normalize, -120.0, 0.0, "a peak in dBFS");
  } else if (record) {
    options.level.normalizeDbfs = record->normalizeDbfs;
  }
  options.level.limit = arguments.limit || (record && record->limit);
  if (!arguments.rate.empty()) {
    options.outputRate = static_cast<int32_t>(
        WholeOption("--rate", arguments.rate, 1000, 768000, "a sampling rate in Hz"));
  } else if (record && record->rate != 0) {
    // A recorded rate of 0 means that none was asked for, so outputRate stays unset; value_or(0)
    // below writes the same mark back.
    options.outputRate = record->rate;
  }
  options.verbose = arguments.verbose;
  options.strict = arguments.strict;
  options.jobs =
      static_cast<int32_t>(WholeOption("-j", arguments.jobs, 1, 256, "a number of jobs"));

  // Filled from the resolved options and not from the arguments, so defaults are written out:
  // without --frame the record still says 512.
  RenderRecord& made = options.record;
  made.version = SPARVELUNE_VERSION;
  made.seed = *options.session.seed;
  made.preset = resolved.presetNames;
  made.frame = options.session.frameLength;
  made.pinFormat = host::FormatName(options.session.pinFormat);
  made.channel = options.channel;
  made.gainDb = options.level.gainDb;
  made.normalizeDbfs = options.level.normalizeDbfs;
  made.limit = options.level.limit;
  made.rate = options.outputRate.value_or(0);
  made.automation = resolved.automationText;

  options.pictureTitle = PictureTitle(resolved, options);
  return options;
}

// How one job ended. An empty error means that Render returned, though result.written can still be
// false under --strict.
struct Outcome {
  RenderResult result;
  std::string error;
  bool usage = false;  // the error is a usage error (a type that cannot hold the input's rate)
};

// Runs the jobs on up to `threads` workers while this thread draws the progress bar; it waits
// for the jobs, waking only to redraw, and returns as soon as the last one is done.
std::vector<Outcome> RunJobs(const std::vector<RenderJob>& jobs, const RenderOptions& options,
                             const ParameterCatalog& catalog, int32_t threads, bool quiet) {
  Progress progress(!quiet);
  std::vector<JobProgress*> counters;
  // The counters are all added before a worker starts, so the deque does not grow while Draw walks
  // it, and its elements keep their addresses for the pointers taken here.
  for (size_t i = 0; i < jobs.size(); ++i) counters.push_back(&progress.AddJob());
  // Sized up front, so a worker writes only to the slot of the index it claimed. That needs no
  // lock, and the outcomes stay in job order whichever job finishes first.
  std::vector<Outcome> outcomes(jobs.size());
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::condition_variable changed;
  size_t finished = 0;
  auto work = [&] {
    // fetch_add gives each index to one worker. With 3 jobs and 2 workers the counter ends at 5,
    // because each worker draws one index past the end before it stops.
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
      // An exception leaving a thread's function would terminate the process, so errors are stored
      // in the outcome. std::bad_alloc has to be caught before std::exception, its base, or its
      // own message would be lost.
      try {
        outcomes[i].result = Render(jobs[i], options, catalog, *counters[i]);
      } catch (const UsageError& error) {
        outcomes[i].error = error.what();
        outcomes[i].usage = true;
      } catch (const std::bad_alloc&) {
        outcomes[i].error = OutOfMemoryMessage();
      } catch (const std::exception& error) {
        outcomes[i].error = error.what();
      }
      // The count changes under the same lock the main thread holds when it tests it, so the last
      // notification cannot fall between that test and the wait.
      const std::lock_guard<std::mutex> guard(lock);
      ++finished;
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  const auto count = static_cast<size_t>(std::max(1, threads));
  // No more workers than jobs: -j 8 with 3 inputs starts 3.
  for (size_t i = 0; i < std::min(count, jobs.size()); ++i) workers.emplace_back(work);
  {
    std::unique_lock<std::mutex> guard(lock);
    // The count is tested again after each wake, so a spurious wake or a timeout does no harm.
    while (finished < jobs.size()) {
      if (progress.enabled()) {
        changed.wait_for(guard, std::chrono::milliseconds(100));
        // Drawing happens without the lock, so a slow terminal does not hold up workers that are
        // reporting a finished job.
        guard.unlock();
        progress.Draw();
        guard.lock();
      } else {
        changed.wait(guard);
      }
    }
  }
  // The workers use this function's locals by reference and must end before those go away;
  // destroying a thread that is still joinable would also terminate the process.
  for (std::thread& worker : workers) worker.join();
  progress.Finish();
  // Comes after the join, so no job is still running when it is called.
  ReleasePictureLibraries();
  return outcomes;
}

}  // namespace

int RunRender(const RenderArguments& given) {
  const ParameterCatalog catalog = ParameterCatalog::Discover();
  const std::optional<RenderRecord> record = LoadRecord(given.from);
  // From here on arguments replaces given, because its input may have been filled in from the
  // record.
  const RenderArguments arguments = WithRecordInput(given, record);
  const RenderOptions options = MakeOptions(arguments, catalog, record);
  const std::vector<RenderJob> jobs = PlanJobs(arguments, record, options.outputRate);
  CheckOutputs(jobs, arguments);
  const bool toStdout =
      std::any_of(jobs.begin(), jobs.end(), [](const RenderJob& job) { return job.output == "-"; });
  // When a job writes its audio to standard output, the reports must not mix with it and go to
  // stderr.
  std::FILE* reports = toStdout ? stderr : stdout;
  int code = ExitOk;
  const std::vector<Outcome> outcomes =
      RunJobs(jobs, options, catalog,
              static_cast<int32_t>(WholeOption("-j", arguments.jobs, 1, 256, "a number of jobs")),
              arguments.quiet);
  for (size_t i = 0; i < outcomes.size(); ++i) {
    const Outcome& outcome = outcomes[i];
    if (!outcome.error.empty()) {
      std::fprintf(stderr, "sparvelune: %s\n", Printable(outcome.error).c_str());
      // A usage error outranks a failure, and a strict refusal counts only while the code is still
      // ExitOk: strict, failure, strict ends as ExitFailure.
      if (code != ExitUsage) code = outcome.usage ? ExitUsage : ExitFailure;
      continue;
    }
    const RenderResult& result = outcome.result;
    if (!arguments.quiet) {
      for (const std::string& note : result.notes) {
        std::fprintf(stderr, "sparvelune: note: %s\n", Printable(note).c_str());
      }
    }
    // Under --strict the warnings are shown even with --quiet, since they are the reason an output
    // was not written.
    if (!arguments.quiet || arguments.strict) {
      for (const std::string& warning : result.warnings) {
        std::fprintf(stderr, "sparvelune: warning: %s\n", Printable(warning).c_str());
      }
    }
    if (!result.written) {
      std::fprintf(stderr, "sparvelune: %s: not written: --strict makes the warnings failures\n",
                   jobs[i].output == "-" ? "standard output" : jobs[i].output.c_str());
      if (code == ExitOk) code = ExitStrict;
    } else if (!arguments.quiet) {
      // fputs prints the report as it stands, so a % in it is not taken as a format.
      std::fputs(result.report.c_str(), reports);
    }
  }
  return code;
}

}  // namespace sparvelune::tools
