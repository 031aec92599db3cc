// A plucked arpeggio: each note is a Karplus-Strong string (a noise burst circulating in a
// delay line of one period through a two-point average), which decays like a real pluck.
#include "tools/sparvelune/demo_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sparvelune::tools {
namespace {

struct Note {
  double start;  // seconds
  int midi;
};

double Frequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Adds one plucked note to out, from start for seconds, with its own deterministic noise.
void Pluck(std::vector<double>& out, int32_t sampleRate, const Note& note, double seconds,
           uint32_t noiseState) {
  const auto period = static_cast<size_t>(std::lround(sampleRate / Frequency(note.midi)));
  std::vector<double> string(std::max<size_t>(period, 2));
  double sum = 0.0;
  for (double& sample : string) {
    noiseState = noiseState * 1664525u + 1013904223u;
    sample = static_cast<double>(noiseState >> 8) / 8388608.0 - 1.0;
    sum += sample;
  }
  // The averaging loop passes DC unchanged, so a burst with a mean would leave the string
  // offset for as long as it rings: the burst is made zero-mean.
  const double mean = sum / static_cast<double>(string.size());
  for (double& sample : string) sample -= mean;
  const auto first = static_cast<size_t>(note.start * sampleRate);
  const auto count = static_cast<size_t>(seconds * sampleRate);
  size_t position = 0;
  for (size_t i = 0; i < count && first + i < out.size(); ++i) {
    const size_t next = (position + 1) % string.size();
    const double sample = string[position];
    string[position] = 0.996 * 0.5 * (sample + string[next]);
    position = next;
    out[first + i] += sample;
  }
}

}  // namespace

std::vector<double> DemoSignal(int32_t sampleRate) {
  // Am9 - Fmaj7 - C - G, rising and falling, an eighth note apart at 120 beats per minute.
  const int chords[4][4] = {{57, 60, 64, 71}, {53, 57, 60, 64}, {48, 55, 60, 64}, {55, 59, 62, 67}};
  const int pattern[8] = {0, 1, 2, 3, 2, 1, 0, 2};
  std::vector<Note> notes;
  for (int bar = 0; bar < 4; ++bar) {
    notes.push_back({bar * 1.25, chords[bar][0] - 12});  // a bass note under each bar
    for (int step = 0; step < 8; ++step) {
      notes.push_back({bar * 1.25 + step * 0.15, chords[bar][pattern[step]] + 12});
    }
  }
  const double length = 6.0;
  std::vector<double> out(static_cast<size_t>(length * sampleRate), 0.0);
  uint32_t noise = 12345;
  for (const Note& note : notes) Pluck(out, sampleRate, note, length - note.start, noise++);

  // A DC blocker (a one-pole high-pass at about 10 Hz) takes out the offset that the strings'
  // decay leaves, which would otherwise drift across the notes.
  const double pole = 1.0 - 2.0 * std::numbers::pi * 10.0 / sampleRate;
  double previousIn = 0.0, previousOut = 0.0;
  for (double& sample : out) {
    const double blocked = sample - previousIn + pole * previousOut;
    previousIn = sample;
    previousOut = blocked;
    sample = blocked;
  }

  // The strings are damped over the last half second instead of stopping dead.
  const size_t fade = static_cast<size_t>(0.5 * sampleRate);
  for (size_t i = 0; i < fade; ++i) out[out.size() - 1 - i] *= static_cast<double>(i) / fade;

  double peak = 0.0;
  for (double sample : out) peak = std::max(peak, std::fabs(sample));
  if (peak > 0.0) {
    for (double& sample : out) sample *= 0.5 / peak;
  }
  return out;
}

}  // namespace sparvelune::tools
