// The editor's window under an X server (Xvfb with Mesa's software OpenGL in CI): it opens,
// draws a picture that is not blank, follows sizes and scales, and at a fixed seed and input
// draws what the reference picture under tests/editor/reference/ shows, within a tolerance,
// so that a broken layout fails. Skipped without a display.
//
// Each run writes its pictures to SPARVELUNE_EDITOR_SHOTS (the build folder's editor-shots/);
// with SPARVELUNE_RECORD_REFERENCE=1 it records the reference instead of comparing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "editor/editor.h"
#include "editor/model/layout.h"
#include "host/plugin_values.h"
#include "playing_effect.h"
#include "png_file.h"
#include "recording_editor_host.h"

namespace sparvelune::editor {
namespace {

using host::PositionOf;

bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0';
}

std::string ShotPath(const std::string& name) {
  return std::string(SPARVELUNE_EDITOR_SHOTS) + "/" + name;
}

test::Picture Capture(Editor& editor) {
  test::Picture picture;
  EXPECT_TRUE(editor.Capture(&picture.rgba, &picture.width, &picture.height));
  return picture;
}

// How many distinct colours (of a coarse grid of them) a picture holds: a blank or one-colour
// window has one or two.
size_t Colours(const test::Picture& picture) {
  std::set<uint32_t> seen;
  for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
    seen.insert(uint32_t(picture.rgba[i] >> 3) << 10 | uint32_t(picture.rgba[i + 1] >> 3) << 5 |
                uint32_t(picture.rgba[i + 2] >> 3));
  }
  return seen.size();
}

class EditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display";
  }
  test::RecordingEditorHost host;
};

TEST_F(EditorWindowTest, OpensAtTheDefaultSizeAndDrawsAPicture) {
  EditorOptions options;
  options.scale = 1.0;
  auto editor = Editor::Create(host, options);
  ASSERT_NE(editor, nullptr);
  unsigned width = 0, height = 0;
  editor->GetSize(&width, &height);
  EXPECT_EQ(width, unsigned(kDefaultWidth));
  EXPECT_EQ(height, unsigned(kDefaultHeight));
  editor->Show();
  editor->Idle();
  const test::Picture picture = Capture(*editor);
  EXPECT_EQ(picture.width, width);
  EXPECT_GT(Colours(picture), 50u);
  EXPECT_TRUE(test::WritePng(ShotPath("editor-empty.png"), picture));
  EXPECT_GE(editor->fd(), 0);
  EXPECT_NE(editor->nativeWindow(), 0u);
}

TEST_F(EditorWindowTest, FollowsSizesAndScales) {
  auto editor = Editor::Create(host, {});
  ASSERT_NE(editor, nullptr);
  editor->Show();
  const struct {
    unsigned width, height;
    double scale;
  } cases[] = {{1600, 1000, 1.0}, {1960, 1240, 2.0}, {700, 460, 1.0}, {200, 100, 1.0}};
  for (const auto& c : cases) {
    editor->SetScale(c.scale);
    editor->SetSize(c.width, c.height);
    editor->Idle();
    unsigned width = 0, height = 0;
    editor->GetSize(&width, &height);
    unsigned expectedWidth = c.width, expectedHeight = c.height;
    editor->Constrain(&expectedWidth, &expectedHeight);
    EXPECT_EQ(width, expectedWidth);
    EXPECT_EQ(height, expectedHeight);
    const test::Picture picture = Capture(*editor);
    EXPECT_EQ(picture.width, expectedWidth);
    EXPECT_GT(Colours(picture), 50u) << c.width << "x" << c.height << " at " << c.scale;
    if (c.scale == 2.0) {
      EXPECT_TRUE(test::WritePng(ShotPath("editor-hidpi.png"), picture));
    }
  }
}

TEST_F(EditorWindowTest, OpensAndClosesAgainAndAgain) {
  for (int i = 0; i < 25; ++i) {
    auto editor = Editor::Create(host, {});
    ASSERT_NE(editor, nullptr) << "round " << i;
    editor->Show();
    editor->Idle();
  }
}

// The reference: the effect plays a tone in bursts with a wide delay and pitch range and a
// fixed seed; the editor shows its grains.
void PlayReferenceScene(test::PlayingEffect& effect, Editor& editor) {
  const struct {
    int32_t parameter;
    double low, high;
  } settings[] = {
      {ParamInputDelayRange, 300, 1800}, {ParamPitchRange, -7, 7},
      {ParamGrainDuration, 40, 120},     {ParamMaxGrains, 40, 0},
      {ParamGrainsPerSecond, 80, 0},     {ParamGainRange, -18, 0},
      {ParamPanRange, -100, 100},        {ParamFeedback, 0.3, 0},
  };
  effect.Start(12345);
  for (const auto& s : settings) {
    effect.Set(s.parameter, s.low, s.high);
    const size_t position = PositionOf(s.parameter);
    editor.SetValue(position, s.low);
    if (host::kValues[position + 1].parameter == s.parameter) editor.SetValue(position + 1, s.high);
  }
  effect.Start(12345);
  editor.SetSampleRate(test::PlayingEffect::kSampleRate);
  effect.Attach(&editor.feed());
  // 2.5 s, drained every frame as an idle call would.
  for (int f = 0; f < 2.5 * test::PlayingEffect::kSampleRate / test::PlayingEffect::kFrame; ++f) {
    effect.Play(1);
    editor.Idle();
  }
}

TEST_F(EditorWindowTest, DrawsTheReferenceSceneAsRecorded) {
  EditorOptions options;
  options.scale = 1.0;
  auto editor = Editor::Create(host, options);
  ASSERT_NE(editor, nullptr);
  editor->Show();
  test::PlayingEffect effect;
  PlayReferenceScene(effect, *editor);
  const test::Picture picture = Capture(*editor);
  ASSERT_TRUE(test::WritePng(ShotPath("editor-playing.png"), picture));
  const std::string reference = std::string(SPARVELUNE_EDITOR_REFERENCE) + "/editor-playing.png";
  const char* record = std::getenv("SPARVELUNE_RECORD_REFERENCE");
  if (record != nullptr && std::string(record) == "1") {
    ASSERT_TRUE(test::WritePng(reference, picture));
    GTEST_SKIP() << "recorded " << reference;
  }
  test::Picture expected;
  ASSERT_TRUE(test::ReadPng(reference, &expected)) << reference;
  ASSERT_EQ(picture.width, expected.width);
  ASSERT_EQ(picture.height, expected.height);
  // Anti-aliasing and the rasteriser may differ by a little everywhere; a moved or missing
  // control differs by a lot in many places.
  size_t different = 0;
  for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
    int most = 0;
    for (int c = 0; c < 3; ++c)
      most = std::max(most, std::abs(picture.rgba[i + c] - expected.rgba[i + c]));
    if (most > 48) ++different;
  }
  const double share = double(different) / (picture.width * picture.height);
  EXPECT_LT(share, 0.01) << different << " pixels differ from " << reference;

  // Frozen: the line stands still and the grains read through it (a picture for the guide).
  effect.Set(ParamFreeze, 1);
  editor->SetValue(PositionOf(ParamFreeze), 1);
  for (int f = 0; f < 0.6 * test::PlayingEffect::kSampleRate / test::PlayingEffect::kFrame; ++f) {
    effect.Play(1);
    editor->Idle();
  }
  const test::Picture frozen = Capture(*editor);
  EXPECT_GT(Colours(frozen), 50u);
  EXPECT_TRUE(test::WritePng(ShotPath("editor-frozen.png"), frozen));
}

}  // namespace
}  // namespace sparvelune::editor
