// Output paths that must not be clobbered, in a scratch folder with a FIFO and device nodes
// of the test's own: a target that is not a regular file is never replaced; a character
// device or a FIFO is written to directly when the type streams, and refused with the pipe
// message when it does not; a symbolic link counts as an existing output, dangling or not,
// and --force replaces the link itself, never what it points to. The device nodes need root
// (mknod) and a system that lets it open them; without, those cases are skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "command_fixture.h"

namespace sparvelune::testing {
namespace {

TEST_F(CommandTest, OutputPathsThatAreNoRegularFileAreNeverReplaced) {
  WriteAudio("in.wav", {SineBurst(440.0, 0.5, 0.1, 0.1)});
  // Device nodes of our own: as root, where the system lets us make and open one (a container
  // may not).
  const bool devices =
      geteuid() == 0 && RunShell("mknod probe c 1 3 && echo x > probe && rm probe").exitCode == 0;
  RunShell("rm -f probe");
  const std::string render = "\"$SPARVELUNE\" render in.wav --seed 1 --tail 0 ";
  // The FIFO's reader, and what it got: more than a header, once it has written it out.
  const std::string reader = "{ timeout 20 cat fifo > got.au & }";
  const std::string got =
      "for i in $(seq 100); do test $(stat -c %s got.au) -gt 8000 && break; sleep 0.1; done; "
      "test $(stat -c %s got.au) -gt 8000";
  const struct {
    const char* name;
    bool needsRoot;
    std::string setup;  // shell commands before the render
    std::string options;
    int exitCode;
    const char* message;  // part of stderr ("" for none expected)
    std::string check;    // shell test that holds afterwards
  } cases[] = {
      {"FIFO, au by default", false, "mkfifo fifo && " + reader, "-o fifo", 0, "",
       "test -p fifo && " + got},
      {"FIFO, wav refused", false, "mkfifo out.wav", "-o out.wav --force", 2,
       "out.wav: this file type cannot be written to a device or FIFO", "test -p out.wav"},
      {"link to a FIFO, written through", false, "mkfifo fifo && ln -s fifo out && " + reader,
       "-o out", 0, "", "test -L out && test -p fifo && " + got},
      {"/dev/null", false, "", "-o /dev/null", 0, "", "test -c /dev/null"},
      {"/dev/null as wav", false, "", "-o /dev/null -t wav", 2,
       "/dev/null: this file type cannot be written to a device or FIFO", "test -c /dev/null"},
      {"a folder", false, "mkdir out", "-o out --force", 1,
       "out: is a folder; name a file in it, or give it as --output-dir", "test -d out"},
      {"dangling link", false, "ln -s nowhere.wav out.wav", "-o out.wav", 1,
       "out.wav: already exists, as a symbolic link; use --force", "test -L out.wav"},
      {"dangling link, --force", false, "ln -s nowhere.wav out.wav", "-o out.wav --force", 0, "",
       "test -f out.wav && ! test -L out.wav && ! test -e nowhere.wav"},
      {"link to a file", false, "echo keep > kept.wav && ln -s kept.wav out.wav", "-o out.wav", 1,
       "already exists, as a symbolic link", "test -L out.wav && test \"$(cat kept.wav)\" = keep"},
      {"link to a file, --force", false, "echo keep > kept.wav && ln -s kept.wav out.wav",
       "-o out.wav --force", 0, "",
       "! test -L out.wav && test -f out.wav && test \"$(cat kept.wav)\" = keep"},
      {"null device of our own", true, "mknod out c 1 3", "-o out", 0, "", "test -c out"},
      {"null device, --force", true, "mknod out c 1 3", "-o out --force -t au", 0, "",
       "test -c out"},
      {"full device", true, "mknod out c 1 7", "-o out -t au --force", 1,
       "out: cannot write: System error : No space left on device", "test -c out"},
      {"full device as wav", true, "mknod out.wav c 1 7", "-o out.wav --force", 2,
       "this file type cannot be written to a device or FIFO", "test -c out.wav"},
      {"block device", true, "mknod out.wav b 7 200", "-o out.wav --force", 1,
       "out.wav: is a block device, not a file; outputs never replace one", "test -b out.wav"},
      {"picture on a FIFO", false, "mkfifo pic.png", "-o out.wav --spectrogram pic.png --force", 1,
       "pic.png: is a device or FIFO; pictures are written to files only", "test -p pic.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !devices) {
      std::printf("skipped, no device nodes of our own here (root only): %s\n", c.name);
      continue;
    }
    RunShell("rm -rf out out.wav fifo kept.wav nowhere.wav got.au pic.png");
    if (!c.setup.empty()) {
      ASSERT_EQ(RunShell(c.setup).exitCode, 0) << c.setup;
    }
    const CommandResult result = RunShell("timeout 60 " + render + c.options);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    if (*c.message != '\0') {
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_EQ(RunShell(c.check).exitCode, 0) << c.check;
  }
  RunShell("rm -rf out out.wav fifo pic.png");
}

// A picture that cannot be written says why: here the limit on a file's size (with the signal
// it would raise ignored, writes past it fail with EFBIG), as a full disk would say "No space
// left on device". Nothing is left behind.
TEST_F(CommandTest, APictureThatCannotBeWrittenSaysWhy) {
  WriteAudio("in.wav", {SineBurst(440.0, 0.5, 0.1, 0.1)});
  const CommandResult result = RunShell(
      "trap '' XFSZ; ulimit -f 4; \"$SPARVELUNE\" render in.wav -o /dev/null --seed 1 "
      "--spectrogram pic.png");
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("pic.png: cannot write the picture: File too large"), std::string::npos)
      << result.err;
  EXPECT_EQ(Files(), std::vector<std::string>{"in.wav"});
}

}  // namespace
}  // namespace sparvelune::testing
