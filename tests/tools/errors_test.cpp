// Bad input gets one clear message naming the file or argument, the exit code of its kind
// (1 a failure, 2 a usage error), and leaves no file behind, not even a temporary one.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "command_fixture.h"

// POSIX leaves it to the program to declare this; posix_spawn below takes it to give the child the
// test's own environment.
extern char** environ;

namespace sparvelune::testing {
namespace {

constexpr int kFailure = 1;
constexpr int kUsage = 2;

// One table drives all cases in a single scratch folder. Each row gives the arguments, the exit
// code and a piece of the message that must occur somewhere in stderr, so a row may quote just the
// part that matters. No case may change the set of files, because the later ones rely on the same
// inputs.
TEST_F(CommandTest, EveryErrorHasItsMessageAndCodeAndLeavesNoFile) {
  WriteAudio("in.wav", {SineBurst(440.0, 0.2, 0.1, 0.1)});
  // This file serves two cases: as an input it is no audio, and as an output it already exists and
  // must not be replaced without --force.
  WriteText("notes.wav", "these are not samples\n");
  WriteText("plain.txt", "a file, not a folder\n");
  // Its 96000 Hz rate lets a case reach the MP3 rate check through the input alone, without
  // --rate.
  WriteAudio("in96.wav", {SineBurst(440.0, 0.2, 0.1, 0.1, 96000)}, 96000);
  // Taken after all inputs are written, so that anything more in a later listing was left by a
  // command. An input added below this line would make every case fail.
  const std::vector<std::string> before = Files();
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  } cases[] = {
      {{"render", "missing.wav", "-o", "out.wav"}, kFailure, "missing.wav: no such file"},
      {{"render", "notes.wav", "-o", "out.wav"}, kFailure, "notes.wav: cannot read it as audio"},
      {{"render", "in.wav", "-o", "no-folder/out.wav"},
       kFailure,
       "no-folder/out.wav: no such folder"},
      {{"render", "in.wav", "--output-dir", "plain.txt"},
       kFailure,
       "--output-dir plain.txt: is a file, not a folder"},
      {{"render", "in.wav", "--spectrogram-dir", "plain.txt/pictures"},
       kFailure,
       "--spectrogram-dir plain.txt/pictures: cannot create the folder"},
      // A folder nobody may create files in, even root.
      {{"render", "in.wav", "-o", "/sys/out.wav"}, kFailure, "/sys/out.wav: cannot write in /sys"},
      {{"render", "in.wav", "-o", "in.wav"}, kUsage, "in.wav: the output is an input"},
      {{"render", "in.wav", "-o", "./in.wav", "--force"}, kUsage, "the output is an input"},
      {{"render", "in.wav", "-o", "plain.txt"}, kUsage, "plain.txt: unknown output type \".txt\""},
      {{"render", "in.wav", "-o", "out.flac", "--bits", "float"},
       kUsage,
       "out.flac: a .flac file cannot hold float samples"},
      {{"render", "in.wav", "-o", "out.wav", "--set", "grain-size=3"},
       kUsage,
       "unknown parameter \"grain-size\"; valid names are:"},
      {{"render", "in.wav", "-o", "out.wav", "--set", "mix=loud"},
       kUsage,
       "parameter \"Mix\": \"loud\" is not a number"},
      {{"render", "in.wav", "-o", "out.wav", "--set", "max-grains=2.5"},
       kUsage,
       "\"Max Simultaneous Grain\": \"2.5\" is not a whole number"},
      {{"render", "in.wav", "-o", "out.wav", "--set", "gain=-6"},
       kUsage,
       "\"Gain Range [dB]\": \"-6\" is not a range LOW:HIGH"},
      {{"render", "in.wav", "-o", "out.wav", "--set", "pan=-50:"},
       kUsage,
       "\"Pan Range\": \"-50:\" needs both bounds, LOW:HIGH"},
      {{"render", "in.wav", "-o", "out.wav", "--set", "bypass=maybe"},
       kUsage,
       "\"Bypass\": \"maybe\" is not on or off"},
      {{"render", "in.wav", "-o", "out.wav", "--set", "mix"}, kUsage, "\"mix\" is not NAME=VALUE"},
      {{"render", "in.wav", "-o", "out.wav", "--preset", "nowhere"},
       kUsage,
       "--preset \"nowhere\": no such built-in preset or file; built-in presets: murmuration"},
      {{"render", "in.wav", "-o", "out.wav", "--channel", "2"},
       kFailure,
       "in.wav: has 1 channel(s); there is no channel 2"},
      {{"render", "in.wav", "-o", "out.wav", "--frame", "0"}, kUsage, "--frame 0"},
      {{"render", "in.wav", "-o", "out.wav", "--pin-format", "int8"}, kUsage, "--pin-format"},
      {{"render", "in.wav", "--wobble"}, kUsage, "render: unknown option --wobble."},
      {{"render", "in.wav", "--normalise"}, kUsage, "did you mean --normalize?"},
      {{"rendr", "in.wav"}, kUsage, "unknown command \"rendr\"; did you mean render?"},
      {{}, kUsage, "give a command: render, info, params or presets"},
      {{"render", "in.wav", "-o", "a.wav", "-o", "b.wav"},
       kUsage,
       "--output: given more than once"},
      {{"render", "in.wav", "--frame"}, kUsage, "--frame: needs a value, N"},
      {{"render", "in.wav", "--channel", "0"},
       kUsage,
       "--channel 0: expected a channel number from 1 to 1024"},
      {{"render", "in.wav", "--seed", "4294967296"},
       kUsage,
       "--seed 4294967296: expected a whole number from 0 to 4294967295"},
      {{"render", "in.wav", "--gain", "loud"},
       kUsage,
       "--gain loud: expected a level in dB from -120 to 60"},
      {{"render", "in.wav", "--rate", "100"},
       kUsage,
       "--rate 100: expected a sampling rate in Hz from 1000 to 768000"},
      {{"render", "in.wav", "--set", "mix=1@soon"}, kUsage, "\"soon\" is not a time"},
      {{"render", "in.wav", "-o", "x.opus", "--rate", "44100"},
       kUsage,
       "x.opus: a .opus file holds 8000, 12000, 16000, 24000 or 48000 Hz only, not 44100 Hz"},
      {{"render", "in.wav", "-o", "notes.wav"},
       kFailure,
       "notes.wav: already exists; use --force to replace it"},
      // An option whose value is optional takes it after = only.
      {{"render", "in.wav", "--normalize", "-3"},
       kUsage,
       "--normalize -3: --normalize takes its value after =, as --normalize=-3"},
      {{"render", "in.wav", "-o", "out.wav", "--normalize", "3"},
       kUsage,
       "--normalize 3: --normalize takes its value after =, as --normalize=3"},
      // Compressed types have no sample size; MP3 takes nine rates, checked before rendering.
      {{"render", "in.wav", "-o", "x.mp3", "--bits", "16"},
       kUsage,
       "x.mp3: a .mp3 file holds compressed audio, not samples of a size: --bits does not apply"},
      {{"render", "in.wav", "-t", "opus", "-o", "x", "--bits", "24"},
       kUsage,
       "-t opus: a .opus file holds compressed audio"},
      {{"render", "in96.wav", "-o", "x.mp3"},
       kUsage,
       "x.mp3: this file type holds 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or "
       "48000 Hz only, not 96000 Hz; resample with --rate 48000"},
      {{"render", "in.wav", "-o", "x.mp3", "--rate", "96000"},
       kUsage,
       "x.mp3: a .mp3 file holds 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or 48000 "
       "Hz only, not 96000 Hz"},
      {{"render", "in.wav", "-o", "x.flac", "--rate", "768000"},
       kUsage,
       "x.flac: a .flac file holds rates up to 65535 Hz and multiples of 10 Hz up to 655350 Hz, "
       "not 768000 Hz; choose another rate with --rate"},
      {{"render", "in.wav", "-o", "x.flac", "--rate", "100001"}, kUsage, "not 100001 Hz"},
  };
  for (const auto& c : cases) {
    // This text only labels failures; Run gets the arguments themselves. For the case with no
    // arguments it is empty.
    std::string command;
    for (const std::string& arg : c.args) command += arg + " ";
    // The label is attached to each failure reported until the end of this pass of the loop, which
    // tells the rows apart.
    SCOPED_TRACE(command);
    const CommandResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // Errors belong on stderr alone: standard output can carry the audio itself, as with -o -
    // further down.
    EXPECT_EQ(result.out, "");
    // This compares names, not contents, and the listing is never renewed, so a file left by one
    // case fails the following cases too. The first failure is the one to look at.
    EXPECT_EQ(Files(), before);
  }
  // The listing above would not notice an overwritten file, so the bytes are checked as well.
  EXPECT_EQ(ReadBytes("notes.wav"), "these are not samples\n");
}

TEST_F(CommandTest, UnknownParameterListsTheValidNames) {
  WriteAudio("in.wav", {SineBurst(440.0, 0.2, 0.1, 0.1)});
  // Parameters are looked for in both forms, the short name and the full name in its quotes. The
  // exit code of an unknown parameter is covered by the table above.
  const std::string err = Run({"render", "in.wav", "--set", "wobble=1"}).err;
  for (const char* name : {"grains-per-second", "\"Grain per second\"", "delay",
                           "\"Input Delay Range [ms]\"", "max-grains"}) {
    EXPECT_NE(err.find(name), std::string::npos) << name << " in " << err;
  }
}

TEST_F(CommandTest, ForceReplacesAnExistingOutput) {
  WriteAudio("in.wav", {SineBurst(440.0, 0.2, 0.1, 0.1)});
  WriteText("out.wav", "old");
  // With --tail 0 the output is as long as the input, 0.1 * 44100 = 4410 frames. The old text is
  // no audio, so reading the file back also shows that it was replaced. A failed render stops the
  // test before that read.
  ASSERT_EQ(Run({"render", "in.wav", "-o", "out.wav", "--force", "--tail", "0"}).exitCode, 0);
  EXPECT_EQ(ReadStereo("out.wav").left.size(), static_cast<size_t>(0.1 * 44100));
}

// An interrupted render removes its temporary file and leaves no output.
TEST_F(CommandTest, InterruptLeavesNoFile) {
  WriteAudio("in.wav", {SineBurst(440.0, 0.2, 0.1, 0.1)});
  const std::vector<std::string> before = Files();
  // argv below holds pointers into these strings, so they must be named variables that live until
  // the spawn. The paths are full ones because the child starts in the test's own working
  // directory, not in the scratch folder.
  const std::string command = SPARVELUNE_COMMAND;
  const std::string input = Path("in.wav").string(), output = Path("out.wav").string();
  // The long tail keeps the render running while the test looks for its temporary file and sends
  // the signal. The null pointer ends the list, as posix_spawn requires.
  std::vector<const char*> argv = {command.c_str(), "render", input.c_str(), "-o",   output.c_str(),
                                   "--tail",        "3000",   "--quiet",     nullptr};
  pid_t child = 0;
  // Run would return only after the command had ended and gives no process id to signal, so the
  // child is started directly. posix_spawn returns 0 or an error number; on an error the test
  // stops here, before kill could be called with a child of 0, which would signal the test's own
  // process group.
  ASSERT_EQ(posix_spawn(&child, command.c_str(), nullptr, nullptr, const_cast<char**>(argv.data()),
                        environ),
            0);
  // Wait until the render has opened its temporary output.
  for (int i = 0; i < 200 && Files().size() == before.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Exactly one new file is expected. The check is not fatal, so that the child is still
  // interrupted and waited for when it fails.
  EXPECT_EQ(Files().size(), before.size() + 1);
  kill(child, SIGINT);
  int status = 0;
  // The listing at the end is meaningful only once the child has ended, since it removes its file
  // before it exits.
  waitpid(child, &status, 0);
  // The child must catch the signal and exit by itself with 128 + 2 = 130; being killed by SIGINT
  // would make WIFEXITED false.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_EQ(Files(), before);
}

// A reader of standard output that goes away ends the render as an interrupt does: the
// picture's temporary file is removed and the status is that of SIGPIPE.
TEST_F(CommandTest, ClosedOutputPipeLeavesNoFile) {
  WriteAudio("in.wav", {SineBurst(440.0, 0.2, 0.1, 0.1)});
  // head stops after 1000 bytes and closes the pipe while the render still has audio to write. A
  // pipeline's own status is that of its last command, here head, so the render's status is saved
  // to a file from inside the braces.
  const CommandResult result = RunShell(
      "{ \"$SPARVELUNE\" render in.wav -o - --tail 60 --spectrogram sp.png -q; echo $? > status; } "
      "| head -c 1000 > /dev/null");
  // SIGPIPE is 13 on Linux, so the file holds 141 and the newline that echo adds.
  EXPECT_EQ(ReadBytes("status"), std::to_string(128 + SIGPIPE) + "\n") << result.err;
  // The status file is the test's own. Neither sp.png nor a temporary file may stand beside it,
  // and the names are given in the sorted order Files() returns.
  EXPECT_EQ(Files(), (std::vector<std::string>{"in.wav", "status"}));
}

}  // namespace
}  // namespace sparvelune::testing
