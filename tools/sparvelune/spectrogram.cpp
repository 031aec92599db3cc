// Spectrograms drawn with cairo: a short-time Fourier transform per panel, mapped to colours.
#include "tools/sparvelune/spectrogram.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "dsp/real_fft.h"
#include "dsp/vector_ops.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/picture_library.h"
#include "tools/sparvelune/temp_file.h"

namespace sparvelune::tools {
namespace {

// Turns each track into a grid of dB levels, paints the grids as stacked panels on one cairo
// surface and streams that as PNG into the temporary file's descriptor. WriteSpectrogram owns the
// layout; per track, Columns does the analysis, DrawPlot resamples it to a logarithmic frequency
// axis and Colour maps levels to pixels. The axes and the colour scale share the plot's constants,
// so labels and pixels agree. Colour, font and line width live in the shared context and carry
// over from one drawing function to the next.
constexpr int kWindowOrder = 11;
constexpr int kWindow = 1 << kWindowOrder;  // about 46 ms at 44.1 kHz: fine enough for pitch
constexpr int kPlotWidth = 1000, kPlotHeight = 200;
constexpr int kLeft = 72, kRight = 110, kTitle = 26, kAxis = 40, kHeading = 28;
// 26 + 200 + 40 = 266 pixels for each track.
constexpr int kPanelHeight = kTitle + kPlotHeight + kAxis;
constexpr double kFloorDb = -100.0;
// The bottom of the frequency axis; it has to be above zero because the axis is logarithmic.
constexpr double kLowestHz = 40.0;

// Lets a unique_ptr own the FFT plan, so that it is freed even when a later allocation in Columns
// throws.
struct ReleasePlan {
  void operator()(RealFftSpec* plan) const { RealFftFree(plan); }
};

// Level in dB relative to a full-scale sine, one column per pixel, one row per window bin. Each
// window goes through the module's real FFT, unscaled, whose spectrum comes packed as Re X0,
// Re X1, Im X1, ..., Re X(N/2 - 1), Im X(N/2 - 1), Re X(N/2).
std::vector<std::vector<float>> Columns(const std::vector<float>& samples, size_t frames) {
  RealFftSpec* made = nullptr;
  if (RealFftInit(&made, kWindowOrder, 8, 0) != StatusOk) throw std::bad_alloc();
  const std::unique_ptr<RealFftSpec, ReleasePlan> plan(made);
  // The periodic Hann window, over N (HannWindowInPlace of the primitives is the symmetric one,
  // over N - 1).
  std::vector<double> window(kWindow);
  // Sums to N / 2 = 1024 for this window; the level below is divided by it to undo the window's
  // gain.
  double windowSum = 0.0;
  for (int i = 0; i < kWindow; ++i) {
    window[static_cast<size_t>(i)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kWindow);
    windowSum += window[static_cast<size_t>(i)];
  }
  std::vector<std::vector<float>> columns(kPlotWidth);
  std::vector<double> buffer(kWindow), magnitude(kWindow / 2 + 1);
  for (int column = 0; column < kPlotWidth; ++column) {
    // The window is centred on the middle of the column's time span. With 44100 frames, column 0
    // has its centre at 22.05 and starts at sample -1002. Indices before the start or past the
    // track's end read as silence, which also pads a track shorter than the longest one.
    const double centre = (column + 0.5) * static_cast<double>(frames) / kPlotWidth;
    const auto first = static_cast<int64_t>(centre) - kWindow / 2;
    for (int i = 0; i < kWindow; ++i) {
      const int64_t index = first + i;
      const double sample = index >= 0 && static_cast<size_t>(index) < samples.size()
                                ? samples[static_cast<size_t>(index)]
                                : 0.0;
      buffer[static_cast<size_t>(i)] = sample * window[static_cast<size_t>(i)];
    }
    RealFftForwardInPlace(buffer.data(), plan.get(), nullptr);
    // The first and last packed values are purely real, so they are taken apart from the 1023
    // complex pairs between them: 1 + 2 x 1023 + 1 = 2048 values give 1025 magnitudes.
    magnitude.front() = std::fabs(buffer.front());
    ComplexMagnitude(buffer.data() + 1, magnitude.data() + 1, kWindow / 2 - 1);
    magnitude.back() = std::fabs(buffer.back());
    std::vector<float>& levels = columns[static_cast<size_t>(column)];
    levels.resize(magnitude.size());
    for (size_t bin = 0; bin < levels.size(); ++bin) {
      // A full-scale sine centred on a bin has magnitude windowSum / 2 = 512, and 2 x 512 / 1024 =
      // 1 gives 0 dB. The 1e-12 keeps the logarithm finite for silence, which is then raised to
      // the floor.
      const double level = 2.0 * magnitude[bin] / windowSum;
      levels[bin] = static_cast<float>(std::max(kFloorDb, 20.0 * std::log10(level + 1e-12)));
    }
  }
  return columns;
}

// Dark at the floor, through purple and red, to pale yellow at 0 dB.
void Colour(double level, double& r, double& g, double& b) {
  static const double stops[][3] = {{0.00, 0.00, 0.02}, {0.23, 0.06, 0.44}, {0.62, 0.16, 0.50},
                                    {0.93, 0.35, 0.27}, {0.99, 0.72, 0.36}, {0.99, 0.99, 0.75}};
  // Maps floor .. 0 dB to 0 .. 5 across the six stops: -50 dB gives t = 2.5, halfway between the
  // third and the fourth. Levels outside the range take the end colours.
  const double t = std::clamp((level - kFloorDb) / -kFloorDb, 0.0, 1.0) * 5.0;
  // At 0 dB t is 5; holding i at 4 makes f = 1, which gives the last stop without reading past the
  // table.
  const int i = std::min(4, static_cast<int>(t));
  const double f = t - i;
  r = stops[i][0] + f * (stops[i + 1][0] - stops[i][0]);
  g = stops[i][1] + f * (stops[i + 1][1] - stops[i][1]);
  b = stops[i][2] + f * (stops[i + 1][2] - stops[i][2]);
}

// Takes the frequency at the middle of the row; neighbouring rows differ by a constant ratio. At a
// Nyquist frequency of 22050 Hz, row 0 lies near 21700 Hz.
double FrequencyAtRow(int row, double nyquist) {
  const double fraction = 1.0 - (row + 0.5) / kPlotHeight;  // row 0 is the top
  return kLowestHz * std::pow(nyquist / kLowestHz, fraction);
}

// The inverse mapping, as a continuous position from the plot's top: 40 Hz gives 200, the Nyquist
// frequency 0, and 1000 Hz about 98 when Nyquist is 22050 Hz. A change to one of the two mappings
// must be made in the other, or the ticks drift from the picture.
double RowOfFrequency(double hz, double nyquist) {
  return (1.0 - std::log(hz / kLowestHz) / std::log(nyquist / kLowestHz)) * kPlotHeight;
}

// alignX is the share of the text's width that lies left of x: 0 starts there, 0.5 centres, 1 ends
// there. y is the baseline.
void DrawText(cairo_t* cr, double x, double y, const std::string& text, double alignX) {
  cairo_text_extents_t extents;
  Cairo().text_extents(cr, text.c_str(), &extents);
  Cairo().move_to(cr, x - alignX * extents.width, y);
  Cairo().show_text(cr, text.c_str());
}

void DrawPlot(cairo_t* cr, int top, const std::vector<std::vector<float>>& columns,
              double nyquist) {
  cairo_surface_t* image =
      Cairo().image_surface_create(CAIRO_FORMAT_RGB24, kPlotWidth, kPlotHeight);
  unsigned char* pixels = Cairo().image_surface_get_data(image);
  const int stride = Cairo().image_surface_get_stride(image);
  const double binHz = 2.0 * nyquist / kWindow;
  for (int row = 0; row < kPlotHeight; ++row) {
    // A fractional bin: at 44.1 kHz bins are about 21.5 Hz apart, so 40 Hz falls at bin 1.86.
    // Interpolating between neighbours keeps the low rows, many to a bin, from showing as blocks.
    const double bin = FrequencyAtRow(row, nyquist) / binHz;
    const auto low = static_cast<size_t>(bin);
    const double f = bin - static_cast<double>(low);
    for (int column = 0; column < kPlotWidth; ++column) {
      const std::vector<float>& levels = columns[static_cast<size_t>(column)];
      const size_t high = std::min(low + 1, levels.size() - 1);
      const double level = (1.0 - f) * levels[std::min(low, high)] + f * levels[high];
      double r, g, b;
      Colour(level, r, g, b);
      // The stride counts bytes and may include padding, so the row is added before the cast and
      // the column after it. RGB24 keeps a pixel in a native 32-bit word with red in bits 16 to
      // 23.
      auto* pixel = reinterpret_cast<uint32_t*>(pixels + row * stride) + column;
      *pixel = (static_cast<uint32_t>(r * 255) << 16) | (static_cast<uint32_t>(g * 255) << 8) |
               static_cast<uint32_t>(b * 255);
    }
  }
  // Cairo has to be told that the pixels were changed behind its back before it uses the surface
  // again.
  Cairo().surface_mark_dirty(image);
  Cairo().set_source_surface(cr, image, kLeft, top);
  Cairo().paint(cr);
  // Drops only this function's reference; the context holds the image as its source until another
  // source is set.
  Cairo().surface_destroy(image);
}

void DrawFrequencyAxis(cairo_t* cr, int top, double nyquist) {
  static const double ticks[] = {50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
  for (double hz : ticks) {
    if (hz < kLowestHz || hz > nyquist) continue;
    const double y = top + RowOfFrequency(hz, nyquist);
    Cairo().move_to(cr, kLeft - 5, y);
    Cairo().line_to(cr, kLeft, y);
    Cairo().stroke(cr);
    const std::string label = hz >= 1000 ? std::to_string(static_cast<int>(hz / 1000)) + "k"
                                         : std::to_string(static_cast<int>(hz));
    DrawText(cr, kLeft - 8, y + 4, label, 1.0);
  }
  // The quarter turn puts the label upright along the axis; save and restore keep it from turning
  // whatever is drawn next.
  Cairo().save(cr);
  Cairo().move_to(cr, 16, top + kPlotHeight / 2.0 + 40);
  Cairo().rotate(cr, -std::numbers::pi / 2);
  Cairo().show_text(cr, "frequency [Hz]");
  Cairo().restore(cr);
}

void DrawTimeAxis(cairo_t* cr, int top, double seconds) {
  const double steps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 30, 60, 120, 300, 600};
  double step = steps[0];
  // Takes the first step that gives at most 12 intervals: for 30 s, 2 gives 15 and 5 gives 6, so 5
  // is used. Very long renders keep the last step, 600.
  for (double candidate : steps) {
    step = candidate;
    if (seconds / candidate <= 12) break;
  }
  const double y = top + kPlotHeight;
  // The small margin keeps the final tick when the repeated additions land just above the end.
  for (double t = 0.0; t <= seconds + 1e-9; t += step) {
    const double x = kLeft + t / seconds * kPlotWidth;
    Cairo().move_to(cr, x, y);
    Cairo().line_to(cr, x, y + 5);
    Cairo().stroke(cr);
    char label[32];
    std::snprintf(label, sizeof label, step < 1 ? "%.1f" : "%.0f", t);
    DrawText(cr, x, y + 18, label, 0.5);
  }
  DrawText(cr, kLeft + kPlotWidth / 2.0, y + 34, "time [s]", 0.5);
}

void DrawColourScale(cairo_t* cr, int top, int height) {
  const int x = kLeft + kPlotWidth + 24, width = 16;
  for (int row = 0; row < height; ++row) {
    double r, g, b;
    // Row 0 is 0 dB and the last row is exactly the floor, hence height - 1; the tick positions
    // below use the same division.
    Colour(kFloorDb * row / (height - 1), r, g, b);
    Cairo().set_source_rgb(cr, r, g, b);
    Cairo().rectangle(cr, x, top + row, width, 1);
    Cairo().fill(cr);
  }
  // The strips above leave the floor's colour in the context, which the labels would otherwise
  // take.
  Cairo().set_source_rgb(cr, 0, 0, 0);
  for (int db = 0; db >= kFloorDb; db -= 20) {
    const double y = top + (height - 1) * db / kFloorDb;
    DrawText(cr, x + width + 4, y + 4, std::to_string(db), 0.0);
  }
  DrawText(cr, x - 4, top - 8, "level [dBFS]", 0.0);
}

// Where the picture goes, and the reason the first failed write gave (errno; 0: none).
struct PictureSink {
  int fd;
  int error = 0;
};

// Cairo's write callback. It loops because write may accept only part of the data, and reports
// failure by status, leaving the errno in the sink for WriteSpectrogram to put in its message.
cairo_status_t WriteToDescriptor(void* closure, const unsigned char* data, unsigned int length) {
  PictureSink& sink = *static_cast<PictureSink*>(closure);
  while (length > 0) {
    const ssize_t written = write(sink.fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      sink.error = written < 0 ? errno : ENOSPC;  // a write of nothing: no room left
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += written;
    length -= static_cast<unsigned int>(written);
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void WriteSpectrogram(TempFile& file, const std::string& path,
                      const std::vector<SpectrogramTrack>& tracks, int32_t sampleRate,
                      const std::string& title) {
  // Starting at 1 keeps the duration above zero when there are no tracks or all are empty; the
  // time axis divides by it.
  size_t frames = 1;
  for (const SpectrogramTrack& track : tracks) frames = std::max(frames, track.samples->size());
  const double nyquist = sampleRate / 2.0;
  const double seconds = static_cast<double>(frames) / sampleRate;

  const int height = kHeading + static_cast<int>(tracks.size()) * kPanelHeight + 10;
  std::unique_ptr<cairo_surface_t, decltype(&::cairo_surface_destroy)> surface(
      Cairo().image_surface_create(CAIRO_FORMAT_RGB24, kLeft + kPlotWidth + kRight, height),
      Cairo().surface_destroy);
  // Declared after the surface, so it is destroyed first.
  std::unique_ptr<cairo_t, decltype(&::cairo_destroy)> context(Cairo().create(surface.get()),
                                                               Cairo().destroy);
  cairo_t* cr = context.get();
  Cairo().set_source_rgb(cr, 1, 1, 1);
  Cairo().paint(cr);
  Cairo().select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  Cairo().set_font_size(cr, 12);
  Cairo().set_line_width(cr, 1);

  Cairo().set_source_rgb(cr, 0, 0, 0);
  Cairo().set_font_size(cr, 14);
  DrawText(cr, kLeft, kHeading - 6, title, 0.0);
  Cairo().set_font_size(cr, 12);
  for (size_t i = 0; i < tracks.size(); ++i) {
    const int top = kHeading + static_cast<int>(i) * kPanelHeight + kTitle;
    DrawPlot(cr, top, Columns(*tracks[i].samples, frames), nyquist);
    // Also replaces the plot image that DrawPlot left as the source; text and lines would be
    // painted with it otherwise.
    Cairo().set_source_rgb(cr, 0, 0, 0);
    DrawText(cr, kLeft, top - 8, tracks[i].title, 0.0);
    DrawFrequencyAxis(cr, top, nyquist);
    DrawTimeAxis(cr, top, seconds);
    // The half-pixel offset makes the one-pixel line cover whole pixels just outside the plot.
    Cairo().rectangle(cr, kLeft - 0.5, top - 0.5, kPlotWidth + 1, kPlotHeight + 1);
    Cairo().stroke(cr);
  }
  // One scale beside all panels, which share it.
  const int panels = std::max(1, static_cast<int>(tracks.size()));
  // Runs from the first plot's top to the last one's bottom: 2 x 266 + 200 = 732 pixels for three
  // tracks, and 200 when there are none.
  DrawColourScale(cr, kHeading + kTitle, (panels - 1) * kPanelHeight + kPlotHeight);

  PictureSink sink{file.fd()};
  // If cairo fails without a failed write, the sink's error stays 0 and the message gives no
  // reason.
  if (Cairo().surface_write_to_png_stream(surface.get(), WriteToDescriptor, &sink) !=
      CAIRO_STATUS_SUCCESS) {
    throw Failure(path + ": cannot write the picture" +
                  (sink.error != 0 ? std::string(": ") + std::strerror(sink.error) : ""));
  }
}

void ReleasePictureLibraries() { ReleaseLoadedPictureLibraries(); }

}  // namespace sparvelune::tools
