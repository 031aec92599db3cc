// Running the command and handling the audio files of the end-to-end tests.
#include "command_fixture.h"

#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

namespace sparvelune::testing {
namespace {

// Single quotes keep the shell from expanding anything inside. A quote in the text closes the
// string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'. An empty argument
// becomes '' and still reaches the command as an argument.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

void CommandTest::SetUp() {
  // mkdtemp overwrites the six X's in place, so this has to be a writable array and not a pointer
  // to a literal.
  char pattern[] = "/tmp/sparvelune-tools-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  folder = pattern;
}

void CommandTest::TearDown() { std::filesystem::remove_all(folder); }

CommandResult CommandTest::Run(const std::vector<std::string>& args) {
  // The variable is left for the shell to expand from the assignment RunShell puts ahead of the
  // line; the double quotes keep a path with spaces one word.
  std::string line = "\"$SPARVELUNE\"";
  for (const std::string& arg : args) line += " " + Quote(arg);
  return RunShell(line);
}

CommandResult CommandTest::RunShell(const std::string& line) {
  // The captured output lies beside the scratch folder, not in it, so Files() does not list it
  // while a command line runs or afterwards.
  const std::filesystem::path out = folder.parent_path() / (folder.filename().string() + ".out");
  const std::filesystem::path err = folder.parent_path() / (folder.filename().string() + ".err");
  // The assignment is a step of its own because the shell expands $SPARVELUNE in the line only
  // after it has run. The braces make the redirections cover every command of the line, and
  // /dev/null as input keeps a command from waiting for a terminal.
  const std::string command =
      "cd " + Quote(folder.string()) + " && SPARVELUNE=" + Quote(SPARVELUNE_COMMAND) + " && { " +
      line + "; } >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
  const int status = std::system(command.c_str());
  CommandResult result;
  // The status is the shell's; -1 means that it did not exit normally or could not be started.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = Slurp(out);
  result.err = Slurp(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

// Only .flac selects another type, with 24-bit samples; every other extension gets a float WAV.
// There must be at least one channel, since the first one sets the length.
void CommandTest::WriteAudio(const std::string& name,
                             const std::vector<std::vector<double>>& channels, int32_t sampleRate) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = static_cast<int>(channels.size());
  const std::string extension = std::filesystem::path(name).extension().string();
  info.format = extension == ".flac" ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_24)
                                     : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  SNDFILE* file = sf_open(Path(name).c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<double> interleaved;
  // Frames are interleaved: channels {a0, a1} and {b0, b1} become a0, b0, a1, b1. The write below
  // counts frames, not single samples.
  for (size_t i = 0; i < channels[0].size(); ++i) {
    for (const auto& channel : channels) interleaved.push_back(channel[i]);
  }
  sf_writef_double(file, interleaved.data(), static_cast<sf_count_t>(channels[0].size()));
  sf_close(file);
}

StereoAudio CommandTest::ReadStereo(const std::string& name) {
  StereoAudio audio;
  SF_INFO info{};
  SNDFILE* file = sf_open(Path(name).c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << name << ": " << sf_strerror(nullptr);
  // The expectation above does not end the function, and a fatal one cannot be used where a value
  // is returned, so a failed open returns empty audio here.
  if (file == nullptr) return audio;
  EXPECT_EQ(info.channels, 2) << name;
  audio.sampleRate = info.samplerate;
  std::vector<double> interleaved(static_cast<size_t>(info.frames) * 2);
  sf_readf_double(file, interleaved.data(), info.frames);
  sf_close(file);
  for (size_t i = 0; i < static_cast<size_t>(info.frames); ++i) {
    audio.left.push_back(interleaved[2 * i]);
    audio.right.push_back(interleaved[2 * i + 1]);
  }
  return audio;
}

std::string CommandTest::ReadBytes(const std::string& name) { return Slurp(Path(name)); }

void CommandTest::WriteText(const std::string& name, const std::string& text) {
  std::ofstream(Path(name)) << text;
}

std::vector<std::string> CommandTest::Files() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order; sorting lets tests compare two listings with ==.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<double> SineBurst(double hz, double amplitude, double seconds, double total,
                              int32_t sampleRate) {
  std::vector<double> samples(static_cast<size_t>(total * sampleRate), 0.0);
  // The burst is cut to the total length, and both lengths drop any fraction of a sample.
  const auto burst = std::min(samples.size(), static_cast<size_t>(seconds * sampleRate));
  for (size_t i = 0; i < burst; ++i) {
    samples[i] =
        amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / sampleRate);
  }
  return samples;
}

// The range is half-open and its end is cut to the samples there are. An empty range gives 0
// instead of a division by zero. For {3, 4} the result is sqrt(25 / 2), about 3.54.
double Rms(const std::vector<double>& samples, size_t begin, size_t end) {
  end = std::min(end, samples.size());
  if (begin >= end) return 0.0;
  double sum = 0.0;
  for (size_t i = begin; i < end; ++i) sum += samples[i] * samples[i];
  return std::sqrt(sum / static_cast<double>(end - begin));
}

}  // namespace sparvelune::testing
