// What the controls print, short and with the unit once for a range.
#include "editor/model/display_text.h"

#include <gtest/gtest.h>

#include "host/plugin_values.h"

namespace sparvelune::editor {
namespace {

using host::PositionOf;

// Bounds that share a unit print it once, while 500 and 2000 ms differ in unit and print both.
// Values that round to nothing lose their side or sign: a pan of -0.2 prints as C, a pitch of
// -0.001 as 0.00.
TEST(DisplayText, ValuesAndRangesPrintShort) {
  const struct {
    int32_t parameter;
    double low, high;
    const char* expected;
  } cases[] = {
      {ParamGainRange, -12, 0, "-12.0 – 0.0 dB"},
      {ParamPanRange, -100, 100, "L 100 – R 100"},
      {ParamPanRange, -0.2, 30, "C – R 30"},
      {ParamInputDelayRange, 500, 2000, "500 ms – 2.00 s"},
      {ParamInputDelayRange, 5, 50, "5.0 – 50.0 ms"},
      {ParamPitchRange, -7, 7, "-7.00 – +7.00 st"},
      {ParamPitchRange, -0.001, 0, "0.00 – 0.00 st"},
      {ParamSustainRange, 50, 75, "50 – 75 %"},
  };
  for (const auto& c : cases) {
    const size_t low = PositionOf(c.parameter);
    // A range's high bound has the position right after its low one.
    EXPECT_EQ(RangeText(low, c.low, low + 1, c.high), c.expected);
  }
  // Feedback is held as a share, 0.35, and printed times a hundred.
  EXPECT_EQ(ShortText(PositionOf(ParamFeedback), 0.35), "35 %");
  EXPECT_EQ(ShortText(PositionOf(ParamGrainsPerSecond), 100), "100 Hz");
  EXPECT_EQ(ShortText(PositionOf(ParamGrainsPerSecond), 2.5), "2.50 Hz");
  EXPECT_EQ(ShortText(PositionOf(ParamMaxGrains), 10), "10");
}

}  // namespace
}  // namespace sparvelune::editor
