// Warnings: each case the command warns about, with the line it prints on stderr, the output
// it still writes, and under --strict exit status 3 with nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "command_fixture.h"

namespace sparvelune::testing {
namespace {

constexpr int kStrict = 3;

// Each test gets a new fixture, so SetUp writes these inputs again for each. sine.wav draws its
// warnings from the settings alone; the other files bring the property that a warning looks for.
class WarningTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    WriteAudio("sine.wav", {SineBurst(440.0, 0.5, 0.3, 0.3)});
    WriteAudio("loud.wav", {SineBurst(440.0, 0.89, 0.3, 0.3)});  // peak -1 dBFS
    std::vector<double> left = SineBurst(440.0, 0.5, 0.3, 0.3), right = left;
    // The right channel is the left negated, so each pair of samples sums to zero, though either
    // channel alone is as loud as sine.wav.
    for (double& sample : right) sample = -sample;
    WriteAudio("phase.wav", {left, right});
    std::vector<double> damaged = SineBurst(440.0, 0.5, 0.3, 0.3);
    // One NaN and one infinity: the count of 2 in the expected warning comes from these two
    // samples.
    damaged[100] = std::numeric_limits<double>::quiet_NaN();
    damaged[200] = std::numeric_limits<double>::infinity();
    WriteAudio("damaged.wav", {damaged});
    WriteAudio("cut.wav", {SineBurst(440.0, 0.5, 1.0, 1.0)});
    // The header was written for the whole sound, so after the halving it still announces more
    // sample data than the file holds.
    std::filesystem::resize_file(Path("cut.wav"), std::filesystem::file_size(Path("cut.wav")) / 2);
    // Cut inside the data chunk's size field: two of its four bytes are there.
    const std::string bytes = ReadBytes("cut.wav");
    // find gives the start of the four-letter tag, so + 6 keeps the tag and two bytes more: with
    // the tag at byte 36, the file is 42 bytes long.
    WriteText("cut-in-size.wav", bytes.substr(0, bytes.find("data") + 6));
  }
};

TEST_F(WarningTest, EachCaseWarnsOnceAndStrictFails) {
  // The rows probe limits too. A value timed at 2.35 s, the end of the render, is already too
  // late, while 2.3499 s is still in time. A peak of 0.89 raised by 12 dB reaches about 3.5, or
  // +11 dBFS, which gives a warning until --limit is added.
  const struct {
    const char* input;
    std::vector<std::string> settings;
    const char* warning;  // "" for none
    int exitCode;         // without --strict
    // kStrict in the rows that expect a warning and 0 in those that expect none: --strict changes
    // nothing for a render without warnings.
    int strictCode;
  } cases[] = {
      {"loud.wav", {"--set", "mix=1", "--gain", "12"}, "out.wav: output clipped ", 0, kStrict},
      {"loud.wav",
       {"--set", "mix=1", "--gain", "12", "--bits", "float"},
       "sample(s) above full scale (peak +",
       0,
       kStrict},
      {"sine.wav",
       {"--pin-format", "int16", "--set", "gain=24:24", "--set", "mix=0", "--set", "delay=20:40",
        "--set", "duration=10:20", "--set", "grains-per-second=400"},
       "wrapped around on the 16-bit pins",
       0,
       kStrict},
      {"sine.wav",
       {"--pin-format", "int32", "--set", "gain=24:24", "--set", "mix=0", "--set", "delay=20:40",
        "--set", "duration=10:20", "--set", "grains-per-second=400"},
       "sample(s) clipped at the full scale of the 32-bit pins",
       0,
       kStrict},
      {"sine.wav",
       {"--set", "mix=0", "--set", "delay=2000:3000", "--tail", "0"},
       "out.wav: the output is silent (peak -inf dBFS, below -90 dBFS) though the input is not",
       0,
       kStrict},
      {"sine.wav",
       {"--set", "feedback=1.5"},
       "warning: feedback: asked 1.5, the effect stored 1 (its limits are 0 .. 1)",
       0,
       kStrict},
      {"sine.wav",
       {"--set", "delay=30:2000"},
       "warning: duration: changed from 20:50 to 20:30 to stay within the input delay's low bound",
       0,
       kStrict},
      {"sine.wav",
       {"--set", "pan=100:-100"},
       "warning: pan: the range 100:-100 is given high-to-low; the effect stored 100:100",
       0,
       kStrict},
      {"sine.wav",
       {"--set", "delay=0:100"},
       "the settings can produce no grain: the grain duration 5:0 ms is an empty range",
       0,
       kStrict},
      {"sine.wav", {"--set", "freeze=on"}, "freeze is on from the start", 0, kStrict},
      {"phase.wav",
       {"--set", "mix=1"},
       "phase.wav: mixing its 2 channels down lost everything against the loudest channel",
       0,
       kStrict},
      {"cut.wav", {}, "cut.wav: the file ended early", 0, kStrict},
      {"cut-in-size.wav", {}, "cut-in-size.wav: the file ended early", 0, kStrict},
      {"damaged.wav",
       {},
       "damaged.wav: 2 sample(s) were not numbers (NaN or infinity), damage in the file; they "
       "entered the effect as 0",
       0,
       kStrict},
      {"sine.wav",
       {"--set", "delay=100:3000@0.1"},
       "at 0.1 s (--set): delay makes the effect allocate its buffers again while rendering",
       0,
       kStrict},
      {"sine.wav",
       {"--set", "mix=1@99", "--set", "mix=0@100"},
       "at 99 s (--set): after the end of the render (2.35 s with its tail); it and 1 later "
       "value(s) were not set",
       0,
       kStrict},
      {"sine.wav", {"--set", "mix=1@2.35"}, "at 2.35 s (--set): after the end", 0, kStrict},
      {"sine.wav", {"--set", "mix=1@2.3499"}, "", 0, 0},
      {"sine.wav", {"--preset", "halo"}, "", 0, 0},
      {"loud.wav", {"--set", "mix=1", "--gain", "12", "--limit"}, "", 0, 0},
  };
  for (const auto& c : cases) {
    for (const bool strict : {false, true}) {
      std::vector<std::string> args = {"render",  c.input,  "-o", "out.wav",
                                       "--force", "--seed", "1"};
      args.insert(args.end(), c.settings.begin(), c.settings.end());
      if (strict) args.push_back("--strict");
      std::string command;
      for (const std::string& arg : args) command += arg + " ";
      // All rows are checked by the same lines of this loop, so the trace names the command that
      // failed.
      SCOPED_TRACE(command);
      // An out.wav left by the run before would mislead the exists check below. Removing a file
      // that is not there is no error, which covers the first round.
      std::filesystem::remove(Path("out.wav"));
      const CommandResult result = Run(args);
      EXPECT_EQ(result.exitCode, strict ? c.strictCode : c.exitCode) << result.err;
      // An empty text needs its own branch: a search for it matches at 0 in any string and would
      // prove nothing.
      if (*c.warning == '\0') {
        EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
      } else {
        EXPECT_NE(result.err.find(c.warning), std::string::npos) << result.err;
        // The warning is given once.
        EXPECT_EQ(result.err.find(c.warning), result.err.rfind(c.warning)) << result.err;
      }
      EXPECT_EQ(result.out.find("warning"), std::string::npos) << result.out;
      EXPECT_EQ(std::filesystem::exists(Path("out.wav")), result.exitCode == 0);
    }
  }
}

// --quiet silences warnings; --strict still reports them, as the failures they then are.
TEST_F(WarningTest, QuietSilencesWarningsButNotStrictFailures) {
  // mix=7 is beyond the limit of 1, so there is a warning to silence.
  const std::vector<std::string> clamped = {"render", "sine.wav", "-o", "out.wav",
                                            "--set",  "mix=7",    "-q"};
  const CommandResult quiet = Run(clamped);
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.err, "");
  std::vector<std::string> strict = clamped;
  strict.push_back("--strict");
  // The quiet run has already written out.wav, and this one must fail for the warning, not because
  // the file exists. -q is still among the copied arguments.
  strict.push_back("--force");
  const CommandResult failed = Run(strict);
  EXPECT_EQ(failed.exitCode, kStrict);
  EXPECT_NE(failed.err.find("mix: asked 7, the effect stored 1"), std::string::npos) << failed.err;
}

}  // namespace
}  // namespace sparvelune::testing
