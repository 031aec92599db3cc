// Every render can be made again: without --seed the command draws a seed (-v prints it), each
// output stores the render's record in its metadata, `info` shows it, and --from renders the
// same bytes from it.
#include <gtest/gtest.h>

#include <regex>

#include "command_fixture.h"

namespace sparvelune::testing {
namespace {

TEST_F(CommandTest, FromRendersTheSameBytesAgain) {
  WriteAudio("in.wav", {SineBurst(330.0, 0.4, 0.4, 0.4)});
  const struct {
    const char* output;
    std::vector<std::string> settings;
  } cases[] = {
      {"a.wav", {"--preset", "halo", "--set", "pitch=5:7", "--tail", "0.3"}},
      {"b.flac",
       {"--set", "delay=30:300", "--set", "mix=0.2@0.1", "--gain", "-3", "--limit", "--frame",
        "100", "--pin-format", "int16", "--bits", "16"}},
      {"c.ogg", {"--normalize=-3", "--rate", "22050", "--set", "grains-per-second=300"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    std::vector<std::string> first = {"render", "in.wav", "-o", c.output, "-v"};
    first.insert(first.end(), c.settings.begin(), c.settings.end());
    const CommandResult made = Run(first);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::smatch seed;
    ASSERT_TRUE(std::regex_search(made.out, seed, std::regex("\nseed ([0-9]+)\n"))) << made.out;

    const CommandResult info = Run({"info", c.output});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("  seed = " + seed[1].str() + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("  version = "), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("  grains-per-second = "), std::string::npos) << info.out;
    EXPECT_NE(
        info.out.find("render it again: sparvelune render in.wav --from " + std::string(c.output)),
        std::string::npos)
        << info.out;

    const std::string again = std::string("again-") + c.output;
    const CommandResult remade = Run({"render", "in.wav", "--from", c.output, "-o", again});
    ASSERT_EQ(remade.exitCode, 0) << remade.err;
    if (std::string(c.output).ends_with(".ogg")) {
      // libsndfile draws each Ogg stream's serial number; the audio is the same.
      const StereoAudio a = ReadStereo(again), b = ReadStereo(c.output);
      EXPECT_EQ(a.sampleRate, 22050);
      EXPECT_TRUE(a.left == b.left && a.right == b.right);
    } else {
      EXPECT_TRUE(ReadBytes(again) == ReadBytes(c.output));
    }
  }
}

// Two renders without --seed, started together, draw different seeds.
TEST_F(CommandTest, DrawnSeedsDiffer) {
  WriteAudio("in.wav", {SineBurst(330.0, 0.4, 0.4, 0.4)});
  ASSERT_EQ(
      Run({"render", "in.wav", "-o", "a.wav", "--set", "delay=20:40", "--tail", "0.1"}).exitCode,
      0);
  ASSERT_EQ(
      Run({"render", "in.wav", "-o", "b.wav", "--set", "delay=20:40", "--tail", "0.1"}).exitCode,
      0);
  EXPECT_TRUE(ReadBytes("a.wav") != ReadBytes("b.wav"));
}

// Note values at --tempo (120 BPM without it) give the bytes of their milliseconds, in --set
// and in automation; the record keeps the milliseconds. A name that is no note value, or a
// tempo out of range, is refused.
TEST_F(CommandTest, NoteValuesAtATempoRenderAsTheirMilliseconds) {
  WriteAudio("in.wav", {SineBurst(330.0, 0.4, 0.4, 0.4)});
  struct Case {
    std::vector<std::string> notes, milliseconds;
  };
  const Case cases[] = {
      {{"--set", "delay=1/8:1/2", "--tempo", "96"}, {"--set", "delay=312.5:1250"}},
      {{"--set", "duration=1/64T:1/32.", "--set", "delay=1/4:1/4"},
       {"--set", "duration=20.833333333333332:93.75", "--set", "delay=500:500"}},
      {{"--set", "delay=1/16:1/8.@0.2", "--tempo", "150"}, {"--set", "delay=100:300@0.2"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> notes = {"render", "in.wav", "-o",  "notes.wav", "--seed",
                                      "3",      "--tail", "0.2", "-f"};
    std::vector<std::string> milliseconds = notes;
    milliseconds[3] = "ms.wav";
    notes.insert(notes.end(), c.notes.begin(), c.notes.end());
    milliseconds.insert(milliseconds.end(), c.milliseconds.begin(), c.milliseconds.end());
    ASSERT_EQ(Run(notes).exitCode, 0) << c.notes[1];
    ASSERT_EQ(Run(milliseconds).exitCode, 0) << c.notes[1];
    EXPECT_TRUE(ReadBytes("notes.wav") == ReadBytes("ms.wav")) << c.notes[1];
  }
  EXPECT_NE(Run({"render", "in.wav", "--set", "delay=1/3:1/2"}).err.find("no note value"),
            std::string::npos);
  EXPECT_NE(Run({"render", "in.wav", "--set", "delay=1/8", "--tempo", "0"}).exitCode, 0);
}

TEST_F(CommandTest, InfoOnAFileWithoutARecordAndMessagesOfABrokenOne) {
  WriteAudio("plain.wav", {SineBurst(330.0, 0.4, 0.1, 0.1)});
  const CommandResult plain = Run({"info", "plain.wav"});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_NE(plain.out.find("plain.wav: WAV (Microsoft), 32 bit float, 1 channel(s) at 44100 Hz"),
            std::string::npos)
      << plain.out;
  EXPECT_NE(plain.out.find("no render record"), std::string::npos) << plain.out;
  const CommandResult from = Run({"render", "plain.wav", "--from", "plain.wav", "-o", "o.wav"});
  EXPECT_EQ(from.exitCode, 2);
  EXPECT_NE(from.err.find("--from plain.wav: holds no render record"), std::string::npos)
      << from.err;
  // A type whose files keep no text says so.
  ASSERT_EQ(Run({"render", "plain.wav", "-o", "plain.w64", "-q"}).exitCode, 0);
  const CommandResult w64 = Run({"info", "plain.w64"});
  EXPECT_NE(w64.out.find("no render record: this file type carries no render record"),
            std::string::npos)
      << w64.out;
}

}  // namespace
}  // namespace sparvelune::testing
