// A scratch folder per test, audio files generated into it, and a way to run the sparvelune
// command there and collect its exit code, stdout and stderr.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sparvelune::testing {

struct CommandResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

struct StereoAudio {
  int32_t sampleRate = 0;
  std::vector<double> left, right;
};

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `sparvelune ARGS...` in the scratch folder.
  CommandResult Run(const std::vector<std::string>& args);
  // Runs a shell command line in the scratch folder, with $SPARVELUNE naming the command.
  CommandResult RunShell(const std::string& line);
  // Writes a float WAV (or other type by extension) of channels, each the same length.
  void WriteAudio(const std::string& name, const std::vector<std::vector<double>>& channels,
                  int32_t sampleRate = 44100);
  StereoAudio ReadStereo(const std::string& name);
  std::string ReadBytes(const std::string& name);
  void WriteText(const std::string& name, const std::string& text);
  // Names of the files in the scratch folder, sorted (hidden ones included).
  std::vector<std::string> Files();
  std::filesystem::path Path(const std::string& name) const { return folder / name; }

  std::filesystem::path folder;
};

// A burst of sine at amplitude for seconds, then silence up to total seconds.
std::vector<double> SineBurst(double hz, double amplitude, double seconds, double total,
                              int32_t sampleRate = 44100);
double Rms(const std::vector<double>& samples, size_t begin, size_t end);

}  // namespace sparvelune::testing
