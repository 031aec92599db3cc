/*
 * Paints one frame of the editor with NanoVG from a Scene, which brings the layout, the values,
 * the cloud and the pointer's state together. Load stores the context and the fonts; Draw then
 * calls the other methods from back to front. The drawing does not change the scene, and it places
 * things with the same Layout and CloudGeometry types that Pointer tests clicks against. NanoVG
 * keeps font, alignment, spacing and alpha between calls, so each method sets what it needs and
 * puts back what would leak. No frame is begun or ended here, so Draw has to run inside one.
 */
#include "editor/view/painter.h"

#include <nanovg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "editor/model/display_text.h"
#include "editor/view/fonts.h"
#include "editor/view/palette.h"

namespace sparvelune::editor {
namespace {

using host::kValues;
using palette::Colour;

NVGcolor Rgb(Colour c, float alpha = 1.0f) {
  // Alpha is clamped before scaling, since a negative or over-large float would not fit the byte;
  // the fraction is cut off, so 0.5 becomes 127.
  return nvgRGBA(c.r, c.g, c.b, static_cast<unsigned char>(std::clamp(alpha, 0.0f, 1.0f) * 255));
}

Colour Mix(Colour a, Colour b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // The difference is taken as int, so a falling channel works too: 200 to 100 at t = 0.25 gives
  // 175.
  auto channel = [t](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>(std::lround(x + (y - x) * t));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// A grain's hue from its pan: teal at the left, a pale middle, coral at the right.
Colour PanColour(double pan) {
  const float t = float(std::clamp((pan + 1.0) * 0.5, 0.0, 1.0));
  const Colour middle = {0xe8, 0xe2, 0xd0};
  // Each half of the pan range gets its own blend: pan 0.5 gives t = 0.75, which is halfway from
  // the middle to the right colour.
  return t < 0.5f ? Mix(palette::kPanLeft, middle, t * 2)
                  : Mix(middle, palette::kPanRight, t * 2 - 1);
}

void RoundedBox(NVGcontext* vg, const Rect& r, float radius, NVGcolor fill) {
  nvgBeginPath(vg);
  nvgRoundedRect(vg, r.x, r.y, r.w, r.h, radius);
  nvgFillColor(vg, fill);
  nvgFill(vg);
}

void Outline(NVGcontext* vg, const Rect& r, float radius, NVGcolor stroke, float width = 1.0f) {
  nvgBeginPath(vg);
  // The half-pixel inset keeps a one-pixel stroke on the box's own outermost pixels: x 10 and
  // width 100 give lines centred on 10.5 and 109.5.
  nvgRoundedRect(vg, r.x + 0.5f, r.y + 0.5f, r.w - 1, r.h - 1, radius);
  nvgStrokeColor(vg, stroke);
  nvgStrokeWidth(vg, width);
  nvgStroke(vg);
}

bool On(const EditState& values, int32_t parameter) {
  return values.value(host::PositionOf(parameter)) != 0.0;
}

// Values whose bar fills from its middle: the ones with a natural centre at 0.
bool Bipolar(size_t position) {
  const int32_t p = kValues[position].parameter;
  return p == ParamPanRange || p == ParamPitchRange || p == ParamGainRange;
}

std::string ValueText(size_t position, double value) { return ShortText(position, value); }

// With tempo sync on, the note values set the delay and the duration; off, the milliseconds.
bool Dimmed(const EditState& values, const Control& control) {
  // This affects the drawing alone: Pointer asks whether a control is offered, not whether it is
  // dimmed.
  const bool synced = values.value(host::PositionOf(host::kSyncParameter)) != 0.0;
  const int32_t p = kValues[control.position].parameter;
  if (p == host::kDelayNoteParameter || p == host::kDurationNoteParameter) return !synced;
  if (p == ParamInputDelayRange || p == ParamGrainDuration) return synced;
  return false;
}

// Milliseconds as the time axis labels them.
std::string TimeLabel(double ms) {
  char text[32];
  if (ms == 0.0) return "now";
  if (ms < 1000.0) {
    std::snprintf(text, sizeof text, "%.0f ms", ms);
  } else {
    std::snprintf(text, sizeof text, "%.4g s", ms / 1000.0);
  }
  return text;
}

// Picks the smallest listed step that gives at most six intervals: a span of 1000 ms gets 200
// (five intervals), as 100 would give ten. Spans beyond 15000 ms fall through to 5000.
double TickStep(double span) {
  for (double step : {10.0, 20.0, 50.0, 100.0, 200.0, 250.0, 500.0, 1000.0, 2000.0, 2500.0}) {
    if (span / step <= 6.0) return step;
  }
  return 5000.0;
}

}  // namespace

// Keeps the context and the two font ids that the drawing methods use, so it has to succeed before
// Draw. NanoVG returns -1 for a font it cannot load, and one failed font makes the whole call
// report false.
bool Painter::Load(NVGcontext* context) {
  vg = context;
  const auto regularFont = RegularFont();
  const auto boldFont = BoldFont();
  // NanoVG only reads the memory (freeData 0); the bytes live as long as the program.
  regular = nvgCreateFontMem(vg, "regular", const_cast<unsigned char*>(regularFont.data()),
                             static_cast<int>(regularFont.size()), 0);
  bold = nvgCreateFontMem(vg, "bold", const_cast<unsigned char*>(boldFont.data()),
                          static_cast<int>(boldFont.size()), 0);
  return regular >= 0 && bold >= 0;
}

// Later calls paint over earlier ones, so the order matters: the open preset list comes after the
// groups and the header because it hangs over what lies below the menu.
void Painter::Draw(const Scene& scene) {
  nvgBeginPath(vg);
  nvgRect(vg, 0, 0, scene.width, scene.height);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, 0, 0, scene.height, Rgb(palette::kGround),
                                     Rgb(palette::kGroundLow)));
  nvgFill(vg);
  CloudView(scene);
  Groups(scene);
  Header(scene);
  if (scene.pointer.presetListOpen()) PresetList(scene);
  // The resize grip: three short diagonals in the corner.
  nvgBeginPath(vg);
  for (float d : {4.0f, 8.0f, 12.0f}) {
    nvgMoveTo(vg, scene.width - 3, scene.height - 3 - d);
    nvgLineTo(vg, scene.width - 3 - d, scene.height - 3);
  }
  nvgStrokeColor(vg, Rgb(palette::kTextFaint));
  nvgStrokeWidth(vg, 1.2f);
  nvgStroke(vg);
}

void Painter::Header(const Scene& scene) {
  const Layout& layout = scene.layout;
  const float mid = layout.header.y + layout.header.h * 0.5f;
  // The name, with a small mark of grains before it.
  for (int i = 0; i < 3; ++i) {
    nvgBeginPath(vg);
    nvgCircle(vg, 22.0f + i * 6.0f, mid + (i == 1 ? -4.0f : 3.0f), i == 1 ? 2.6f : 2.0f);
    nvgFillColor(vg, Rgb(i == 1 ? palette::kAccent : palette::kPanLeft));
    nvgFill(vg);
  }
  nvgFontFaceId(vg, bold);
  nvgFontSize(vg, 17.0f);
  // Letter spacing stays in the context's state, so it is set back to 0 after the name; otherwise
  // the texts that follow would be spread out too.
  nvgTextLetterSpacing(vg, 2.2f);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
  nvgFillColor(vg, Rgb(palette::kText));
  // nvgText returns the x where the text ends, which places the subtitle whatever the font's
  // widths.
  const float after = nvgText(vg, 44, mid, "SPARVELUNE", nullptr);
  nvgTextLetterSpacing(vg, 0.0f);
  nvgFontFaceId(vg, regular);
  nvgFontSize(vg, 12.0f);
  nvgFillColor(vg, Rgb(palette::kTextMuted));
  nvgText(vg, after + 10, mid + 1, "granular delay", nullptr);

  // The preset menu: the name, and a dot with "edited" when values changed since.
  const Rect& menu = layout.presetMenu;
  const bool open = scene.pointer.presetListOpen();
  RoundedBox(vg, menu, 5, Rgb(palette::kPanel));
  Outline(vg, menu, 5, Rgb(open ? palette::kAccent : palette::kPanelEdge));
  const std::string& name = scene.values.presetLoaded();
  nvgFontSize(vg, 13.0f);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
  nvgFillColor(vg, Rgb(name.empty() ? palette::kTextMuted : palette::kText));
  nvgText(vg, menu.x + 12, menu.y + menu.h * 0.5f, name.empty() ? "Presets" : name.c_str(),
          nullptr);
  float right = menu.right() - 12;
  // The menu's arrow.
  nvgBeginPath(vg);
  nvgMoveTo(vg, right - 8, menu.y + 12);
  nvgLineTo(vg, right - 4, menu.y + 16);
  nvgLineTo(vg, right, menu.y + 12);
  nvgStrokeColor(vg, Rgb(palette::kTextMuted));
  nvgStrokeWidth(vg, 1.5f);
  nvgStroke(vg);
  if (scene.values.changedSincePreset()) {
    nvgFontSize(vg, 11.0f);
    nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
    nvgFillColor(vg, Rgb(palette::kAccent));
    const float textLeft = right - 16;
    nvgText(vg, textLeft, menu.y + menu.h * 0.5f, "edited", nullptr);
    nvgBeginPath(vg);
    // The dot's 40-pixel offset is a fixed allowance for the word's width, so another word or font
    // size needs another offset. It takes the fill colour set for the word.
    nvgCircle(vg, textLeft - 40, menu.y + menu.h * 0.5f, 3.0f);
    nvgFill(vg);
  }
  // Previous and next.
  for (const Rect* arrow : {&layout.presetPrevious, &layout.presetNext}) {
    RoundedBox(vg, *arrow, 5, Rgb(palette::kPanel));
    Outline(vg, *arrow, 5, Rgb(palette::kPanelEdge));
    const float cx = arrow->x + arrow->w * 0.5f, cy = arrow->y + arrow->h * 0.5f;
    // The sign of d mirrors the chevron: positive puts the tip to the left of the centre, negative
    // to the right.
    const float d = arrow == &layout.presetPrevious ? 2.5f : -2.5f;
    nvgBeginPath(vg);
    nvgMoveTo(vg, cx + d, cy - 5);
    nvgLineTo(vg, cx - d, cy);
    nvgLineTo(vg, cx + d, cy + 5);
    nvgStrokeColor(vg, Rgb(palette::kText));
    nvgStrokeWidth(vg, 1.6f);
    nvgStroke(vg);
  }

  // At the right: the count of sounding grains and the state of the line.
  const size_t maxGrains = host::PositionOf(ParamMaxGrains);
  char count[48];
  std::snprintf(count, sizeof count, "%zu / %.0f grains", scene.cloud.grains().size(),
                scene.values.value(maxGrains));
  nvgFontSize(vg, 12.0f);
  nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
  nvgFillColor(vg, Rgb(palette::kTextMuted));
  nvgText(vg, layout.header.right() - 16, mid, count, nullptr);
}

void Painter::CloudView(const Scene& scene) {
  const Rect& view = scene.layout.cloud;
  const bool frozen = On(scene.values, ParamFreeze);
  RoundedBox(vg, view, 8, Rgb(palette::kView));
  // Save and restore confine the clip to the view's contents, and also undo state set inside them,
  // such as the round line caps from Grains.
  nvgSave(vg);
  nvgIntersectScissor(vg, view.x, view.y, view.w, view.h);
  Axes(scene);
  Strip(scene);
  Bands(scene);
  Grains(scene);
  nvgRestore(vg);
  Outline(vg, view, 8, frozen ? Rgb(palette::kFreeze, 0.9f) : Rgb(palette::kPanelEdge),
          frozen ? 2.0f : 1.0f);

  // The line's state, at the top left: live, or frozen in plain ice-blue letters.
  const float x = view.x + 14, y = view.y + 15;
  nvgFontFaceId(vg, bold);
  nvgFontSize(vg, 11.0f);
  nvgTextLetterSpacing(vg, 1.2f);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
  if (frozen) {
    const Rect badge = {x - 6, y - 9, 78, 18};
    RoundedBox(vg, badge, 9, Rgb(palette::kFreeze));
    nvgFillColor(vg, Rgb(palette::kGroundLow));
    nvgText(vg, x + 4, y, "FROZEN", nullptr);
  } else {
    nvgBeginPath(vg);
    nvgCircle(vg, x, y, 3.5f);
    nvgFillColor(vg, Rgb(palette::kPanLeft));
    nvgFill(vg);
    nvgFillColor(vg, Rgb(palette::kTextMuted));
    nvgText(vg, x + 9, y, "DELAY LINE", nullptr);
  }
  nvgTextLetterSpacing(vg, 0.0f);
  // Bypass takes precedence: with both on, BYPASSED is shown and MUTED is not.
  const char* state = On(scene.values, ParamBypass) ? "BYPASSED"
                      : On(scene.values, ParamMute) ? "MUTED"
                                                    : nullptr;
  if (state) {
    nvgFontSize(vg, 12.0f);
    nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
    // The first letter tells the two texts apart, so rewording them can change the colour.
    nvgFillColor(vg, Rgb(state[0] == 'M' ? palette::kMute : palette::kAccent));
    nvgText(vg, view.right() - 14, y, state, nullptr);
  }
}

void Painter::Axes(const Scene& scene) {
  const CloudGeometry& g = scene.geometry;
  const Rect& a = g.area;
  nvgFontFaceId(vg, regular);
  nvgFontSize(vg, 10.5f);
  // Pitch: a line every 6 semitones, the unison brighter.
  for (int st = -12; st <= 12; st += 6) {
    // Rounding and adding a half centres the line on a pixel row, so it stays sharp at scale 1.
    const float y = std::round(g.YOfSemitones(st)) + 0.5f;
    nvgBeginPath(vg);
    nvgMoveTo(vg, a.x, y);
    nvgLineTo(vg, a.right(), y);
    nvgStrokeColor(vg, Rgb(st == 0 ? palette::kTrack : palette::kGrid));
    nvgStrokeWidth(vg, 1.0f);
    nvgStroke(vg);
    char label[8];
    std::snprintf(label, sizeof label, st > 0 ? "+%d" : "%d", st);
    nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
    nvgFillColor(vg, Rgb(palette::kTextFaint));
    nvgText(vg, a.x - 8, y, label, nullptr);
  }
  nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
  nvgText(vg, a.x - 8, a.y - 14, "st", nullptr);
  // Time back from now.
  const double step = TickStep(g.spanMs);
  // The small tolerance keeps the last tick when repeated addition lands a little past the span.
  // The first pass has ms exactly 0, so the comparisons with 0.0 below pick out that tick.
  for (double ms = 0.0; ms <= g.spanMs + 1e-9; ms += step) {
    const float x = std::round(g.XOfMs(ms)) + 0.5f;
    nvgBeginPath(vg);
    nvgMoveTo(vg, x, a.y);
    nvgLineTo(vg, x, a.bottom() + 4);
    nvgStrokeColor(vg, Rgb(palette::kGrid));
    nvgStrokeWidth(vg, 1.0f);
    nvgStroke(vg);
    // The label at now is right-aligned, because it sits at the right end of the axis and centred
    // text would run further past it.
    nvgTextAlign(vg, (ms == 0.0 ? NVG_ALIGN_RIGHT : NVG_ALIGN_CENTER) | NVG_ALIGN_TOP);
    nvgFillColor(vg, Rgb(ms == 0.0 ? palette::kTextMuted : palette::kTextFaint));
    nvgText(vg, ms == 0.0 ? x + 4 : x, a.bottom() + 7, TimeLabel(ms).c_str(), nullptr);
  }
}

// Draws the recent signal as a filled shape around the unison line: peaks are reduced to one top
// and one bottom height per pixel column, gaps are filled, and the outline is then traced once
// around.
void Painter::Strip(const Scene& scene) {
  const CloudGeometry& g = scene.geometry;
  const Cloud& cloud = scene.cloud;
  const Rect& a = g.area;
  const float mid = g.YOfSemitones(0.0);
  const float reach = a.h * 0.42f;
  const bool frozen = On(scene.values, ParamFreeze);
  // Levels on a 60 dB scale, so quiet passages still show.
  auto height = [reach](float level) {
    const float magnitude = std::fabs(level);
    // 1e-3 is -60 dB, the bottom of the scale; the negated test also sends NaN to 0. A level of
    // 0.1 is -20 dB and reaches (60 - 20) / 60, about 0.67 of the height.
    if (!(magnitude > 1e-3f)) return 0.0f;
    return reach * std::clamp((20.0f * std::log10(magnitude) + 60.0f) / 60.0f, 0.0f, 1.0f);
  };
  const size_t count = cloud.peakCount();
  if (count == 0) return;
  // The largest peak of every pixel column, newest (right) first; a column no peak falls into
  // (peaks are sparser than pixels on a short span) takes its right neighbour's.
  const int columns = std::clamp(static_cast<int>(a.w), 1, 4096);
  std::array<float, 4096> top{}, bottom{};
  std::array<bool, 4096> filled{};
  int reached = -1;
  for (size_t i = count; i-- > 0;) {
    const PeakColumn& peak = cloud.peak(i);
    const double ms = cloud.PeakBack(peak) * 1000.0 / g.sampleRate;
    // In a view 800 wide that spans 2000 ms, a peak 500 ms back lands in column 200, counted from
    // the right edge.
    const int c = static_cast<int>(double(a.w) * ms / g.spanMs);
    // Peaks get older as i falls, so the first one beyond the view ends the search.
    if (c >= columns) break;
    top[size_t(c)] = std::max(top[size_t(c)], peak.high > 0 ? height(peak.high) : 0.0f);
    bottom[size_t(c)] = std::max(bottom[size_t(c)], peak.low < 0 ? height(peak.low) : 0.0f);
    filled[size_t(c)] = true;
    reached = std::max(reached, c);
  }
  if (reached < 0) return;
  // Going outwards from column 1 means the neighbour already has its value, so a gap of several
  // columns is closed as well.
  for (int c = 1; c <= reached; ++c) {
    if (!filled[size_t(c)]) {
      top[size_t(c)] = top[size_t(c - 1)];
      bottom[size_t(c)] = bottom[size_t(c - 1)];
    }
  }
  // One shape: along the top from now backwards, and back along the bottom.
  nvgBeginPath(vg);
  // The half-pixel minimum keeps silence visible as a thin line, one pixel high over both sides.
  nvgMoveTo(vg, a.right(), mid - std::max(top[0], 0.5f));
  for (int c = 1; c <= reached; ++c) {
    nvgLineTo(vg, a.right() - float(c), mid - std::max(top[size_t(c)], 0.5f));
  }
  for (int c = reached; c >= 0; --c) {
    nvgLineTo(vg, a.right() - float(c), mid + std::max(bottom[size_t(c)], 0.5f));
  }
  nvgClosePath(vg);
  const palette::Colour colour = frozen ? palette::kFreeze : palette::kSignal;
  nvgFillPaint(
      vg, nvgLinearGradient(vg, 0, mid - reach, 0, mid, Rgb(colour, 0.55f), Rgb(colour, 0.25f)));
  nvgFill(vg);
}

// Draws the two ranges that the cloud drags in Pointer change, each read as a low bound and the
// position after it. A longer delay lies further left, so the high bound gives the left edge; a
// higher pitch lies further up, so yHigh is the smaller y.
void Painter::Bands(const Scene& scene) {
  const CloudGeometry& g = scene.geometry;
  const Rect& a = g.area;
  const size_t delay = host::PositionOf(ParamInputDelayRange);
  const size_t pitch = host::PositionOf(ParamPitchRange);
  const float xNear = g.XOfMs(scene.values.value(delay));
  const float xFar = g.XOfMs(scene.values.value(delay + 1));
  const float yLow = g.YOfSemitones(scene.values.value(pitch));
  const float yHigh = g.YOfSemitones(scene.values.value(pitch + 1));
  // The input-delay band over the whole height, and within it the pitch range, where grains
  // start.
  nvgBeginPath(vg);
  nvgRect(vg, xFar, a.y, std::max(xNear - xFar, 1.0f), a.h);
  nvgFillColor(vg, Rgb(palette::kAccent, 0.06f));
  nvgFill(vg);
  nvgBeginPath(vg);
  // The box is padded by 1.5 pixels above and below, so equal pitch bounds leave a strip 3 pixels
  // high.
  nvgRect(vg, xFar, yHigh - 1.5f, std::max(xNear - xFar, 1.0f), std::max(yLow - yHigh, 0.0f) + 3);
  nvgFillColor(vg, Rgb(palette::kAccent, 0.10f));
  nvgFill(vg);
  for (float x : {xFar, xNear}) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, x, a.y);
    nvgLineTo(vg, x, a.bottom());
    nvgStrokeColor(vg, Rgb(palette::kAccent, 0.55f));
    nvgStrokeWidth(vg, 1.2f);
    nvgStroke(vg);
    // A grip in the middle of each edge.
    RoundedBox(vg, {x - 3, a.y + a.h * 0.5f - 12, 6, 24}, 3, Rgb(palette::kAccent, 0.85f));
  }
  for (float y : {yHigh, yLow}) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, xFar, y);
    nvgLineTo(vg, xNear, y);
    nvgStrokeColor(vg, Rgb(palette::kAccent, 0.45f));
    nvgStrokeWidth(vg, 1.0f);
    nvgStroke(vg);
  }
  nvgFontFaceId(vg, regular);
  nvgFontSize(vg, 10.5f);
  nvgFillColor(vg, Rgb(palette::kAccent, 0.9f));
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
  const std::string delayText =
      RangeText(delay, scene.values.value(delay), delay + 1, scene.values.value(delay + 1));
  nvgText(vg, xFar + 6, a.y + 4, delayText.c_str(), nullptr);
  // The pitch range, at the box's upper right corner.
  const std::string pitchText =
      RangeText(pitch, scene.values.value(pitch), pitch + 1, scene.values.value(pitch + 1));
  nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_BOTTOM);
  nvgText(vg, xNear - 6, yHigh - 4, pitchText.c_str(), nullptr);
}

// Draws each sounding grain as a line for its stretch of the delay line, with a halo and a disc at
// its read position. Height shows pitch, colour shows pan, size grows with loudness and envelope,
// and opacity follows the envelope.
void Painter::Grains(const Scene& scene) {
  const CloudGeometry& g = scene.geometry;
  const Cloud& cloud = scene.cloud;
  for (const Grain& grain : cloud.grains()) {
    const GrainEvent& e = grain.start;
    const double back = cloud.ReadBack(grain);
    const double played = double(cloud.now() - e.sample);
    // A ratio of 2 is 12 semitones and 0.5 is -12; the floor of 1e-6 keeps zero out of the
    // logarithm.
    const double semitones = 12.0 * std::log2(std::max(e.pitchRatio, 1e-6));
    const float y = g.YOfSemitones(semitones);
    const float x = g.XOfSamples(back);
    // The piece of the line the grain plays, from its first sample to its last.
    const float xFirst = g.XOfSamples(back + played);
    const float xLast = g.XOfSamples(back - (e.duration - played));
    const double gainDb = 20.0 * std::log10(std::max(e.gain, 1e-6));
    // Maps -30 dB to 0 and +24 dB to 1; a gain of 1 is 0 dB and gives 30 / 54, about 0.56.
    const float loud = float(std::clamp((gainDb + 30.0) / 54.0, 0.0, 1.0));
    const float envelope = float(cloud.Envelope(grain));
    const Colour colour = PanColour(e.pan);
    // With loud at 1 the radius goes from 4.775 at envelope 0 to 9 at envelope 1.
    const float radius = 2.5f + 6.5f * loud * (0.35f + 0.65f * envelope);
    nvgBeginPath(vg);
    nvgMoveTo(vg, xFirst, y);
    nvgLineTo(vg, xLast, y);
    nvgStrokeColor(vg, Rgb(colour, 0.22f + 0.25f * envelope));
    nvgStrokeWidth(vg, 2.0f);
    nvgLineCap(vg, NVG_ROUND);
    nvgStroke(vg);
    // A soft halo, then the mark.
    nvgBeginPath(vg);
    nvgCircle(vg, x, y, radius * 2.6f);
    nvgFillPaint(vg, nvgRadialGradient(vg, x, y, radius * 0.5f, radius * 2.6f,
                                       Rgb(colour, 0.35f * envelope), Rgb(colour, 0.0f)));
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgCircle(vg, x, y, radius);
    nvgFillColor(vg, Rgb(colour, 0.35f + 0.65f * envelope));
    nvgFill(vg);
  }
}

void Painter::Groups(const Scene& scene) {
  // The namespace is spelled out because the method's own name hides the free function.
  const auto groups = editor::Groups();
  for (size_t i = 0; i < groups.size() && i < scene.layout.groupBoxes.size(); ++i) {
    const Rect& box = scene.layout.groupBoxes[i];
    RoundedBox(vg, box, 7, Rgb(palette::kPanel));
    Outline(vg, box, 7, Rgb(palette::kPanelEdge));
    RoundedBox(vg, {box.x + 10, box.y + 11, 3, 10}, 1.5f, Rgb(palette::kAccent));
    nvgFontFaceId(vg, bold);
    nvgFontSize(vg, 10.5f);
    nvgTextLetterSpacing(vg, 1.3f);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    nvgFillColor(vg, Rgb(palette::kTextMuted));
    // A group whose values the format offers only in part is named for what it shows.
    const char* title = groups[i].title;
    // One control that is not offered is enough to switch to the short title; a null short title
    // keeps the full one.
    if (groups[i].shortTitle != nullptr) {
      for (const Control& control : groups[i].controls) {
        if (!scene.values.offered(control.position)) title = groups[i].shortTitle;
      }
    }
    nvgText(vg, box.x + 19, box.y + 16.5f, title, nullptr);
    nvgTextLetterSpacing(vg, 0.0f);
  }
  for (const ControlBox& box : scene.layout.controls) {
    if (scene.values.offered(box.control->position)) ControlRow(scene, box);
  }
}

void Painter::ControlRow(const Scene& scene, const ControlBox& box) {
  const Control& control = *box.control;
  const EditState& values = scene.values;
  // Compared by address, so the layout and the pointer must refer to the same control objects.
  const bool active = scene.pointer.active() == &control;
  const Rect& t = box.track;
  nvgFontFaceId(vg, regular);
  // The alpha stays in the context's state, so both ways out of the method put it back to 1;
  // otherwise what is painted afterwards would be dimmed too.
  nvgGlobalAlpha(vg, Dimmed(values, control) ? 0.4f : 1.0f);

  if (control.kind == ControlKind::Toggle) {
    const bool on = values.value(control.position) != 0.0;
    const int32_t p = kValues[control.position].parameter;
    const Colour lit = p == ParamFreeze ? palette::kFreeze
                       : p == ParamMute ? palette::kMute
                                        : palette::kAccent;
    RoundedBox(vg, t, t.h * 0.5f, on ? Rgb(lit) : Rgb(palette::kTrack, 0.7f));
    if (!on) Outline(vg, t, t.h * 0.5f, Rgb(active ? palette::kTextMuted : palette::kPanelEdge));
    nvgFontFaceId(vg, on ? bold : regular);
    nvgFontSize(vg, 12.0f);
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgFillColor(vg, on ? Rgb(palette::kGroundLow) : Rgb(palette::kTextMuted));
    nvgText(vg, t.x + t.w * 0.5f, t.y + t.h * 0.5f + 0.5f, control.label, nullptr);
    nvgGlobalAlpha(vg, 1.0f);
    return;
  }

  // The label, and the value with its unit.
  nvgFontSize(vg, 12.0f);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
  nvgFillColor(vg, Rgb(active ? palette::kText : palette::kTextMuted));
  const float labelY = box.box.y + 12;
  nvgText(vg, box.box.x, labelY, control.label, nullptr);
  const std::string text = control.kind == ControlKind::Range
                               ? RangeText(control.position, values.value(control.position),
                                           control.highPosition, values.value(control.highPosition))
                               : ValueText(control.position, values.value(control.position));
  const TextEntry& entry = scene.pointer.entry();
  // For a range, typing into either bound hides the text of the whole range, since the field takes
  // its place.
  const bool typing =
      entry.open && (entry.position == control.position || entry.position == control.highPosition);

  if (control.kind == ControlKind::Number) {
    RoundedBox(vg, t, 4, Rgb(palette::kGroundLow));
    Outline(vg, t, 4, Rgb(active ? palette::kAccent : palette::kPanelEdge));
    nvgFontSize(vg, 12.5f);
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgFillColor(vg, Rgb(palette::kText));
    if (!typing) nvgText(vg, t.x + t.w * 0.5f, t.y + t.h * 0.5f, text.c_str(), nullptr);
  } else {
    nvgFontSize(vg, 12.0f);
    nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
    nvgFillColor(vg, Rgb(palette::kText));
    if (!typing) nvgText(vg, box.box.right(), labelY, text.c_str(), nullptr);
    // The same normalised mapping as in Pointer's hit tests, so handles are drawn where presses
    // look for them.
    const double low =
        host::ToNormalised(kValues[control.position], values.value(control.position));
    const double high =
        control.kind == ControlKind::Range
            ? host::ToNormalised(kValues[control.highPosition], values.value(control.highPosition))
            : low;
    RoundedBox(vg, t, t.h * 0.5f, Rgb(palette::kTrack));
    float from = t.x, to = t.x + float(low) * t.w;
    if (control.kind == ControlKind::Range) {
      from = t.x + float(low) * t.w;
      to = t.x + float(high) * t.w;
    } else if (Bipolar(control.position)) {
      // The fill starts at the centre: on a track at x 100, 200 wide, a normalised 0.25 gives from
      // = 200 and to = 150, which the swap below turns round.
      from = t.x + t.w * 0.5f;
    }
    if (from > to) std::swap(from, to);
    RoundedBox(vg, {from, t.y, std::max(to - from, 2.0f), t.h}, t.h * 0.5f,
               Rgb(palette::kAccent, active ? 1.0f : 0.85f));
    const int handles = control.kind == ControlKind::Range ? 2 : 1;
    for (int h = 0; h < handles; ++h) {
      const float x = t.x + float(h == 0 ? low : high) * t.w;
      const float y = t.y + t.h * 0.5f;
      nvgBeginPath(vg);
      nvgCircle(vg, x, y + 1, 7.0f);
      nvgFillColor(vg, nvgRGBA(0, 0, 0, 90));
      nvgFill(vg);
      nvgBeginPath(vg);
      nvgCircle(vg, x, y, 6.5f);
      nvgFillColor(vg, Rgb(palette::kText));
      nvgFill(vg);
      nvgBeginPath(vg);
      nvgCircle(vg, x, y, 2.2f);
      nvgFillColor(vg, Rgb(palette::kAccent));
      nvgFill(vg);
    }
  }
  nvgGlobalAlpha(vg, 1.0f);
  // Drawn after the alpha is back at 1, so the field is at full strength on a dimmed control too.
  if (typing) TextEntryBox(scene, box);
}

void Painter::TextEntryBox(const Scene& scene, const ControlBox& box) {
  const TextEntry& entry = scene.pointer.entry();
  const bool number = box.control->kind == ControlKind::Number;
  // A number is typed in its own box; other kinds get a 96 by 20 field at the right end of the
  // row, over the place of the value text.
  const Rect field = number ? box.track : Rect{box.box.right() - 96, box.box.y + 2, 96, 20};
  RoundedBox(vg, field, 4, Rgb(palette::kGroundLow));
  Outline(vg, field, 4, Rgb(palette::kAccent), 1.5f);
  nvgFontFaceId(vg, regular);
  nvgFontSize(vg, 12.0f);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
  nvgFillColor(vg, Rgb(palette::kText));
  const float end = nvgText(vg, field.x + 6, field.y + field.h * 0.5f, entry.text.c_str(), nullptr);
  nvgBeginPath(vg);
  // The caret follows the end that nvgText returned; the max keeps it from falling left of the
  // text's start.
  nvgRect(vg, std::max(end, field.x + 6) + 1, field.y + 4, 1.2f, field.h - 8);
  nvgFillColor(vg, Rgb(palette::kAccent));
  nvgFill(vg);
}

// Draws the open list from PresetRow, the geometry that Pointer's PressPresets also tests clicks
// against, so moving rows here alone would separate the picture from the click.
void Painter::PresetList(const Scene& scene) {
  const size_t count = scene.values.presetCount();
  // Without this return, count - 1 would wrap to a huge index.
  if (count == 0) return;
  const Rect first = PresetRow(scene.layout, 0, count);
  const Rect last = PresetRow(scene.layout, count - 1, count);
  // The frame spans the first to the last row with 4 pixels above and below: three rows of 24 from
  // y 50 give y 46 and height 80.
  const Rect frame = {first.x, first.y - 4, first.w, last.bottom() - first.y + 8};
  nvgBeginPath(vg);
  nvgRoundedRect(vg, frame.x, frame.y + 3, frame.w, frame.h, 6);
  nvgFillColor(vg, nvgRGBA(0, 0, 0, 110));
  nvgFill(vg);
  RoundedBox(vg, frame, 6, Rgb(palette::kPanel));
  Outline(vg, frame, 6, Rgb(palette::kPanelEdge));
  nvgFontFaceId(vg, regular);
  nvgFontSize(vg, 12.5f);
  for (size_t i = 0; i < count; ++i) {
    const Rect row = PresetRow(scene.layout, i, count);
    const std::string name = scene.values.presetName(i);
    const bool current = name == scene.values.presetLoaded();
    if (current) RoundedBox(vg, {row.x + 4, row.y, row.w - 8, row.h}, 4, Rgb(palette::kTrack));
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    nvgFillColor(vg, Rgb(current ? palette::kAccent : palette::kText));
    nvgText(vg, row.x + 14, row.y + row.h * 0.5f, name.c_str(), nullptr);
    nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
    nvgFillColor(vg, Rgb(palette::kTextFaint));
    nvgText(vg, row.right() - 12, row.y + row.h * 0.5f,
            scene.values.presetIsHosts(i) ? "host" : "built-in", nullptr);
  }
}

}  // namespace sparvelune::editor
