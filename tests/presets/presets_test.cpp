// The preset source: the text format's reader, and every built-in preset arriving as written
// when applied to a fresh instance.
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
#include "presets/apply_preset.h"
#include "presets/builtin_presets.h"
#include "presets/value_text.h"
#include "tests/support/linked_module.h"

namespace sparvelune::presets {
namespace {

TEST(Presets, ReadsNamesDescriptionsSettingsAndDefaults) {
  // Each odd form here has an expectation below: a comment line, trailing comments, an indented
  // setting, a blank line between presets and a range with spaces around its colon.
  const auto presets = ParsePresets(
      "# comment\n"
      "[deep-well]\n"
      "description = low # a comment, anywhere on a line\n"
      "  delay = 600 : 3000 # ms\n"
      "max-grains = 20\n"
      "\n"
      "[b2]\n"
      "freeze = 1\n");
  ASSERT_EQ(presets.size(), 2u);
  const Preset& well = presets[0];
  EXPECT_EQ(well.key, "deep-well");
  // The label is derived from the key: the hyphen becomes a space and each word gets a capital.
  EXPECT_EQ(well.Label(), "Deep Well");
  EXPECT_EQ(well.description, "low");
  // The kept text holds only the settings, one per line, without indentation, comments or the
  // description; the spacing inside a setting stays as written.
  EXPECT_EQ(well.text, "delay = 600 : 3000\nmax-grains = 20\n");
  EXPECT_EQ(well.low[ParamInputDelayRange], 600.0);
  EXPECT_EQ(well.high[ParamInputDelayRange], 3000.0);
  // A parameter with one number is held in low, as a double even for integers and switches.
  EXPECT_EQ(well.low[ParamMaxGrains], 20.0);
  EXPECT_EQ(well.low[ParamGainRange], -12.0);  // not listed: the default
  EXPECT_EQ(well.high[ParamGainRange], 0.0);
  EXPECT_EQ(presets[1].low[ParamFreeze], 1.0);
  EXPECT_EQ(presets[1].low[ParamGrainsPerSecond], 100.0);
}

TEST(Presets, RejectsFaultsNamingTheLine) {
  struct Case {
    const char* text;
    // Written from "line N" on; the check below adds what the reader puts in front.
    const char* message;
  };
  const Case cases[] = {
      {"gain = 1:2\n", "line 1: a setting before the first [name]"},
      {"[a]\nloudness = 3\n", "line 2: unknown parameter loudness"},
      {"[a]\ngain = 1\n", "line 2: gain takes low:high"},
      {"[a]\nmix = 0.1:0.2\n", "line 2: mix takes one number"},
      {"[a]\nmix = lots\n", "line 2: not a number: \"lots\""},
      {"[a]\nmix = 0.5x\n", "line 2: not a number: \"0.5x\""},
      {"[a]\nmix = 1.5\n", "line 2: value outside the parameter's limits"},
      {"[a]\ngain = -30:0\n", "line 2: value outside the parameter's limits"},
      {"[a]\npitch = 5:2\n", "line 2: low bound above high bound"},
      {"[a]\nmax-grains = 2.5\n", "line 2: not an integer"},
      {"[a]\nbypass = 2\n", "line 2: a switch is 0 or 1"},
      {"[a]\n[a]\n", "line 2: preset a appears twice"},
      {"[A b]\n", "line 1: a preset name is lower case letters, digits and -"},
      {"[a]\nmix\n", "line 2: expected NAME = VALUE"},
      {"[a]\ndescription = x\ndescription = y\n", "line 3: one description per preset"},
  };
  for (const Case& c : cases) {
    try {
      ParsePresets(c.text);
      // Reached only when the reader throws nothing. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const PresetError& error) {
      EXPECT_EQ(std::string(error.what()), std::string("presets, line ") + (c.message + 5))
          << c.text;
    }
  }
}

// Applied once to a fresh instance, every built-in preset is stored exactly as written: the
// parameter order and the second request of a range that moves up past its stored high bound
// (halo's and glass-rain's pitch) make it so.
TEST(Presets, EveryBuiltinPresetArrivesAsWritten) {
  const host::Module module = testing::LinkedModule();
  // Without this an empty list would pass, as the loop would check nothing.
  ASSERT_FALSE(BuiltinPresets().empty());
  for (const Preset& preset : BuiltinPresets()) {
    SCOPED_TRACE(preset.key);
    EXPECT_FALSE(preset.description.empty());
    // A new host and instance for each preset, since a range already stored can affect how the
    // next one is taken.
    host::Host host(module);
    host::Instance instance(host);
    ApplyPreset(*instance.get(), preset);
    for (int32_t index = 1; index < kParameterCount; ++index) {
      const auto i = size_t(index);
      // The kind decides what GetParameter writes through the pointer: two doubles, one double or
      // one int32_t. The variable passed must match it.
      switch (kParameters[i].kind) {
        case KindRange: {
          double pair[2] = {0.0, 0.0};
          instance->GetParameter(index, pair);
          EXPECT_EQ(pair[0], preset.low[i]) << index;
          EXPECT_EQ(pair[1], preset.high[i]) << index;
          break;
        }
        case KindDouble: {
          double value = 0.0;
          instance->GetParameter(index, &value);
          EXPECT_EQ(value, preset.low[i]) << index;
          break;
        }
        default: {
          // Neither switch value is -1, so a switch that was never written cannot pass.
          int32_t value = -1;
          instance->GetParameter(index, &value);
          EXPECT_EQ(value, int32_t(preset.low[i])) << index;
          break;
        }
      }
    }
  }
}

TEST(Presets, BuiltinPresetsAreFoundByName) {
  // Fatal when null, because the next line dereferences the result.
  ASSERT_NE(FindBuiltinPreset("halo"), nullptr);
  EXPECT_EQ(FindBuiltinPreset("halo")->low[ParamPitchRange], 7.0);
  EXPECT_EQ(FindBuiltinPreset("nothing"), nullptr);
  EXPECT_NE(BuiltinPresetText().find("[murmuration]"), std::string_view::npos);
}

// The one reader of parameter values as text, shared by preset files and the renderer's --set.
TEST(ValueText, ReadsEachKindAndNamesTheFault) {
  struct Case {
    ParameterKind kind;
    const char* text;
    // Low, high, then the integer: a range fills the first two, a double the first, a switch or
    // integer the third. Cases with a fault leave it empty.
    host::ParameterValue value;
    const char* fault;  // null when the text is read
  };
  const Case cases[] = {
      {KindRange, " -5 : +7 ", {-5.0, 7.0}, nullptr},
      {KindRange, "5", {}, "is not a range LOW:HIGH"},
      {KindRange, "1:2:3", {}, "is not a range LOW:HIGH"},
      {KindRange, ":3", {}, "needs both bounds, LOW:HIGH"},
      {KindRange, "1:x", {}, "is not a number"},
      {KindDouble, "0.25", {0.25}, nullptr},
      {KindDouble, "inf", {}, "is not a number"},
      {KindDouble, "0.5x", {}, "is not a number"},
      {KindSwitch, "On", {0.0, 0.0, 1}, nullptr},
      {KindSwitch, "no", {0.0, 0.0, 0}, nullptr},
      {KindSwitch, "2", {}, "is not on or off"},
      {KindInteger, "+12", {0.0, 0.0, 12}, nullptr},
      {KindInteger, "2.5", {}, "is not a whole number"},
      {KindInteger, "3000000000", {}, "is out of the 32-bit range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      EXPECT_EQ(ParseValue(c.kind, "P", c.text), c.value);
      // A text that should have been refused but was read fails here, since its fault is not null.
      EXPECT_EQ(c.fault, nullptr);
    } catch (const ValueError& error) {
      // Must stop the test on null, as the fault is appended to a string below.
      ASSERT_NE(c.fault, nullptr) << error.what();
      EXPECT_EQ(std::string(error.what()),
                std::string("parameter \"P\": \"") + c.text + "\" " + c.fault);
    }
  }
  // Numbers are written in short form: no decimals on -12, and 0.1 without the digits of its
  // binary value.
  EXPECT_EQ(FormatValue(KindRange, {-12.0, 0.1}), "-12:0.1");
  // A switch value other than 0 or 1 still reads as on.
  EXPECT_EQ(FormatValue(KindSwitch, {0.0, 0.0, 5}), "on");
}

}  // namespace
}  // namespace sparvelune::presets
