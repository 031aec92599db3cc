// The mouse on the controls, measured against the layout: each edit reaches the host as a
// whole gesture with the value the pointer means; fine drags, wheel steps, resets, typed
// values, the ranges' two handles, the cloud view's band edges and the preset menu. A change
// from the host moves the control, except while the hand holds it.
#include "editor/model/pointer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "presets/builtin_presets.h"
#include "recording_editor_host.h"

namespace sparvelune::editor {
namespace {

using host::kValues;
using host::PositionOf;
using test::Gesture;

// Each test gets a fresh host, values and pointer over a layout of the default size, so edits from
// one test do not reach the next.
class PointerTest : public ::testing::Test {
 protected:
  // The layout comes first, since the plot area is cut from it, and the pointer gets both only
  // when they are filled in. The span is worked out once from the initial high delay bound and
  // stays the same when a test edits that bound.
  PointerTest() {
    layout = MakeLayout(kDefaultWidth, kDefaultHeight);
    geometry.area = PlotArea(layout.cloud);
    geometry.spanMs = CloudGeometry::SpanFor(values.value(PositionOf(ParamInputDelayRange) + 1));
    geometry.sampleRate = 48000;
    pointer.Use(layout, geometry);
  }

  // Matches by the control's low position, so a range is found by its parameter too. A missing
  // control fails the test, but the first box is returned so that the caller still has something
  // to refer to.
  const ControlBox& BoxOf(int32_t parameter) const {
    for (const ControlBox& box : layout.controls) {
      if (kValues[box.control->position].parameter == parameter) return box;
    }
    ADD_FAILURE() << "no control for parameter " << parameter;
    return layout.controls.front();
  }
  // The x of a normalised place on a control's bar.
  float XAt(const ControlBox& box, double normal) const {
    return box.track.x + float(normal) * box.track.w;
  }
  float Middle(const ControlBox& box) const { return box.track.y + box.track.h * 0.5f; }
  // Reads the value as it is now, so a handle's place has to be asked for again after each edit.
  double Normal(size_t position) const {
    return host::ToNormalised(kValues[position], values.value(position));
  }

  test::RecordingEditorHost host;
  // The values are built from the host and the pointer from the values; members are built in the
  // order they are declared, so this order must stay.
  EditState values{host};
  Pointer pointer{values};
  Layout layout;
  CloudGeometry geometry;
};

TEST_F(PointerTest, DraggingASliderSendsOneGestureEndingWhereThePointerIs) {
  const ControlBox& box = BoxOf(ParamFeedback);
  const size_t position = box.control->position;
  // The last argument marks a double click, which would open the text entry instead of starting a
  // drag.
  pointer.Press(XAt(box, 0.2), Middle(box), Button::Left, {}, false);
  pointer.Move(XAt(box, 0.5), Middle(box), {});
  pointer.Move(XAt(box, 0.75), Middle(box), {});
  pointer.Release(XAt(box, 0.75), Middle(box));
  EXPECT_TRUE(host.Balanced(position));
  // The gesture opens with Begin and closes with End, with the edits of the press and both moves
  // between them.
  EXPECT_EQ(host.gestures.front().kind, Gesture::Begin);
  EXPECT_EQ(host.gestures.back().kind, Gesture::End);
  // The small tolerance covers the way through float pixel positions.
  EXPECT_NEAR(host.LastEdit(position), 0.75, 1e-4);
  EXPECT_NEAR(values.value(position), 0.75, 1e-4);
}

TEST_F(PointerTest, ShiftMakesADragTenTimesFiner) {
  const ControlBox& box = BoxOf(ParamMix);
  const size_t position = box.control->position;
  pointer.Press(XAt(box, 0.5), Middle(box), Button::Left, {}, false);
  // A move on the spot brings in the fine modifier before any distance is covered. The next one
  // goes 0.2 along the bar and counts a tenth: 0.5 + 0.02 = 0.52.
  pointer.Move(XAt(box, 0.5), Middle(box), {.fine = true});
  pointer.Move(XAt(box, 0.7), Middle(box), {.fine = true});
  // The point (0, 0) is off the bar, yet the value stays: a release ends the drag without placing
  // the value.
  pointer.Release(0, 0);
  EXPECT_NEAR(values.value(position), 0.52, 1e-4);
  EXPECT_TRUE(host.Balanced(position));
}

TEST_F(PointerTest, ARangeHasTwoHandlesAndItsMiddleMovesBoth) {
  const ControlBox& box = BoxOf(ParamSustainRange);
  const size_t low = box.control->position, high = box.control->highPosition;
  // The defaults are 50 and 50: one place, so the first movement picks the handle.
  pointer.Press(XAt(box, Normal(low)), Middle(box), Button::Left, {}, false);
  // Moving right takes the high handle, so the low bound has to stay at exactly 50.
  pointer.Move(XAt(box, Normal(low)) + 40, Middle(box), {});
  pointer.Release(0, 0);
  EXPECT_DOUBLE_EQ(values.value(low), 50.0);
  EXPECT_GT(values.value(high), 50.0);
  // Measured along the bar and not in the value's unit, since the drag shifts both handles by the
  // same distance on the bar.
  const double width = Normal(high) - Normal(low);
  // The middle of the span moves both bounds and keeps the width.
  const float middle = XAt(box, (Normal(low) + Normal(high)) / 2);
  pointer.Press(middle, Middle(box), Button::Left, {}, false);
  pointer.Move(middle - 20, Middle(box), {});
  pointer.Release(0, 0);
  EXPECT_LT(values.value(low), 50.0);
  EXPECT_NEAR(Normal(high) - Normal(low), width, 1e-3);
  EXPECT_TRUE(host.Balanced(low));
  EXPECT_TRUE(host.Balanced(high));
  // The low handle stops at the high one.
  pointer.Press(XAt(box, Normal(low)), Middle(box), Button::Left, {}, false);
  // The pointer goes to the far end, but the low bound ends exactly on the high one and does not
  // push or pass it.
  pointer.Move(XAt(box, 1.0), Middle(box), {});
  pointer.Release(0, 0);
  EXPECT_DOUBLE_EQ(values.value(low), values.value(high));
}

TEST_F(PointerTest, CtrlClickAndTheRightButtonResetToTheDefault) {
  const ControlBox& box = BoxOf(ParamGainRange);
  const size_t low = box.control->position;
  values.FromHost(low, 6.0);
  values.FromHost(low + 1, 12.0);
  // The reset is done on the press, with no release needed, and covers both bounds wherever on the
  // bar the press lands.
  pointer.Press(XAt(box, 0.3), Middle(box), Button::Left, {.reset = true}, false);
  EXPECT_DOUBLE_EQ(values.value(low), kValues[low].defaultValue);
  EXPECT_DOUBLE_EQ(values.value(low + 1), kValues[low + 1].defaultValue);
  EXPECT_TRUE(host.Balanced(low));
  values.FromHost(low, 6.0);
  pointer.Press(XAt(box, 0.3), Middle(box), Button::Right, {}, false);
  EXPECT_DOUBLE_EQ(values.value(low), kValues[low].defaultValue);
}

TEST_F(PointerTest, TheWheelStepsAndStepsWholeNumbersByOne) {
  const ControlBox& grains = BoxOf(ParamMaxGrains);
  // Each step adds a whole grain, so two steps lead from the default 10 to 12.
  pointer.Scroll(XAt(grains, 0.5), Middle(grains), 1, {});
  pointer.Scroll(XAt(grains, 0.5), Middle(grains), 1, {});
  EXPECT_DOUBLE_EQ(values.value(grains.control->position), 12.0);
  const ControlBox& mix = BoxOf(ParamMix);
  // The mix starts at 0. A plain step adds 0.02 and a fine one a tenth of that, 0.002, which gives
  // 0.022.
  pointer.Scroll(XAt(mix, 0.5), Middle(mix), 1, {});
  EXPECT_NEAR(values.value(mix.control->position), 0.02, 1e-9);
  pointer.Scroll(XAt(mix, 0.5), Middle(mix), 1, {.fine = true});
  EXPECT_NEAR(values.value(mix.control->position), 0.022, 1e-9);
  // The wheel has no release, so each step has to close its own gesture.
  EXPECT_TRUE(host.Balanced(mix.control->position));
}

TEST_F(PointerTest, ADoubleClickTypesAValueInTheUnitShown) {
  const struct {
    int32_t parameter;
    const char* typed;
    double expected;
  } cases[] = {
      {ParamFeedback, "35 %", 0.35},      {ParamFeedback, "0.5", 0.5},
      {ParamGrainsPerSecond, "250", 250}, {ParamMaxGrains, "17", 17},
      {ParamCorrelation, "2", 1.0},       {ParamFeedback, "loud", 0.5},  // no value: unchanged
  };
  // The cases share one set of values and run in order: "loud" expects the 0.5 that the second
  // case left behind. The "2" for the correlation is above its range and ends at the limit, 1.0.
  for (const auto& c : cases) {
    const ControlBox& box = BoxOf(c.parameter);
    pointer.Press(XAt(box, 0.5), Middle(box), Button::Left, {}, true);
    ASSERT_TRUE(pointer.entry().open);
    pointer.Type(c.typed);
    pointer.Commit();
    EXPECT_NEAR(values.value(box.control->position), c.expected, 1e-9) << c.typed;
    EXPECT_TRUE(host.Balanced(box.control->position));
  }
  // Escape leaves the value as it was.
  const ControlBox& box = BoxOf(ParamMix);
  pointer.Press(XAt(box, 0.5), Middle(box), Button::Left, {}, true);
  pointer.Type("90");
  // The typed 90 is dropped and the mix keeps its initial 0.
  pointer.Cancel();
  EXPECT_DOUBLE_EQ(values.value(box.control->position), 0.0);
}

TEST_F(PointerTest, ADoubleClickOnARangeTypesTheNearerBound) {
  const ControlBox& box = BoxOf(ParamInputDelayRange);
  const size_t high = box.control->highPosition;
  // Two pixels to the right of the high handle, so the high bound is the nearer one. The typed
  // seconds become the milliseconds the value is held in.
  pointer.Press(XAt(box, Normal(high)) + 2, Middle(box), Button::Left, {}, true);
  pointer.Type("3 s");
  pointer.Commit();
  EXPECT_DOUBLE_EQ(values.value(high), 3000.0);
}

TEST_F(PointerTest, TheDelayAndPitchBandsAreDraggedInTheCloudView) {
  const size_t delay = PositionOf(ParamInputDelayRange);
  const size_t pitch = PositionOf(ParamPitchRange);
  const float y = geometry.area.y + geometry.area.h * 0.25f;
  const float nearX = geometry.XOfMs(values.value(delay));
  pointer.Press(nearX, y, Button::Left, {}, false);
  pointer.Move(geometry.XOfMs(250.0), y, {});
  pointer.Release(0, 0);
  // The tolerance is the time that one pixel of the plot covers, with a little room for rounding.
  EXPECT_NEAR(values.value(delay), 250.0, geometry.spanMs / geometry.area.w * 1.01);
  EXPECT_TRUE(host.Balanced(delay));
  // The pitch range starts as one line at 0: dragging upwards takes its high bound.
  const float x =
      (geometry.XOfMs(values.value(delay)) + geometry.XOfMs(values.value(delay + 1))) / 2;
  pointer.Press(x, geometry.YOfSemitones(0.0), Button::Left, {}, false);
  pointer.Move(x, geometry.YOfSemitones(5.0), {});
  pointer.Release(0, 0);
  EXPECT_DOUBLE_EQ(values.value(pitch), 0.0);
  // Again one pixel of tolerance, now in semitones, for a plot 24 semitones high.
  EXPECT_NEAR(values.value(pitch + 1), 5.0, 24.0 / geometry.area.h * 1.01);
  EXPECT_TRUE(host.Balanced(pitch + 1));
}

TEST_F(PointerTest, AHostChangeMovesTheControlButNotOneUnderTheHand) {
  const ControlBox& box = BoxOf(ParamFeedback);
  const size_t position = box.control->position;
  values.FromHost(position, 0.25);
  EXPECT_DOUBLE_EQ(values.value(position), 0.25);
  // The press alone moves the value to 0.6 and holds it there, so the host's 0.1 on the next line
  // must not show.
  pointer.Press(XAt(box, 0.6), Middle(box), Button::Left, {}, false);
  values.FromHost(position, 0.1);
  EXPECT_NEAR(values.value(position), 0.6, 1e-4);
  pointer.Release(0, 0);
  // The same value sent once more, now that the hand has let go, is taken.
  values.FromHost(position, 0.1);
  EXPECT_DOUBLE_EQ(values.value(position), 0.1);
}

TEST_F(PointerTest, TogglesSwitchOnAClick) {
  const ControlBox& box = BoxOf(ParamFreeze);
  // The press alone switches and completes its gesture; the second press follows without a release
  // between them.
  pointer.Press(box.track.x + 4, Middle(box), Button::Left, {}, false);
  EXPECT_DOUBLE_EQ(values.value(box.control->position), 1.0);
  EXPECT_TRUE(host.Balanced(box.control->position));
  pointer.Press(box.track.x + 4, Middle(box), Button::Left, {}, false);
  EXPECT_DOUBLE_EQ(values.value(box.control->position), 0.0);
}

TEST_F(PointerTest, AValueTheFormatDoesNotOfferTakesNoEdit) {
  // A count of positions from 0, so the seed is the last value on offer and the controls after it
  // are the ones tried.
  host.offered = host::kSeedPosition + 1;  // no tempo values
  for (const ControlBox& box : layout.controls) {
    if (box.control->position <= host::kSeedPosition) continue;
    pointer.Press(XAt(box, 0.5), Middle(box), Button::Left, {}, false);
    pointer.Move(XAt(box, 0.9), Middle(box), {});
    pointer.Release(0, 0);
    pointer.Scroll(XAt(box, 0.5), Middle(box), 1, {});
  }
  // Not even an empty pair of Begin and End may reach the host, from the drag or from the wheel.
  EXPECT_TRUE(host.gestures.empty());
}

TEST_F(PointerTest, APresetFromTheMenuIsMarkedOnceAValueChanges) {
  const auto& builtin = presets::BuiltinPresets();
  ASSERT_FALSE(builtin.empty());
  host.hostPresets = {"Mine"};
  // The list holds the built-in presets first and the host's own after them.
  ASSERT_EQ(values.presetCount(), builtin.size() + 1);
  pointer.Press(layout.presetMenu.x + 5, layout.presetMenu.y + 5, Button::Left, {}, false);
  ASSERT_TRUE(pointer.presetListOpen());
  // Rows count from 0, so row 1 is the second built-in preset.
  const Rect row = PresetRow(layout, 1, values.presetCount());
  pointer.Press(row.x + 5, row.y + 5, Button::Left, {}, false);
  EXPECT_FALSE(pointer.presetListOpen());
  EXPECT_EQ(values.presetLoaded(), builtin[1].Label());
  EXPECT_FALSE(values.changedSincePreset());
  // Loading sets many values at once, and no position may be left with an open gesture.
  for (size_t p = 0; p < kValues.size(); ++p) EXPECT_TRUE(host.Balanced(p));
  const size_t delayHigh = PositionOf(ParamInputDelayRange) + 1;
  EXPECT_DOUBLE_EQ(values.value(delayHigh), builtin[1].high[ParamInputDelayRange]);
  // A change that comes from the host marks the preset as changed, just as an edit by hand would.
  values.FromHost(PositionOf(ParamMix), values.value(PositionOf(ParamMix)) + 0.1);
  EXPECT_TRUE(values.changedSincePreset());
  // The next arrow steps on; the host's preset goes to the host.
  pointer.Press(layout.presetNext.x + 3, layout.presetNext.y + 3, Button::Left, {}, false);
  EXPECT_EQ(values.presetLoaded(), builtin[2 % builtin.size()].Label());
  // The first index past the built-in presets is the host's preset 0.
  values.LoadPreset(builtin.size());
  EXPECT_EQ(host.loadedHostPreset, 0);
}

}  // namespace
}  // namespace sparvelune::editor
