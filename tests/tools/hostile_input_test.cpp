// Damaged WAV files that would keep libsndfile reading forever (a LIST part whose size is
// 2 GiB or more; the first was found by the fuzzer) are refused at once with a message that
// names the damage, by `info` and `render`, as a file, redirected, through a pipe and through
// a FIFO. The
// commands run under a time limit, so that a hang fails the test instead of stopping it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "command_fixture.h"

namespace sparvelune::testing {
namespace {

std::string Le32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char((value >> (8 * i)) & 0xff);
  return bytes;
}

std::string Riff(const std::string& chunks) {
  return "RIFF" + Le32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
}

std::string Format() {
  return "fmt " + Le32(16) + std::string("\x01\x00\x01\x00", 4) + Le32(8000) + Le32(16000) +
         std::string("\x02\x00\x10\x00", 4);
}

std::string Data() { return "data" + Le32(200) + std::string(200, '\x01'); }

TEST_F(CommandTest, FilesThatWouldMakeLibsndfileLoopAreRefusedAtOnce) {
  const std::string list = "LIST" + Le32(12) + std::string("\xff\xff\xff\x01", 4) +
                           Le32(0xfffffff7u) + std::string(4, '\0');
  const struct {
    const char* name;
    std::string bytes;
    const char* at;  // the byte the message names
  } files[] = {
      // The fuzzer's find: the LIST chunk's size and the part's reach past the end.
      {"found.wav",
       std::string("RIFF\x6c\x01\x00\x00WAVELIST\xff\xff\xff\xff\xff\xff\xff\x01\xf7\xff\xff\xff",
                   28),
       "at byte 12 "},
      {"before-data.wav", Riff(list + Format() + Data()), "at byte 12 "},
      {"after-data.wav", Riff(Format() + Data() + list), "at byte 244 "},
      {"info-part.wav",
       Riff("LIST" + Le32(16) + "INFOabcd" + Le32(0xfffffff3u) + Format() + Data()), "at byte 12 "},
  };
  for (const auto& file : files) {
    WriteText(file.name, file.bytes);
    const std::string name = file.name;
    const std::string command = "timeout 10 \"$SPARVELUNE\" ";
    for (const std::string& line :
         {command + "info " + name, command + "render " + name + " -o out.wav --force",
          command + "render - -o out.wav --force < " + name,
          "cat " + name + " | " + command + "render - -o out.wav --force",
          "rm -f in.fifo && mkfifo in.fifo && { timeout 10 cat " + name + " > in.fifo & } && " +
              command + "render in.fifo -o out.wav --force"}) {
      SCOPED_TRACE(line);
      const CommandResult result = RunShell(line);
      EXPECT_EQ(result.exitCode, 1) << result.err;
      const std::string who = line.find(" - ") != std::string::npos       ? "standard input"
                              : line.find("in.fifo") != std::string::npos ? "in.fifo"
                                                                          : name;
      EXPECT_NE(result.err.find(who + ": damaged: a part of the LIST chunk " + file.at),
                std::string::npos)
          << result.err;
      EXPECT_NE(result.err.find("endless loop; not read"), std::string::npos) << result.err;
    }
  }
  // A LIST part of an ordinary size is read as before.
  WriteText("fine.wav",
            Riff("LIST" + Le32(16) + "INFOIART" + Le32(4) + "abcd" + Format() + Data()));
  const CommandResult fine = RunShell("timeout 10 \"$SPARVELUNE\" info fine.wav");
  EXPECT_EQ(fine.exitCode, 0) << fine.err;
  EXPECT_NE(fine.out.find("100 frames"), std::string::npos) << fine.out;
}

}  // namespace
}  // namespace sparvelune::testing
