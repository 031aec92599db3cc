// The values every plug-in format offers: the normalised mapping, text both ways, and the
// note values of tempo sync.
#include "host/plugin_values.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/note_values.h"

namespace sparvelune::host {
namespace {

// Both ends and every step map exactly; continuous values come back within a rounding error.
TEST(PluginValues, NormalisedMappingIsExactAtTheEndsAndSteps) {
  for (const ValueInfo& value : kValues) {
    SCOPED_TRACE(DisplayName(value));
    EXPECT_EQ(ToNormalised(value, value.maximum), 1.0);
    EXPECT_EQ(FromNormalised(value, 1.0), value.maximum);
    EXPECT_EQ(FromNormalised(value, 0.0), value.minimum);
    EXPECT_EQ(ToNormalised(value, value.minimum), 0.0);
    const uint32_t steps = StepCount(value);
    // Steps are 1 apart in plain units, so minimum + step reaches each one. Values with more than
    // 100 steps take neither branch: only their ends and the NaN case are checked.
    if (steps > 0 && steps <= 100) {
      for (uint32_t step = 0; step <= steps; ++step) {
        const double plain = value.minimum + step;
        EXPECT_EQ(FromNormalised(value, ToNormalised(value, plain)), plain) << step;
      }
    } else if (steps == 0) {
      // Half of a logarithmic scale is the geometric mean of its ends: from 1 to 100 it is 10, not
      // 50.5. The scale's own start is used because the value's minimum may lie below it.
      const double middle = value.scale == Scale::Logarithmic
                                ? std::sqrt(value.scaleMinimum * value.maximum)
                                : (value.minimum + value.maximum) / 2.0;
      EXPECT_NEAR(ToNormalised(value, middle), 0.5, 1e-12);
      EXPECT_NEAR(FromNormalised(value, 0.5), middle, 1e-9 * value.maximum);
    }
    // A NaN position has no place on the scale, so the value's default comes back.
    EXPECT_EQ(FromNormalised(value, std::nan("")), value.defaultValue);
  }
  // The delay's scale starts at 1 ms: below maps to 0.
  const ValueInfo& delay = kValues[PositionOf(ParamInputDelayRange)];
  // Position 0 maps back to the minimum, so other values below the scale's start do not survive
  // the round trip.
  EXPECT_EQ(ToNormalised(delay, 0.5), 0.0);
}

TEST(PluginValues, IdsAreUniqueAndFixed) {
  for (size_t i = 0; i < kValues.size(); ++i) {
    // This proves uniqueness too: two entries with one id would get the same position, and one of
    // them would fail.
    EXPECT_EQ(PositionOfId(kValues[i].id), int32_t(i));
  }
  EXPECT_EQ(kValues[0].id, 10u);  // bypass
  EXPECT_EQ(kValues[kSeedPosition].id, kSeedId);
  EXPECT_EQ(PositionOfId(11), -1);
  EXPECT_EQ(kValues[PositionOf(ParamGrainDuration) + 1].id, 91u);
  EXPECT_FALSE(kValues[kSeedPosition].automatable);
  EXPECT_TRUE(kValues[0].isBypass);
}

TEST(PluginValues, TextBothWays) {
  struct Case {
    size_t position;
    double plain;
    const char* text;
  };
  // Note values are stored as indices in order of length: the dotted eighth (0.75 beats) at 12
  // comes just before the quarter (1 beat) at 13.
  const Case cases[] = {
      {PositionOf(ParamGainRange), -12.0, "-12.0 dB"},
      {PositionOf(ParamPanRange), -50.0, "L 50"},
      {PositionOf(ParamPanRange), 0.0, "C"},
      {PositionOf(ParamMaxGrains), 12.0, "12"},
      {PositionOf(ParamBypass), 1.0, "on"},
      {kSeedPosition, 0.0, "random"},
      {PositionOf(kSyncParameter), 0.0, "off"},
      {PositionOf(kDelayNoteParameter), 13.0, "1/4"},
      {PositionOf(kDelayNoteParameter) + 1, 12.0, "1/8."},
      {PositionOf(kDurationNoteParameter), 0.0, "1/64T"},
  };
  for (const Case& c : cases) {
    const ValueInfo& value = kValues[c.position];
    EXPECT_EQ(ValueToText(value, c.plain), c.text);
    // No case has the plain value -1, so a parse that reports success without writing its result
    // fails below.
    double back = -1.0;
    ASSERT_TRUE(TextToValue(value, c.text, &back)) << c.text;
    EXPECT_EQ(back, c.plain) << c.text;
  }
  double plain = 0.0;
  EXPECT_FALSE(TextToValue(kValues[PositionOf(kDelayNoteParameter)], "1/3", &plain));
  EXPECT_FALSE(TextToValue(kValues[0], "maybe", &plain));
}

TEST(NoteValues, InOrderOfLengthAndConvertedAtTheTempo) {
  for (size_t i = 1; i < kNoteValues.size(); ++i) {
    // The strict comparison also rules out two entries of equal length.
    EXPECT_LT(kNoteValues[i - 1].beats, kNoteValues[i].beats) << kNoteValues[i].name;
  }
  // At 120 beats a minute a quarter lasts 60000 / 120 = 500 ms. The dotted eighth at 96 gives 625
  // * 0.75 = 468.75, and the triplet at 90 gives 666.67 / 3, which has no exact double and needs a
  // tolerance.
  EXPECT_EQ(NoteMilliseconds(size_t(FindNoteValue("1/4")), 120.0), 500.0);
  EXPECT_EQ(NoteMilliseconds(size_t(FindNoteValue("4/1")), 120.0), 8000.0);
  EXPECT_EQ(NoteMilliseconds(size_t(FindNoteValue("1/8.")), 96.0), 468.75);
  EXPECT_NEAR(NoteMilliseconds(size_t(FindNoteValue("1/8T")), 90.0), 222.222, 1e-3);
  // An unknown name gives -1, which has to be ruled out before the result is cast to an index.
  EXPECT_EQ(FindNoteValue("1/128"), -1);
}

}  // namespace
}  // namespace sparvelune::host
