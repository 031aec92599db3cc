// How the cloud view maps the delay line and pitch onto its rectangle: time runs from now at
// the right edge back to the line's length at the left; a pitch of +12 semitones sits at the
// top, -12 at the bottom. The drawing and the drags in the view use the same mapping.
#pragma once

#include "editor/model/layout.h"

namespace sparvelune::editor {

struct CloudGeometry {
  Rect area;               // the plot inside the view (labels outside it)
  double spanMs = 2400.0;  // how far back the left edge is
  double sampleRate = 48000.0;

  // spanMs for a delay maximum: a little beyond it, rounded up to a readable figure, so the
  // input-delay band shows its far edge.
  static double SpanFor(double delayHighMs);

  float XOfMs(double ms) const;
  double MsOfX(float x) const;
  float XOfSamples(double samples) const { return XOfMs(samples * 1000.0 / sampleRate); }
  float YOfSemitones(double semitones) const;
  double SemitonesOfY(float y) const;
};

// The plot inside the view's rectangle, with room for the time axis and the pitch labels.
Rect PlotArea(const Rect& cloud);

}  // namespace sparvelune::editor
