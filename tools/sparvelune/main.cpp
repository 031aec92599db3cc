// sparvelune: renders audio files through the granular effect, hosting it as a host
// application would, and lists its parameters and presets.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/listing.h"
#include "tools/sparvelune/render_command.h"
#include "tools/sparvelune/temp_file.h"

using namespace sparvelune::tools;

namespace {

void AddRender(CLI::App& app, RenderArguments& arguments) {
  CLI::App* render = app.add_subcommand(
      "render",
      "Render audio files through the effect into stereo files. Without INPUT, render a\n"
      "built-in plucked arpeggio with the \"murmuration\" preset into sparvelune-demo.wav (or\n"
      "-o OUTPUT) and its spectrogram beside it (sparvelune-demo.png).");
  render->add_option("INPUT", arguments.inputs,
                     "Audio files to render (WAV, FLAC, AIFF, OGG, ... as libsndfile reads them)");
  render->add_option("-o,--output", arguments.output,
                     "Output file for one input; its extension picks the type (.wav .flac .aiff "
                     ".ogg ...). Default: NAME-sparvelune.wav in the current folder");
  render->add_option("--output-dir", arguments.outputDir,
                     "Folder for the outputs, each named NAME-sparvelune.wav");
  render
      ->add_option("--set", arguments.sets,
                   "Set a parameter, NAME=VALUE (repeatable): the registered name or its short "
                   "form (see `sparvelune params`); ranges LOW:HIGH, switches on|off")
      ->type_name("NAME=VALUE");
  render
      ->add_option("--preset", arguments.preset,
                   "A built-in preset (see `sparvelune presets`) or a preset file of NAME = "
                   "VALUE lines; --set values apply on top")
      ->type_name("NAME|FILE");
  render->add_option("--seed", arguments.seed,
                     "Seed of the effect's random generator: the same input, settings and seed "
                     "give the same output. Default: the effect seeds itself from the clock");
  render
      ->add_option("--tail", arguments.tail,
                   "Seconds of silence rendered after the input so that delayed grains and "
                   "feedback ring out. Default: from the delay, duration and feedback")
      ->type_name("SECONDS");
  render->add_option("--frame", arguments.frame, "Host frame length in samples")
      ->capture_default_str();
  render->add_option("--pin-format", arguments.pinFormat, "Samples that cross the pins")
      ->check(CLI::IsMember({"int16", "int32", "float32", "float64"}))
      ->capture_default_str();
  render
      ->add_option("--bits", arguments.bits,
                   "Output sample type: 16, 24, 32, float or double. Default: 24 for PCM files")
      ->check(CLI::IsMember({"16", "24", "32", "float", "double"}));
  render
      ->add_option("--channel", arguments.channel,
                   "Render only this channel of the input (1 is the first). Default: the mean "
                   "of all channels")
      ->check(CLI::PositiveNumber);
  render->add_option("-j,--jobs", arguments.jobs, "Render this many inputs in parallel")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  render
      ->add_option("--spectrogram", arguments.spectrogram,
                   "Also write spectrograms of the input and both outputs as a PNG picture")
      ->type_name("FILE.png");
  render->add_flag("-f,--force", arguments.force, "Replace outputs that exist");
  render->add_flag("-v,--verbose", arguments.verbose,
                   "Print every parameter as the effect stored it (it clamps)");
  render->add_flag("-q,--quiet", arguments.quiet, "Print nothing but errors");
  render->callback([&arguments] { throw CLI::RuntimeError(RunRender(arguments)); });
}

void AddParams(CLI::App& app, bool& json) {
  CLI::App* params = app.add_subcommand(
      "params",
      "List the effect's sixteen parameters as it registers them: index, name, kind, "
      "limits, default");
  params->add_flag("--json", json, "Print them as JSON");
  params->callback([&json] {
    const ParameterCatalog catalog = ParameterCatalog::Discover();
    std::fputs((json ? ParametersJson(catalog) : ParametersTable(catalog)).c_str(), stdout);
  });
}

void AddPresets(CLI::App& app) {
  CLI::App* presets = app.add_subcommand(
      "presets", "List the built-in presets in the preset file format (copy one to start a file)");
  presets->callback([] { std::fputs(PresetsListing().c_str(), stdout); });
}

}  // namespace

int main(int argc, char** argv) {
  TempFile::InstallInterruptCleanup();
  CLI::App app(
      "Sparvelune: a granular-synthesis effect, rendered from the command line.\n"
      "Start with `sparvelune render` to hear the built-in demo.",
      "sparvelune");
  app.set_version_flag("--version", std::string("sparvelune ") + SPARVELUNE_VERSION);
  app.require_subcommand(1);
  app.footer("Exit status: 0 success, 1 a file or the effect failed, 2 a usage error.");

  RenderArguments render;
  bool json = false;
  AddRender(app, render);
  AddParams(app, json);
  AddPresets(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& done) {
    return done.get_exit_code();
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? ExitOk : ExitUsage;
  } catch (const UsageError& error) {
    std::fprintf(stderr, "sparvelune: %s\n", error.what());
    return ExitUsage;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sparvelune: %s\n", error.what());
    return ExitFailure;
  }
  return ExitOk;
}
