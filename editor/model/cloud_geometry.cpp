/*
 * Converts between plot positions and milliseconds or semitones by clamped linear shares, so
 * points outside the plot land on its edges. Each pair of methods must stay inverse, or a drag
 * would part from the drawing.
 */
#include "editor/model/cloud_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sparvelune::editor {

// A maximum of 2000 ms asks for 2300 and gets 2400. Beyond the table the last span is used, and
// XOfMs pins longer delays to the left edge.
double CloudGeometry::SpanFor(double delayHighMs) {
  static constexpr std::array<double, 14> kSpans = {50,   100,  200,  300,  500,  800,  1200,
                                                    1600, 2400, 3200, 4800, 6400, 8000, 12000};
  const double wanted = std::max(delayHighMs, 1.0) * 1.15;
  for (double span : kSpans) {
    if (span >= wanted) return span;
  }
  return kSpans.back();
}

float CloudGeometry::XOfMs(double ms) const {
  const double share = std::clamp(ms / spanMs, 0.0, 1.0);
  return area.right() - float(share) * area.w;
}

double CloudGeometry::MsOfX(float x) const {
  const double share = std::clamp(double(area.right() - x) / area.w, 0.0, 1.0);
  return share * spanMs;
}

float CloudGeometry::YOfSemitones(double semitones) const {
  const double share = std::clamp((semitones + 12.0) / 24.0, 0.0, 1.0);
  return area.bottom() - float(share) * area.h;
}

double CloudGeometry::SemitonesOfY(float y) const {
  const double share = std::clamp(double(area.bottom() - y) / area.h, 0.0, 1.0);
  return share * 24.0 - 12.0;
}

Rect PlotArea(const Rect& cloud) {
  return {cloud.x + 44, cloud.y + 28, cloud.w - 56, cloud.h - 52};
}

}  // namespace sparvelune::editor
