// Where a render's files go when the command names them: folders of --output-dir and
// --spectrogram-dir made as needed, the extension of -t, a name for standard input, a note for
// a type that keeps no record, and the input that --from finds in its record.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "command_fixture.h"

namespace sparvelune::testing {
namespace {

struct ExpectedFile {
  const char* name;
  const char* start;  // its first bytes, or ""
};

TEST_F(CommandTest, CommandNamesItsFilesAndMakesTheirFolders) {
  WriteAudio("in.wav", {SineBurst(440.0, 0.3, 0.2, 0.2)});
  const std::vector<std::string> inputs = Files();
  const struct {
    const char* line;  // run in the scratch folder, $SPARVELUNE naming the command
    int exitCode;
    const char* message;  // on stderr, or ""
    std::vector<ExpectedFile> files;
  } cases[] = {
      {"\"$SPARVELUNE\" render in.wav --output-dir made/deeper --spectrogram-dir pictures/new -q",
       0,
       "",
       {{"made/deeper/in-sparvelune.wav", "RIFF"}, {"pictures/new/in.png", "\x89PNG"}}},
      {"\"$SPARVELUNE\" render in.wav -t flac -q", 0, "", {{"in-sparvelune.flac", "fLaC"}}},
      {"\"$SPARVELUNE\" render in.wav -t FLAC --output-dir out -q",
       0,
       "",
       {{"out/in-sparvelune.flac", "fLaC"}}},
      {"\"$SPARVELUNE\" render -t ogg --tail 0 -q",
       0,
       "",
       {{"sparvelune-demo.ogg", "OggS"}, {"sparvelune-demo.png", "\x89PNG"}}},
      {"cat in.wav | \"$SPARVELUNE\" render - --output-dir out --spectrogram-dir out -q",
       0,
       "",
       {{"out/stdin-sparvelune.wav", "RIFF"}, {"out/stdin.png", "\x89PNG"}}},
      {"\"$SPARVELUNE\" render in.wav -o x.w64",
       0,
       "note: x.w64: this file type carries no render record",
       {{"x.w64", "riff"}}},
      {"\"$SPARVELUNE\" render in.wav -o x.w64 && \"$SPARVELUNE\" render in.wav --from x.w64",
       2,
       "--from x.w64: this file type carries no render record",
       {{"x.w64", "riff"}}},
      // --from without an input renders the input its record names, found here or beside it.
      {"\"$SPARVELUNE\" render in.wav -o made.wav -q && \"$SPARVELUNE\" render --from made.wav",
       0,
       "note: --from made.wav: rendering in.wav, the input its record names",
       {{"made.wav", "RIFF"}, {"in-sparvelune.wav", "RIFF"}}},
      {"mkdir sub && cp in.wav sub/other.wav && \"$SPARVELUNE\" render sub/other.wav -o "
       "sub/made.wav -q && \"$SPARVELUNE\" render --from sub/made.wav",
       0,
       "note: --from sub/made.wav: rendering sub/other.wav, the input its record names",
       {{"sub/other.wav", "RIFF"}, {"sub/made.wav", "RIFF"}, {"other-sparvelune.wav", "RIFF"}}},
      {"cp in.wav lost.wav && \"$SPARVELUNE\" render lost.wav -o made.wav -q && rm lost.wav && "
       "\"$SPARVELUNE\" render --from made.wav",
       2,
       "--from made.wav: that render's input was lost.wav, which is neither in this folder nor "
       "beside made.wav; name it: sparvelune render PATH/lost.wav --from made.wav",
       {{"made.wav", "RIFF"}}},
      {"cat in.wav | \"$SPARVELUNE\" render - -o made.wav -q && \"$SPARVELUNE\" render --from "
       "made.wav",
       2,
       "--from made.wav: that render read standard input; give - and pipe the same audio in",
       {{"made.wav", "RIFF"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const CommandResult result = RunShell(c.line);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    if (*c.message != '\0') {
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    } else {
      EXPECT_EQ(result.err, "");
    }
    for (const ExpectedFile& file : c.files) {
      EXPECT_EQ(ReadBytes(file.name).substr(0, std::string(file.start).size()), file.start)
          << file.name;
    }
    // Nothing else appears beside the inputs (folders count as one name each).
    std::vector<std::string> top;
    for (const ExpectedFile& file : c.files) {
      const std::string first = std::string(file.name).substr(0, std::string(file.name).find('/'));
      if (std::find(top.begin(), top.end(), first) == top.end()) top.push_back(first);
    }
    EXPECT_EQ(Files().size(), inputs.size() + top.size());
    for (const std::string& name : Files()) {
      if (std::find(inputs.begin(), inputs.end(), name) == inputs.end()) {
        std::filesystem::remove_all(Path(name));
      }
    }
  }
}

}  // namespace
}  // namespace sparvelune::testing
