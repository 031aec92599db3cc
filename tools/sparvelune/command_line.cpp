// The option table, CLI11 set up from it, messages in plain words, and the manual page.
#include "tools/sparvelune/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tools/sparvelune/activity.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/info_command.h"
#include "tools/sparvelune/listing.h"
#include "tools/sparvelune/parameter_catalog.h"
#include "tools/sparvelune/printable.h"

namespace sparvelune::tools {
namespace {

// Turns the argument vector into one subcommand run and an exit status. Two static tables carry
// the text: the render options, which are both registered with CLI11 and printed in the manual
// page, and the visible subcommands, which also feed the spelling suggestions. RunCommandLine
// builds the CLI11 app, looks for a misplaced optional value before parsing, lets CLI11 fill local
// variables by reference, rejects leftover arguments, and only then dispatches. CLI11 is told to
// keep unknown arguments rather than throw, so their messages can be worded here with the nearest
// known name.
enum class Takes { Text, List, Flag, OptionalText };

// One render option. Of the three member pointers, exactly one is set, and it must be the one that
// takes calls for: AddRows picks the pointer by takes and applies it unchecked, so a mismatch
// would apply a null member pointer.
struct OptionRow {
  const char* names;  // as CLI11 takes them: "-o,--output"
  const char* value;  // the value's name in help, "" for flags
  const char* help;
  Takes takes;
  // Serves both Text and OptionalText rows, since an optional value is also stored as a string.
  std::string RenderArguments::*text = nullptr;
  std::vector<std::string> RenderArguments::*list = nullptr;
  bool RenderArguments::*flag = nullptr;
};

// Text, List and Flag build rows whose kind and member pointer agree, so a plain option cannot be
// entered with the wrong pairing. The --normalize row has no such helper and spells out its
// fields.
OptionRow Text(const char* names, const char* value, std::string RenderArguments::*field,
               const char* help) {
  return {names, value, help, Takes::Text, field, nullptr, nullptr};
}
OptionRow List(const char* names, const char* value,
               std::vector<std::string> RenderArguments::*field, const char* help) {
  return {names, value, help, Takes::List, nullptr, field, nullptr};
}
// The empty value name keeps AddRows from setting a type name and ManualPage from printing a value
// after the option.
OptionRow Flag(const char* names, bool RenderArguments::*field, const char* help) {
  return {names, "", help, Takes::Flag, nullptr, nullptr, field};
}

using A = RenderArguments;

// Built on the first call and kept until the program ends, so callers may hold the reference. Row
// order is the order in the manual page. A name without dashes, such as INPUT, makes CLI11
// register a positional argument, and text in braces after a flag name is the value a bare flag
// stands for.
const std::vector<OptionRow>& RenderRows() {
  static const std::vector<OptionRow> rows = {
      List("INPUT", "INPUT", &A::inputs,
           "Audio files to render (WAV, FLAC, AIFF, OGG, ... as libsndfile reads them); - reads "
           "standard input"),
      Text("-o,--output", "FILE", &A::output,
           "Output file for one input; its extension picks the type (.wav .flac .aiff .ogg "
           ".opus ...); - writes standard output. Default: NAME-sparvelune.wav (the extension of "
           "-t, if given) in the current folder, or standard output for input -"),
      Text("--output-dir", "DIR", &A::outputDir,
           "Folder for the outputs, made if missing, each named NAME-sparvelune.wav (the "
           "extension of -t, if given; stdin-sparvelune.wav for input -)"),
      Text("-t,--type", "TYPE", &A::type,
           "Output file type, overriding the extension: wav, flac, aiff, ogg, opus, au, caf, "
           "w64, rf64, mp3; also the extension of the outputs the command names. Default for "
           "standard output: au, which streams"),
      List("--set", "NAME=VALUE[@TIME]", &A::sets,
           "Set a parameter (repeatable): the registered name or its short form (see "
           "`sparvelune params`); ranges LOW:HIGH, switches on|off. With @TIME (seconds) the "
           "value is set at that moment of the render"),
      List("--preset", "NAME|FILE", &A::presets,
           "A built-in preset (see `sparvelune presets`) or a preset file of NAME = VALUE lines; "
           "several apply in order, and --set values apply on top"),
      List("--automate", "FILE", &A::automate,
           "Set parameters while rendering, from a file of TIME NAME=VALUE lines (seconds; "
           "names and values as --set takes them); each value is set at its exact sample"),
      Text("--from", "FILE", &A::from,
           "Take every setting from the metadata of an earlier render (see `sparvelune info`): "
           "with the same input it gives the same bytes. Options given as well override it. "
           "Without INPUT, the input the record names (found in the current folder or beside "
           "FILE)"),
      Text("--seed", "N", &A::seed,
           "Seed of the effect's random generator, 0 to 4294967295: the same input, settings "
           "and seed give the same output. Default: drawn from the system's entropy (-v prints "
           "it; every output stores it)"),
      Text("--tempo", "BPM", &A::tempo,
           "Tempo for note values given to delay and duration in place of ms (1/8, 1/8. "
           "dotted, 1/8T triplet; 1/64 to 4/1), 1 to 1000 BPM, as a plug-in synced to a host "
           "at that tempo takes them: --set delay=1/8:1/2 --tempo 96. Default: 120"),
      Text("--tail", "SECONDS", &A::tail,
           "Seconds of silence rendered after the input so that delayed grains and feedback "
           "ring out, 0 to 3600. Default: from the delay, duration and feedback"),
      Text("--frame", "N", &A::frame, "Host frame length in samples, 1 to 65536. Default: 512"),
      Text("--pin-format", "FORMAT", &A::pinFormat,
           "Samples that cross the pins: int16, int32, float32 or float64. Default: float32"),
      Text("--bits", "BITS", &A::bits,
           "Output sample type: 16, 24, 32, float or double. Default: 24 for PCM files"),
      Text("--channel", "N", &A::channel,
           "Render only this channel of the input (1 is the first). Default: the mean of all "
           "channels"),
      Text("-j,--jobs", "N", &A::jobs, "Render this many inputs in parallel, 1 to 256. Default: 1"),
      Text("--gain", "DB", &A::gain,
           "Gain applied to both outputs after the effect, -120 to 60 dB. Default: 0"),
      {"--normalize{-1}", "[=DBFS]",
       "Scale the whole render so that its peak is at DBFS (-120 to 0; default -1 dBFS), given "
       "after = (--normalize=-3); the render is held in a temporary file of doubles until its "
       "peak is known",
       Takes::OptionalText, &A::normalize, nullptr, nullptr},
      Flag("--limit", &A::limit,
           "Soft-limit the outputs: samples below -6 dBFS pass unchanged, louder ones bend "
           "smoothly towards -0.1 dBFS, which they never pass, so nothing clips"),
      Text("--rate", "HZ", &A::rate,
           "Resample the output to this rate, 1000 to 768000 Hz (libsoxr, very high quality). "
           "Default: the input's; .opus outputs take 48000"),
      Text("--spectrogram", "FILE.png", &A::spectrogram,
           "Also draw spectrograms of the input and both outputs into a PNG picture (one input)"),
      Text("--spectrogram-dir", "DIR", &A::spectrogramDir,
           "Draw one picture per input, DIR/NAME.png (DIR/stdin.png for input -); the folder is "
           "made if missing"),
      Flag("-f,--force", &A::force, "Replace outputs that exist"),
      Flag("-v,--verbose", &A::verbose,
           "Print every parameter as the effect stored it (it clamps), and the seed"),
      Flag("-q,--quiet", &A::quiet, "Print nothing but errors"),
      Flag("--strict", &A::strict,
           "Treat every warning as a failure: the output is not written and the exit status "
           "is 3"),
  };
  return rows;
}

// The synopsis appears only in the manual page; name and help go to CLI11 as well.
struct CommandRow {
  const char* name;
  const char* synopsis;
  const char* help;
};

// The order matters: RunCommandLine takes rows 0 to 3 by index and attaches the options of render,
// info, params and presets to them. Moving a row without changing those indexes would give a
// command another one's name and help.
const CommandRow kCommands[] = {
    {"render", "render [INPUT...] [OPTIONS]",
     "Render audio files through the effect into stereo files. Without INPUT, render a "
     "built-in plucked arpeggio with the \"murmuration\" preset into sparvelune-demo.wav (or "
     "-o OUTPUT) and its spectrogram beside it (sparvelune-demo.png)."},
    {"info", "info FILE",
     "Show an audio file's type, length and metadata, and the settings of the render that made "
     "it, with the command that renders it again."},
    {"params", "params [NAME] [--json]",
     "List the effect's sixteen parameters as it registers them: index, name, kind, limits, "
     "default and what each does. With NAME (any name --set takes), tell that one in full: "
     "what it does to the sound, how it is coupled with other values and the rules of its "
     "values."},
    {"presets", "presets",
     "List the built-in presets in the preset file format (copy one to start a file)."},
};

constexpr const char* kDescription =
    "Sparvelune: a granular-synthesis effect, rendered from the command line.";
// Printed under the --help text and as the manual page's EXIT STATUS section, so a change to the
// statuses must be made here too.
constexpr const char* kFooter =
    "Exit status: 0 success, 1 a file or the effect failed, 2 a usage error, 3 --strict and a "
    "warning.";

// The candidates for a mistyped command. The manual subcommand is not in the table, so it is never
// suggested.
std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandRow& row : kCommands) names.emplace_back(row.name);
  return names;
}

// Collects the spellings a user could have meant. CLI11 keeps long names without their dashes, so
// these are put back to compare like with like; positionals and short forms such as -o add
// nothing.
std::vector<std::string> LongNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// Levenshtein distance: the fewest insertions, deletions and substitutions that turn a into b. One
// row of the usual table is enough, because each cell needs only its left, upper and upper-left
// neighbours. Swapping two letters counts as two edits, so "tpye" is 2 away from "type".
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  // The row for an empty prefix of a: reaching the first j characters of b takes j insertions.
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // The upper-left neighbour, which has to be saved before row[0] is overwritten with the cost
    // of deleting i characters.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Kept because the next line replaces it, while the following column still needs it as its
      // diagonal.
      const size_t above = row[j];
      // In order: delete from a, insert from b, or go diagonally, which is free when the
      // characters match and costs 1 when they differ.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The option a CLI11 message begins with ("--output: At Most 1 required ..."), or "".
std::string OptionOf(const std::string& message) {
  const size_t colon = message.find(':');
  // A colon was found, so the message is not empty and message[0] can be read.
  if (colon == std::string::npos || message[0] != '-') return "";
  std::string names = message.substr(0, colon);
  // With several names the last one is kept: "-o,--output: ..." gives "--output".
  const size_t comma = names.rfind(',');
  return comma == std::string::npos ? names : names.substr(comma + 1);
}

// The words for a parse error, never CLI11's own text.
std::string Explain(const CLI::ParseError& error, const CLI::App& app) {
  const std::string message = error.what();
  const std::string option = OptionOf(message);
  // Needs the option's name as well as the error type; without a name the general message at the
  // end is used.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && !option.empty()) {
    // The choice rests on the wording of CLI11's message: one that ends in " missing" means the
    // option came without its value. An update of CLI11 that rewords it would send such errors to
    // the "given more than once" text below.
    if (message.ends_with(" missing")) {
      std::string value = "a value";
      // The empty filter asks for all registered subcommands. Without an argument, get_subcommands
      // would return only those already parsed.
      for (const CLI::App* command : app.get_subcommands({})) {
        // The no_throw form returns null for a command that lacks the option, which is expected
        // for most of them here.
        const CLI::Option* found = command->get_option_no_throw(option);
        if (found != nullptr && !found->get_type_name().empty()) value = found->get_type_name();
      }
      return option + ": needs a value, " + value + "; see sparvelune render --help";
    }
    return option +
           ": given more than once; give it once (to render several inputs, list them "
           "and use --output-dir)";
  }
  // Other errors that name an option, such as a value CLI11 could not convert.
  if (!option.empty()) {
    return option + ": not understood here; see sparvelune render --help for what it takes";
  }
  return "the command line could not be read; see sparvelune --help";
}

// An argument that no option or command took.
std::string Unexpected(const std::string& argument, const std::string& where,
                       const std::vector<std::string>& candidates) {
  // A leading dash alone decides whether the argument is described as an option or as a command or
  // stray word.
  const bool option = !argument.empty() && argument[0] == '-';
  std::string text = where.empty() ? "" : where + ": ";
  if (option) {
    text += "unknown option " + argument;
  } else if (where.empty()) {
    text += "unknown command \"" + argument + "\"";
  } else {
    // A stray word after a known command gets no suggestion, since the candidates for a command
    // are option names.
    return text + "unexpected argument \"" + argument + "\"; see sparvelune " + where + " --help.";
  }
  // Anything from = on is cut off before comparing, so "--outptu=x.wav" is looked up as
  // "--outptu", which is 2 edits from "--output" and gets it suggested.
  const std::string nearest = Nearest(argument.substr(0, argument.find('=')), candidates);
  text += nearest.empty() ? "." : "; did you mean " + nearest + "?";
  if (!option) text += " The commands are render, info, params and presets.";
  if (option) text += " See sparvelune " + (where.empty() ? "" : where + " ") + "--help.";
  return text;
}

// True when strtod consumes the whole text: "-3" and "1e3" pass, while "3dB" stops early and the
// empty string fails. Words strtod knows, such as "inf", count as numbers too.
bool IsNumber(const char* text) {
  char* end = nullptr;
  std::strtod(text, &end);
  return *text != '\0' && end != text && *end == '\0';
}

// An option whose value is optional takes it only as --option=VALUE: a bare --option is its
// default, and a number after it would be read as an input. Returns the message for such a
// number, or "".
std::string BareOptionalValue(int argc, char** argv) {
  // Stops one short of the end, because an option in last place has no following argument to
  // inspect.
  for (int i = 1; i + 1 < argc; ++i) {
    // After a bare -- the arguments are positional, so a number there is an input by intent.
    if (std::strcmp(argv[i], "--") == 0) break;
    for (const OptionRow& row : RenderRows()) {
      if (row.takes != Takes::OptionalText) continue;
      const std::string names = row.names;
      // Drops the default in braces: "--normalize{-1}" becomes "--normalize".
      const std::string name = names.substr(0, names.find('{'));
      // The whole argument must equal the name, so "--normalize=-3" passes untouched, while
      // "--normalize -3" is reported. A following argument that is not a number is left to be read
      // as an input.
      if (name == argv[i] && IsNumber(argv[i + 1])) {
        return name + " " + argv[i + 1] + ": " + name + " takes its value after =, as " + name +
               "=" + argv[i + 1] + " (alone, " + name + " means its default)";
      }
    }
  }
  return "";
}

// Help as CLI11 formats it, without the default value written into a flag's name
// ("--normalize{-1}" is shown as "--normalize").
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    const size_t brace = name.find('{');
    // Erases both braces and what lies between them. In "--normalize{-1}" the braces are at 11 and
    // 14, so 14 - 11 + 1 = 4 characters go.
    if (brace != std::string::npos) name.erase(brace, name.find('}', brace) - brace + 1);
    return name;
  }
};

// Registers the table on a command. CLI11 keeps references to the fields and writes them during
// parsing, so arguments must stay alive and in place until parse has returned.
void AddRows(CLI::App& command, RenderArguments& arguments) {
  for (const OptionRow& row : RenderRows()) {
    CLI::Option* option = nullptr;
    switch (row.takes) {
      case Takes::Text:
        option = command.add_option(row.names, arguments.*row.text, row.help);
        break;
      case Takes::List:
        option = command.add_option(row.names, arguments.*row.list, row.help);
        break;
      case Takes::Flag:
        option = command.add_flag(row.names, arguments.*row.flag, row.help);
        break;
      case Takes::OptionalText:
        // Registered as a flag so that it does not consume the next argument: a bare --normalize
        // stores the braces' default, "-1", and --normalize=-3 stores "-3".
        option = command.add_flag(row.names, arguments.*row.text, row.help);
        break;
    }
    if (*row.value != '\0') option->type_name(row.value);
  }
}

// Escapes plain text for roff: a backslash becomes \e and a hyphen \-, so that it prints as a real
// minus and can be copied as an option. Text that already holds roff markup must not pass through
// here.
std::string Roff(std::string text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\') {
      escaped += "\\e";
    } else if (c == '-') {
      escaped += "\\-";
    } else {
      escaped += c;
    }
  }
  // A line that begins with a dot or an apostrophe would be read as a roff request; the zero-width
  // \& in front prevents that. Only the start of the text is guarded, which is enough while the
  // table texts contain no line breaks.
  if (!escaped.empty() && (escaped[0] == '.' || escaped[0] == '\'')) escaped = "\\&" + escaped;
  return escaped;
}

}  // namespace

std::string Nearest(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  // One more than the largest distance accepted, so an empty or distant candidate list leaves best
  // empty.
  size_t bestDistance = 3;
  for (const std::string& candidate : candidates) {
    const size_t distance = Distance(word, candidate);
    // Strictly less, so the earliest of several equally close candidates wins.
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  // Short words get one edit, since two would match almost anything: "rendr" finds "render" at
  // distance 1, but "inof", four letters long and 2 away from "info", finds nothing. An option's
  // dashes count towards the length.
  const size_t allowed = word.size() >= 5 ? 2 : 1;
  return bestDistance <= allowed ? best : "";
}

// Joins fixed roff requests with table text passed through Roff. The version is pasted in by
// literal concatenation, so SPARVELUNE_VERSION must be a string literal.
std::string ManualPage() {
  std::string page =
      ".TH SPARVELUNE 1 \"\" \"sparvelune " SPARVELUNE_VERSION "\" \"User Commands\"\n";
  page += ".SH NAME\nsparvelune \\- render audio through a granular\\-synthesis effect\n";
  page += ".SH SYNOPSIS\n";
  for (const CommandRow& row : kCommands)
    page += ".B sparvelune\n" + Roff(row.synopsis) + "\n.br\n";
  page += ".SH DESCRIPTION\n" + Roff(kDescription) + "\n.SH COMMANDS\n";
  for (const CommandRow& row : kCommands) {
    page += ".TP\n.B " + Roff(row.name) + "\n" + Roff(row.help) + "\n";
  }
  page += ".SH RENDER OPTIONS\n";
  for (const OptionRow& row : RenderRows()) {
    std::string names = row.names;
    names = names.substr(0, names.find('{'));
    std::string shown;
    // Puts a space after each comma between names. For "-o,--output" the first pass takes 0 to 2
    // and moves start to 3; the second finds no comma, takes the rest up to 11 and sets start to
    // 12, which ends the loop.
    for (size_t start = 0; start <= names.size();) {
      const size_t comma = std::min(names.find(',', start), names.size());
      shown += (shown.empty() ? "" : ", ") + names.substr(start, comma - start);
      start = comma + 1;
    }
    page += ".TP\n\\fB" + Roff(shown) + "\\fR";
    // The INPUT row has the same text as name and value, and would otherwise be printed twice.
    if (*row.value != '\0' && shown != row.value) page += " \\fI" + Roff(row.value) + "\\fR";
    page += "\n" + Roff(row.help) + "\n";
  }
  page += ".SH EXIT STATUS\n" + Roff(kFooter) + "\n";
  return page;
}

int RunCommandLine(int argc, char** argv) {
  CLI::App app(
      std::string(kDescription) + "\nStart with `sparvelune render` to hear the built-in demo.",
      "sparvelune");
  app.set_version_flag("--version", std::string("sparvelune ") + SPARVELUNE_VERSION);
  app.footer(kFooter);
  // Keeps unknown arguments in remaining() instead of raising CLI11's own error, so that
  // Unexpected can describe them after parsing.
  app.allow_extras();
  // Set before any subcommand is added, because a subcommand copies its parent's formatter when it
  // is created.
  app.formatter(std::make_shared<HelpFormatter>());

  // These locals are the targets that parsing fills, so they are declared ahead of the
  // registrations and used only after parse succeeds.
  RenderArguments render;
  std::string infoFile;
  bool json = false;
  CLI::App* renderCommand = app.add_subcommand(kCommands[0].name, kCommands[0].help);
  renderCommand->allow_extras();
  AddRows(*renderCommand, render);
  CLI::App* info = app.add_subcommand(kCommands[1].name, kCommands[1].help);
  // The one required argument in the whole command line, which is why the RequiredError handler
  // below can name info without looking at the error.
  info->add_option("FILE", infoFile, "The audio file")->required();
  CLI::App* params = app.add_subcommand(kCommands[2].name, kCommands[2].help);
  std::string parameterName;
  params->add_option("NAME", parameterName, "A parameter to tell in full");
  params->add_flag("--json", json, "Print them as JSON");
  CLI::App* presets = app.add_subcommand(kCommands[3].name, kCommands[3].help);
  std::string manualFile;
  CLI::App* manual = app.add_subcommand("manual", "Write the manual page (roff)");
  manual->add_option("FILE", manualFile, "Where to write it; default standard output");
  // An empty group name hides the command from --help; it still parses and runs.
  manual->group("");

  // Has to come before parse: CLI11 would take the number after a bare --normalize as an INPUT
  // file, and the mistake would surface only as a missing file.
  if (const std::string bare = BareOptionalValue(argc, argv); !bare.empty()) {
    std::fprintf(stderr, "sparvelune: %s\n", Printable(bare).c_str());
    return ExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    // Help and version requests arrive as exceptions derived from ParseError, so their handlers
    // must stand before the general one. For them exit prints the text and returns 0.
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::RequiredError&) {
    std::fprintf(stderr, "sparvelune: info: give the audio FILE to describe\n");
    return ExitUsage;
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "sparvelune: %s\n", Printable(Explain(error, app)).c_str());
    return ExitUsage;
  }
  try {
    // Without arguments this returns the subcommands that were parsed. If there are none, the
    // first leftover is treated as a mistyped command: "rendr" is answered with "did you mean
    // render?".
    if (app.get_subcommands().empty()) {
      if (!app.remaining().empty()) {
        std::fprintf(stderr, "sparvelune: %s\n",
                     Printable(Unexpected(app.remaining().front(), "", CommandNames())).c_str());
      } else {
        std::fprintf(stderr,
                     "sparvelune: give a command: render, info, params or presets (sparvelune "
                     "--help tells more); `sparvelune render` renders the demo\n");
      }
      return ExitUsage;
    }
    for (CLI::App* command : app.get_subcommands()) {
      // Leftovers of a command are reported first, with that command's own long options as
      // candidates.
      if (!command->remaining().empty()) {
        std::fprintf(stderr, "sparvelune: %s\n",
                     Printable(Unexpected(command->remaining().front(), command->get_name(),
                                          LongNames(*command)))
                         .c_str());
        return ExitUsage;
      }
    }
    // Arguments that no command claimed, such as an unknown option placed before the command name.
    if (!app.remaining().empty()) {
      std::fprintf(stderr, "sparvelune: %s\n",
                   Printable(Unexpected(app.remaining().front(), "", CommandNames())).c_str());
      return ExitUsage;
    }
    // The render returns its own exit status; the other commands fall through to ExitOk at the end
    // unless they throw.
    if (renderCommand->parsed()) return RunRender(render);
    if (info->parsed()) {
      std::fputs(Printable(FileInfo(infoFile)).c_str(), stdout);
    } else if (params->parsed()) {
      const ParameterCatalog catalog = ParameterCatalog::Discover();
      if (!parameterName.empty()) {
        // Thrown rather than returned, so that it is printed and turned into ExitUsage by the
        // handler below.
        if (json) throw UsageError("params: --json lists them all; give NAME or --json");
        std::fputs(ParameterExplanation(catalog.Find(parameterName)).c_str(), stdout);
      } else {
        std::fputs((json ? ParametersJson(catalog) : ParametersTable(catalog)).c_str(), stdout);
      }
    } else if (presets->parsed()) {
      std::fputs(PresetsListing().c_str(), stdout);
    } else if (manual->parsed()) {
      std::FILE* out = manualFile.empty() ? stdout : std::fopen(manualFile.c_str(), "w");
      if (out == nullptr) throw Failure(manualFile + ": cannot write the manual page");
      std::fputs(ManualPage().c_str(), out);
      // stdio buffers its output, so a full disk may show only when the buffer is written out. A
      // named file is closed, whereas stdout is just flushed and stays open.
      if ((out != stdout && std::fclose(out) != 0) || (out == stdout && std::fflush(out) != 0)) {
        throw Failure(manualFile + ": cannot write the manual page");
      }
    }
  } catch (const UsageError& error) {
    std::fprintf(stderr, "sparvelune: %s\n", Printable(error.what()).c_str());
    return ExitUsage;
  } catch (const std::bad_alloc&) {
    // This handler precedes the one for std::exception, from which bad_alloc derives and which
    // would otherwise take it.
    std::fprintf(stderr, "sparvelune: %s\n", OutOfMemoryMessage().c_str());
    return ExitFailure;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sparvelune: %s\n", Printable(error.what()).c_str());
    return ExitFailure;
  }
  return ExitOk;
}

}  // namespace sparvelune::tools
