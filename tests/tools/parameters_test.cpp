// Parameters reach the effect by registered name, short name and preset, and the command
// shows what the effect stored (it clamps).
#include <gtest/gtest.h>

#include <regex>

#include "command_fixture.h"

namespace sparvelune::testing {
namespace {

// Tests on this fixture see the effect's values only through the printed report of a real render,
// so an expected line pins the parameter's index, its registered name and the way its value is
// written, all at once.
class ParameterTest : public CommandTest {
 protected:
  void SetUp() override {
    // The framework calls only the override, so the base's set-up has to be called here, before
    // in.wav is written.
    CommandTest::SetUp();
    WriteAudio("in.wav", {SineBurst(440.0, 0.2, 0.05, 0.05)});
  }
  // The --verbose report of a short render with these extra arguments.
  std::string Stored(const std::vector<std::string>& extra) {
    // --force lets a test call this repeatedly, each render replacing the out.wav of the one
    // before.
    std::vector<std::string> args = {"render",  "in.wav", "-o", "out.wav",
                                     "--force", "--tail", "0",  "--verbose"};
    args.insert(args.end(), extra.begin(), extra.end());
    const CommandResult result = Run(args);
    // EXPECT and not ASSERT, which returns without a value and so cannot stand in a function that
    // returns a string. After a failed render the caller still gets whatever was printed.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
  }
};

// Registered names match in any case; short names match with hyphens, underscores or capitals
// between their words. Whatever form is given, the report shows the registered name.
TEST_F(ParameterTest, NamesInEveryAcceptedForm) {
  // The newline that ends each stored line is part of the check: a clamped value would be followed
  // by its "(asked ...)" note, and 250 could otherwise match the start of a longer number.
  const struct {
    const char* set;
    const char* stored;
  } cases[] = {
      {"Grain per second=250", "15 Grain per second = 250\n"},
      {"grain PER second=251", "15 Grain per second = 251\n"},
      {"grains-per-second=252", "15 Grain per second = 252\n"},
      {"Input Delay Range [ms]=700:900", "5 Input Delay Range [ms] = 700:900\n"},
      {"input_delay_range=600:800", "5 Input Delay Range [ms] = 600:800\n"},
      {"max-grains=33", "10 Max Simultaneous Grain = 33\n"},
      {"maxGrains=34", "10 Max Simultaneous Grain = 34\n"},
      {"freeze=on", "14 Freeze DelayLine = on\n"},
      {"Sustain Time Range [%]=10:90", "7 Sustain Time Range [%] = 10:90\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_NE(Stored({"--set", c.set}).find(c.stored), std::string::npos);
  }
}

// Each bound of a range is clamped by itself: duration=20:800 keeps its 20 and only the 800 comes
// down to 500. The delay is left at its default 500:2000, whose low bound also caps the duration,
// so a delay set lower here would change that result.
TEST_F(ParameterTest, ClampedValuesAreShownBesideTheRequest) {
  const std::string out = Stored({"--set", "gain=-30:30", "--set", "mix=1.5", "--set",
                                  "duration=20:800", "--set", "max-grains=500"});
  EXPECT_NE(out.find("3 Gain Range [dB] = -24:24  (asked -30:30)"), std::string::npos) << out;
  EXPECT_NE(out.find("13 Mix = 1  (asked 1.5)"), std::string::npos) << out;
  EXPECT_NE(out.find("9 Grain Duration [ms] = 20:500  (asked 20:800)"), std::string::npos) << out;
  EXPECT_NE(out.find("10 Max Simultaneous Grain = 100  (asked 500)"), std::string::npos) << out;
}

// A range that lies wholly above the stored one arrives (the effect holds the new low bound
// below the old high bound on the first request).
TEST_F(ParameterTest, RangesMovingPastTheStoredHighBoundArrive) {
  // The line must end right after 5:7, so neither bound may have been held back by the old range.
  EXPECT_NE(Stored({"--set", "pitch=5:7"}).find("6 Pitch Transp Range [semitones] = 5:7\n"),
            std::string::npos);
}

TEST_F(ParameterTest, BuiltinPresetAndPresetFileWithSetOnTop) {
  const std::string halo = Stored({"--preset", "halo"});
  EXPECT_NE(halo.find("6 Pitch Transp Range [semitones] = 7:12\n"), std::string::npos) << halo;
  EXPECT_NE(halo.find("12 Feedback = 0.45\n"), std::string::npos) << halo;

  // The file has a comment, a blank line, an indented line and spaces around one of the equals
  // signs. Its mix of 0.25 has to give way to --set, while its delay, which --set does not name,
  // has to stay.
  WriteText("mine.txt", "# mine\n\n  delay = 800:1200\nmix=0.25\n");
  const std::string mine = Stored({"--preset", "mine.txt", "--set", "mix=0.75"});
  EXPECT_NE(mine.find("5 Input Delay Range [ms] = 800:1200\n"), std::string::npos) << mine;
  EXPECT_NE(mine.find("13 Mix = 0.75\n"), std::string::npos) << mine;
}

// Preset names as hosts show them, comments anywhere on a line, and several presets applied in
// order, each replacing the values it lists.
TEST_F(ParameterTest, PresetNamesCommentsAndOrder) {
  // The default delay is 500:2000, so 600:3000 shows that the preset was found and applied.
  for (const char* name : {"deep-well", "Deep Well", "DEEP_WELL", "deep well"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(Stored({"--preset", name}).find("5 Input Delay Range [ms] = 600:3000\n"),
              std::string::npos);
  }
  // A comment may follow a value with or without a space before the #, as in 0.75#wetter.
  WriteText("first.txt", "mix = 0.25   # half as wet\nfeedback = 0.3 # ringing\n# all done\n");
  WriteText("second.txt", "mix=0.75#wetter\n");
  // second.txt lists only mix, so it replaces 0.25 with 0.75 and leaves the feedback of first.txt
  // at 0.3. In the reversed order first.txt has the last word and mix ends at 0.25.
  const std::string both = Stored({"--preset", "first.txt", "--preset", "second.txt"});
  EXPECT_NE(both.find("13 Mix = 0.75\n"), std::string::npos) << both;
  EXPECT_NE(both.find("12 Feedback = 0.3\n"), std::string::npos) << both;
  const std::string reversed = Stored({"--preset", "second.txt", "--preset", "first.txt"});
  EXPECT_NE(reversed.find("13 Mix = 0.25\n"), std::string::npos) << reversed;
}

TEST_F(CommandTest, ParamsListsTheSixteenAsRegistered) {
  const CommandResult table = Run({"params"});
  ASSERT_EQ(table.exitCode, 0);
  EXPECT_NE(table.out.find("Attack/Release Time Range [%]"), std::string::npos);
  // The newline before the 5 ties the match to the start of a row. The columns are index, name,
  // short name, kind, bounds and default; their widths are left open.
  EXPECT_TRUE(std::regex_search(
      table.out,
      std::regex("\n5 +Input Delay Range \\[ms\\] +delay +range +0 \\.\\. 10000 +500:2000\n")))
      << table.out;
  // Under each row, its description.
  EXPECT_NE(table.out.find("500:2000\n       How far back in the input a grain starts; the high "
                           "bound sizes the delay line.\n"),
            std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("Mix 0 is the grains alone;\nmix 1 adds the dry input, both at -6 dB."),
            std::string::npos)
      << table.out;

  const CommandResult json = Run({"params", "--json"});
  ASSERT_EQ(json.exitCode, 0);
  EXPECT_NE(
      json.out.find("{\"index\": 15, \"name\": \"Grain per second\", \"short\": "
                    "\"grains-per-second\", \"kind\": \"double\", \"min\": 0.1, \"max\": "
                    "4000, \"default\": 100, \"description\": \"the mean rate at which grains "
                    "are spawned\"}"),
      std::string::npos)
      << json.out;
  // The default of a range is an array of its low and high bound, where a plain number has a
  // single value.
  EXPECT_NE(json.out.find("\"name\": \"Gain Range [dB]\", \"short\": \"gain\", \"kind\": "
                          "\"range\", \"min\": -24, \"max\": 24, \"default\": [-12, 0]"),
            std::string::npos)
      << json.out;
}

// params NAME tells one parameter in full, by any name --set takes: what it does, its coupling
// with other values, the rules of its values and how to set it.
TEST_F(CommandTest, ParamsNameTellsOneInFull) {
  // Exit code 2 marks a usage error, an unknown name or NAME together with --json; the fragments
  // are then looked for on stderr.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::vector<const char*> fragments;  // on stdout, or on stderr for a failure
  } cases[] = {
      {{"params", "mix"},
       0,
       {"mix: \"Mix\", parameter 13, a number; default 0\n", "What it does\n",
        "mix 0 (the default) gives the grains alone; mix 1 the grains and the dry input each at "
        "half level (-6 dB)",
        "Values\n  A number from 0 to 1", "--set mix=0.5"}},
      {{"params", "Grain Duration [ms]"},
       0,
       {"Coupling\n  The high bound stays at or below the input delay's low bound",
        "each bound from 5 to 500 ms", "Its high bound makes the effect build buffers again"}},
      {{"params", "grain_duration"}, 0, {"duration: \"Grain Duration [ms]\", parameter 9"}},
      {{"params", "delay"}, 0, {"Coupling\n  The grain duration's high bound stays at or below"}},
      {{"params", "max-grains"}, 0, {"a whole number; default 10", "A whole number from 1 to 100"}},
      {{"params", "wobble"}, 2, {"unknown parameter \"wobble\"; valid names are:"}},
      {{"params", "mix", "--json"}, 2, {"params: --json lists them all; give NAME or --json"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const CommandResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    const std::string& text = c.exitCode == 0 ? result.out : result.err;
    // The paragraphs as running text, wherever their lines break.
    const std::string running = std::regex_replace(text, std::regex("\n  "), " ");
    for (const char* fragment : c.fragments) {
      // A fragment may match either text. One that spans a wrapped line matches only the running
      // text; one that holds a heading and its first line, such as "Values\n  A number", matches
      // only the text as printed.
      EXPECT_TRUE(text.find(fragment) != std::string::npos ||
                  running.find(fragment) != std::string::npos)
          << fragment << " in\n"
          << text;
    }
  }
  // Every parameter has its text.
  const std::string table = Run({"params"}).out;
  // Walks the rows of the table and feeds each short name back to params. The name column ends at
  // the first gap of two or more spaces before a lower-case word, so the single spaces inside
  // "Input Delay Range [ms]" do not split it. The matches point into table, which therefore has to
  // outlive the loop.
  std::smatch row;
  int found = 0;
  for (auto at = table.cbegin();
       std::regex_search(at, table.cend(), row, std::regex("\n[0-9]+ +.+?  +([a-z-]+)  "));
       at = row.suffix().first) {
    SCOPED_TRACE(row[1].str());
    const CommandResult one = Run({"params", row[1].str()});
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_NE(one.out.find("What it does\n  "), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("Values\n  "), std::string::npos) << one.out;
    ++found;
  }
  // Without this count the loop would pass even if the pattern matched no row at all.
  EXPECT_EQ(found, 16);
}

}  // namespace
}  // namespace sparvelune::testing
