/*
 * Computes the rectangles for the header, the cloud view and the controls from a size in layout
 * units. MakeLayout walks the groups twice: first to find the tallest column, which fixes the
 * controls' height and leaves the rest to the cloud, then to place each box, row and track. RowsOf
 * and the second walk must count half rows alike, or controls would run out of their boxes.
 * ControlAt and PresetRow answer from the finished layout.
 */
#include "editor/model/layout.h"

#include <algorithm>
#include <array>

namespace sparvelune::editor {
namespace {

constexpr float kMargin = 14.0f;
constexpr float kGap = 10.0f;
constexpr float kHeaderHeight = 46.0f;
constexpr float kTitleHeight = 26.0f;
constexpr float kRowHeight = 42.0f;
constexpr float kGroupPadding = 10.0f;
// The columns' shares of the width: the grains and output columns hold the longest labels.
constexpr std::array<float, kColumnCount> kColumnWeights = {1.1f, 1.0f, 1.05f, 1.1f, 1.0f};

// Two half rows in succession count once and a lone one takes a whole row: three full controls and
// two toggles make 4 rows, two full controls and one toggle make 3.
float RowsOf(const Group& group) {
  float rows = 0.0f;
  bool pendingHalf = false;
  for (const Control& control : group.controls) {
    if (control.halfRow) {
      if (!pendingHalf) rows += 1.0f;
      pendingHalf = !pendingHalf;
    } else {
      pendingHalf = false;
      rows += 1.0f;
    }
  }
  return rows;
}

float GroupHeight(const Group& group) {
  return kTitleHeight + RowsOf(group) * kRowHeight + kGroupPadding;
}

}  // namespace

float FitScale(float hostScale, float pixelWidth, float pixelHeight) {
  // A host scale of 0.25 or less, including 0 for none given, counts as 1.
  const float scale = hostScale > 0.25f ? hostScale : 1.0f;
  const float fit = std::min(pixelWidth / kMinimumWidth, pixelHeight / kMinimumHeight);
  // The smaller scale wins, so a host scale of 2 in a window that fits 1.5 gives 1.5. The floor
  // keeps the result above zero for an empty window.
  return std::max(0.25f, std::min(scale, fit));
}

Layout MakeLayout(float width, float height) {
  // A smaller size is raised to the minimum, so the layout can be larger than what was asked for.
  width = std::max(width, kMinimumWidth);
  height = std::max(height, kMinimumHeight);
  Layout layout;
  layout.header = {0, 0, width, kHeaderHeight};
  const float menuWidth = std::min(300.0f, width * 0.32f);
  layout.presetMenu = {width * 0.5f - menuWidth * 0.5f, 9, menuWidth, 28};
  layout.presetPrevious = {layout.presetMenu.x - 32, 9, 28, 28};
  layout.presetNext = {layout.presetMenu.right() + 4, 9, 28, 28};

  // The tallest column sets the controls' height; the cloud view takes the rest.
  std::array<float, kColumnCount> columnHeights{};
  for (const Group& group : Groups()) {
    float& h = columnHeights[static_cast<size_t>(group.column)];
    // The gap goes only between stacked groups. One row gives 26 + 42 + 10 = 78 and two rows give
    // 120, so pitch over envelope takes 78 + 10 + 120 = 208, the tallest column.
    h += (h > 0.0f ? kGap : 0.0f) + GroupHeight(group);
  }
  const float controlsHeight = *std::max_element(columnHeights.begin(), columnHeights.end());
  const float controlsTop = height - kMargin - controlsHeight;
  layout.cloud = {kMargin, kHeaderHeight, width - 2 * kMargin, controlsTop - kGap - kHeaderHeight};

  float weightSum = 0.0f;
  for (float w : kColumnWeights) weightSum += w;
  const float columnsWidth = width - 2 * kMargin - kGap * (kColumnCount - 1);
  std::array<float, kColumnCount> columnX{}, columnW{}, columnY{};
  float x = kMargin;
  for (size_t c = 0; c < kColumnCount; ++c) {
    columnX[c] = x;
    // Dividing by the sum makes the columns fill the width whatever the weights add up to.
    columnW[c] = columnsWidth * kColumnWeights[c] / weightSum;
    columnY[c] = controlsTop;
    x += columnW[c] + kGap;
  }

  for (const Group& group : Groups()) {
    const size_t c = static_cast<size_t>(group.column);
    const float h = GroupHeight(group);
    // The last group of a column stretches to the bottom, so the columns end on one line.
    const bool lastInColumn = &group == &Groups().back() || (&group + 1)->column != group.column;
    // The grains column needs 204 of the 208 and its box grows by 4; the rows inside keep their
    // height.
    const float boxHeight = lastInColumn ? controlsTop + controlsHeight - columnY[c] : h;
    const Rect box = {columnX[c], columnY[c], columnW[c], boxHeight};
    layout.groupBoxes.push_back(box);
    float y = box.y + kTitleHeight;
    const float innerX = box.x + kGroupPadding;
    const float innerW = box.w - 2 * kGroupPadding;
    bool pendingHalf = false;
    for (const Control& control : group.controls) {
      Rect row;
      if (control.halfRow) {
        const float half = (innerW - kGap) * 0.5f;
        row = {pendingHalf ? innerX + half + kGap : innerX, y, half, kRowHeight};
        // Only the second half moves down a row; the first leaves y in place for its partner.
        if (pendingHalf) y += kRowHeight;
        pendingHalf = !pendingHalf;
      } else {
        // A full-width control after a lone half must first step past that half's row, or they
        // would overlap.
        if (pendingHalf) y += kRowHeight;
        pendingHalf = false;
        row = {innerX, y, innerW, kRowHeight};
        y += kRowHeight;
      }
      Rect track;
      if (control.kind == ControlKind::Toggle) {
        track = {row.x, row.y + 12, row.w, 24};
      } else if (control.kind == ControlKind::Number) {
        track = {row.x, row.y + 18, row.w, 20};
      } else {
        // Room at both ends for the handles' radius.
        track = {row.x + 7, row.y + 26, row.w - 14, 6};
      }
      // Keeps a pointer into the static table behind Groups, which outlives the layout.
      layout.controls.push_back({&control, row, track});
    }
    columnY[c] += h + kGap;
  }
  return layout;
}

// Tests the whole row and not just the thin track, so the label responds too. The result points
// into layout.controls and is valid only while that layout is unchanged.
const ControlBox* ControlAt(const Layout& layout, float x, float y) {
  for (const ControlBox& box : layout.controls) {
    if (box.box.Contains(x, y)) return &box;
  }
  return nullptr;
}

Rect PresetRow(const Layout& layout, size_t index, size_t count) {
  (void)count;
  constexpr float kPresetRowHeight = 24.0f;
  // Rows hang 4 below the menu button: index 2 starts at 4 + 2 * 24 = 52 under it.
  return {layout.presetMenu.x, layout.presetMenu.bottom() + 4 + index * kPresetRowHeight,
          layout.presetMenu.w, kPresetRowHeight};
}

}  // namespace sparvelune::editor
