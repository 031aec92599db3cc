// The command in pipelines and at other rates: standard input and output through real pipes,
// a clear refusal of a type that cannot stream, resampling to the requested rate and length,
// parameters automated at their exact sample, and one picture per input of a batch.
#include <gtest/gtest.h>

#include <cmath>

#include "command_fixture.h"

namespace sparvelune::testing {
namespace {

constexpr int32_t kRate = 44100;

TEST_F(CommandTest, StandardInputAndOutputThroughPipes) {
  WriteAudio("in.wav", {SineBurst(440.0, 0.3, 0.3, 0.3)});
  const std::string settings = " --seed 4 --tail 0.2 --set delay=20:60 --bits float -v";
  ASSERT_EQ(Run({"render", "in.wav", "-o", "file.au", "--seed", "4", "--tail", "0.2", "--set",
                 "delay=20:60", "--bits", "float"})
                .exitCode,
            0);
  // cat feeds stdin through a pipe, and the audio leaves through another pipe. FLAC arrives
  // whole too, though libsndfile reads it from a file only.
  WriteAudio("in.flac", {SineBurst(440.0, 0.3, 0.3, 0.3)});
  for (const char* input : {"in.wav", "in.flac"}) {
    SCOPED_TRACE(input);
    const CommandResult piped =
        RunShell(std::string("cat ") + input + " | \"$SPARVELUNE\" render -" + settings +
                 " | cat > piped.au");
    EXPECT_NE(piped.err.find("wrote standard output"), std::string::npos) << piped.err;
    EXPECT_NE(piped.err.find("seed 4"), std::string::npos) << piped.err;
    const StereoAudio file = ReadStereo("file.au"), pipe = ReadStereo("piped.au");
    ASSERT_EQ(pipe.left.size(), file.left.size());
    // The FLAC input holds 24-bit samples, the WAV the same floats as file.au's input.
    const double tolerance = std::string(input) == "in.wav" ? 0.0 : 1e-5;
    for (size_t i = 0; i < file.left.size(); ++i) {
      ASSERT_NEAR(pipe.left[i], file.left[i], tolerance) << i;
      ASSERT_NEAR(pipe.right[i], file.right[i], tolerance) << i;
    }
  }

  const CommandResult wav = RunShell("\"$SPARVELUNE\" render in.wav -o - -t wav | cat > x.wav");
  EXPECT_NE(wav.err.find("cannot be written to a pipe"), std::string::npos) << wav.err;
  EXPECT_NE(wav.err.find("use -t au or -t ogg"), std::string::npos) << wav.err;
}

TEST_F(CommandTest, RateGivesTheRequestedRateAndLength) {
  WriteAudio("in.wav", {SineBurst(1000.0, 0.5, 0.5, 0.5)});
  const struct {
    std::vector<std::string> args;
    int32_t rate;
  } cases[] = {
      {{"-o", "a.wav", "--rate", "48000"}, 48000},
      {{"-o", "b.wav", "--rate", "22050"}, 22050},
      {{"-o", "c.opus"}, 48000},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render", "in.wav", "--tail", "0.25", "--set", "mix=1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[1]);
    const CommandResult result = Run(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const StereoAudio out = ReadStereo(c.args[1]);
    EXPECT_EQ(out.sampleRate, c.rate);
    const auto expected = static_cast<double>(std::llround(0.75 * c.rate));
    // Opus pads its last packet; the others come out exactly.
    EXPECT_NEAR(static_cast<double>(out.left.size()), expected,
                c.args[1] == "c.opus" ? 0.03 * c.rate : 0.0);
    // The dry sine, halved by mix 1, keeps its level through the conversion.
    EXPECT_NEAR(Rms(out.left, static_cast<size_t>(0.1 * c.rate), static_cast<size_t>(0.4 * c.rate)),
                0.25 / std::sqrt(2.0), 0.005);
    if (c.args[1] == "c.opus") {
      EXPECT_NE(result.err.find("note: c.opus: resampled from 44100 Hz to 48000 Hz"),
                std::string::npos)
          << result.err;
    }
  }
}

// An impulse at sample 1000, in the middle of a 512-sample host frame; grains cannot reach the
// output (mix 0, long delay), so it shows only when bypass is on at that very sample.
TEST_F(CommandTest, AutomationLandsOnItsExactSample) {
  std::vector<double> impulse(2000, 0.0);
  impulse[1000] = 0.5;
  WriteAudio("impulse.wav", {impulse});
  WriteText("at.txt", "# bypass from the impulse on\n0 mix=0\n0.022675736961451247 bypass=on\n");
  const struct {
    std::vector<std::string> automation;
    double at999, at1000;
  } cases[] = {
      {{"--automate", "at.txt"}, 0.0, 0.5},
      {{"--set", "bypass=on@0.022675736961451247"}, 0.0, 0.5},  // 1000 / 44100
      {{"--set", "bypass=on@0.022698412698412698"}, 0.0, 0.0},  // 1001 / 44100
      {{"--set", "bypass=on@0.02265306122448980"}, 0.0, 0.5},   // 999 / 44100
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {
        "render", "impulse.wav", "-o",    "out.wav", "--force", "--tail",         "0",
        "--bits", "float",       "--set", "mix=0",   "--set",   "delay=2000:3000"};
    args.insert(args.end(), c.automation.begin(), c.automation.end());
    SCOPED_TRACE(c.automation.back());
    ASSERT_EQ(Run(args).exitCode, 0);
    const StereoAudio out = ReadStereo("out.wav");
    ASSERT_EQ(out.left.size(), impulse.size());
    EXPECT_EQ(out.left[999], c.at999);
    EXPECT_EQ(out.left[1000], c.at1000);
    EXPECT_EQ(out.right[1000], c.at1000);
  }
}

TEST_F(CommandTest, BatchWritesOnePictureEachAndOnlyPng) {
  WriteAudio("one.wav", {SineBurst(220.0, 0.3, 0.2, 0.2)});
  WriteAudio("two.wav", {SineBurst(660.0, 0.3, 0.2, 0.2)});
  std::filesystem::create_directory(Path("out"));
  std::filesystem::create_directory(Path("pictures"));
  const CommandResult batch = Run({"render", "one.wav", "two.wav", "--output-dir", "out",
                                   "--spectrogram-dir", "pictures", "--tail", "0", "-j", "2"});
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  for (const char* name : {"pictures/one.png", "pictures/two.png"}) {
    EXPECT_EQ(ReadBytes(name).substr(1, 3), "PNG") << name;
  }
  const CommandResult jpeg = Run({"render", "one.wav", "-o", "x.wav", "--spectrogram", "x.jpg"});
  EXPECT_EQ(jpeg.exitCode, 2);
  EXPECT_NE(jpeg.err.find("--spectrogram x.jpg: pictures are written as PNG only"),
            std::string::npos)
      << jpeg.err;
}

// The built-in demo signal carries no offset: a bypassed render of it has no DC, overall or
// in any half second.
TEST_F(CommandTest, DemoSignalHasNoDcDrift) {
  ASSERT_EQ(Run({"render", "-o", "demo.wav", "--set", "bypass=on", "--tail", "0", "--bits",
                 "double", "-q"})
                .exitCode,
            0);
  const StereoAudio demo = ReadStereo("demo.wav");
  const auto mean = [&](size_t begin, size_t end) {
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) sum += demo.left[i];
    return sum / static_cast<double>(end - begin);
  };
  EXPECT_LT(std::fabs(mean(0, demo.left.size())), 1e-4);
  const size_t window = kRate / 2;
  for (size_t begin = 0; begin + window <= demo.left.size(); begin += window) {
    EXPECT_LT(std::fabs(mean(begin, begin + window)), 1e-3) << begin;
  }
}

}  // namespace
}  // namespace sparvelune::testing
