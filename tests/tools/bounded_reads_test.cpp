// Preset and automation files are read up to 16 MiB: a larger file, or a device that never
// ends, is refused with a message naming it and the limit, at once rather than after the
// memory runs out. A file of exactly the limit is read. What a message quotes of a file's
// bytes is shown escaped where it is not text.
#include <gtest/gtest.h>

#include <string>

#include "command_fixture.h"

namespace sparvelune::testing {
namespace {

TEST_F(CommandTest, PresetAndAutomationFilesAreReadUpToTheirLimit) {
  constexpr size_t kLimit = size_t{16} << 20;
  WriteAudio("in.wav", {SineBurst(440.0, 0.5, 0.1, 0.1)});
  WriteText("limit.txt", "#" + std::string(kLimit - 2, '-') + "\n");
  WriteText("over.txt", "#" + std::string(kLimit - 1, '-') + "\n");
  const struct {
    std::vector<std::string> options;
    int exitCode;
    const char* message;
  } cases[] = {
      {{"--preset", "/dev/zero"},
       1,
       "/dev/zero: larger than 16 MiB, the limit of preset files (a device that never ends?); "
       "not read"},
      {{"--automate", "/dev/urandom"},
       1,
       "/dev/urandom: larger than 16 MiB, the limit of automation files"},
      {{"--preset", "over.txt"}, 1, "over.txt: larger than 16 MiB, the limit of preset files"},
      {{"--automate", "over.txt"}, 1, "over.txt: larger than 16 MiB, the limit of automation"},
      {{"--preset", "limit.txt"}, 0, ""},
      {{"--automate", "limit.txt"}, 0, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render", "in.wav", "-o", "out.wav", "--force", "--seed", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    const CommandResult result = Run(args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

TEST_F(CommandTest, BytesOfAFileThatAreNotTextAreEchoedEscaped) {
  WriteAudio("in.wav", {SineBurst(440.0, 0.5, 0.1, 0.1)});
  WriteText("escape.txt", "feedback = \x1B[2J\x07\xFF\n");
  WriteText("escape.auto", "0 feedback=\x1B]0;title\x07\n");
  for (const char* option : {"--preset", "--automate"}) {
    const std::string file = std::string(option) == "--preset" ? "escape.txt" : "escape.auto";
    const CommandResult result =
        Run({"render", "in.wav", "-o", "out.wav", "--force", option, file});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_EQ(result.err.find('\x1B'), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\x07'), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\\x1B"), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace sparvelune::testing
