// GrainVoice: one grain voice (a slot of the engine). It owns its grain from start to end: its
// start (the window copied out of the delay line, the values it plays with), its hops (each
// turning 256 samples of the window into transposed, shaped output in place) and its play
// (the samples of a block, with the gains of its pan). A voice is free exactly when its length
// is -1.
//
// A grain is rendered just in time: the voice's hops run shortly before playback reaches them
// (samples 0 .. renderedEnd() - 1 are ready). The voice keeps everything its rendering needs
// from the start on: its own vocoder state, and the rate, ratio, scale and envelope it was
// started with, so later changes of the parameters or of the engine's state do not reach a
// sounding grain. Which voice runs a hop when is the grain renderer's choice
// (engine/grain_renderer.h); the voice lends itself to it. The buffer and the vocoder state
// are allocated with the voice; starting, hops and play allocate nothing.
#pragma once

#include <cstdint>

#include "dsp/owned_array.h"
#include "engine/grain_draw.h"
#include "engine/grain_envelope.h"
#include "engine/voice_mix.h"
#include "pitch/vocoder_voice.h"

namespace sparvelune {

class DelayLine;
class PitchShifter;
class PlugInProbe;

// Which hop computation renders a grain, chosen once per grain at its start.
enum class HopPath : uint8_t {
  PhaseVocoder,  // the pitch shifter's hop
  UnitRatio,     // ratio exactly 1: the same hop in closed form (pitch/unit_ratio_frame.h)
};

class GrainVoice {
 public:
  bool IsFree() const noexcept { return grainLength == -1; }
  bool IsSounding() const noexcept { return grainLength > 0; }
  // Frees the voice; the buffer and the rendering state keep their contents.
  void Free() noexcept {
    grainLength = -1;
    next = 0;
    panning = 0.0;
  }

  // The buffer, grainCapacity samples: the grain's window, then the rendered grain. The
  // engine's buffer operations size it.
  const SampleBuffer& buffer() const noexcept { return samples; }
  SampleBuffer& storage() noexcept { return samples; }

  // A new grain: its window, grain.length samples of line from entry windowStart on, and the
  // values it plays with (rate in Hz; the shifter works on samples divided by fullScale).
  // The grain renderer then chooses its hop path (BeginHops) and runs its first hops.
  void Start(const DelayLine& line, int32_t windowStart, const GrainDraw& grain, double rate,
             double fullScale, double invFullScale) noexcept;
  // Before the first hop: the hop path, the vocoder state cleared, nothing rendered.
  void BeginHops(HopPath path) noexcept;
  // The next hop: input hop k of the window through the shifter (its temporaries and the hop
  // buffer of kHopLength samples lent by the renderer); from the latency on, output hop
  // k - kLatencyHops written back in place, scaled and shaped.
  void RunHop(PitchShifter& shifter, double* hopBuffer) noexcept;
  // Whether a hop remains to bring samples 0 .. end - 1 (at most the length) to readiness.
  bool NeedsHopFor(int32_t end) const noexcept {
    return renderedEnd() < end && renderedEnd() < grainLength;
  }

  // The next count samples (fewer at the grain's end) as one entry of the mix, rendered
  // already (the caller ran the hops they need). The voice moves on by as many samples and
  // frees itself after its last one; its buffer stays as it is until it starts again.
  VoiceMix Play(int32_t count) noexcept;

  int32_t position() const noexcept { return next; }  // next sample to play
  int32_t length() const noexcept { return grainLength; }
  double pan() const noexcept { return panning; }  // -1 left .. +1 right
  // The window began this many samples before the grain's first sample.
  int32_t delay() const noexcept { return windowDelay; }
  const GrainEnvelope& envelope() const noexcept { return shape; }
  double sampleRate() const noexcept { return rate; }
  double pitchRatio() const noexcept { return ratio; }
  double fullScale() const noexcept { return scale; }
  double invFullScale() const noexcept { return inverseScale; }
  HopPath hopPath() const noexcept { return path; }
  int32_t renderedEnd() const noexcept { return readyEnd; }  // samples 0 .. this - 1 ready

 private:
  friend class PlugInProbe;  // places rendered grains for tests

  SampleBuffer samples;
  int32_t next = 0;
  int32_t grainLength = -1;
  double panning = 0.0;
  int32_t windowDelay = 0;

  // Rendering state, set at the start.
  VocoderVoice vocoder;
  GrainEnvelope shape;
  double rate = 0.0;
  double ratio = 1.0;
  double scale = 1.0;         // the shifter works on samples divided by this
  double inverseScale = 1.0;  // 1 / scale
  HopPath path = HopPath::PhaseVocoder;
  int32_t hopsDone = 0;  // hops run since the start
  int32_t readyEnd = 0;  // samples from 0 on that are rendered and shaped
};

}  // namespace sparvelune
