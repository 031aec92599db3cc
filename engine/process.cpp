// Process: one frame through the delay line, the grains and the mix.
//
// Real-time path: allocates nothing, takes no lock, calls no host, never throws.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/denormal_guard.h"
#include "engine/engine_kernels.h"
#include "engine/float64_pin_kernel.h"
#include "engine/line_sample.h"
#include "engine/output_mix.h"
#include "engine/plug_in.h"
#include "engine/sample_format.h"

namespace sparvelune {

namespace {

// How many of count samples from offset on fit into an output: an output without samples
// takes none, and none is written past the length its record gives.
int32_t WritableCount(const PinSamples& output, int32_t offset, int32_t count) noexcept {
  if (!output.HasSamples()) return 0;
  return std::clamp(output.length - offset, 0, count);
}

void FillZeros(const PinSamples& output, int32_t offset, int32_t count) noexcept {
  const int32_t writable = WritableCount(output, offset, count);
  const int32_t bytes = BytesPerSample(output.type);
  if (writable > 0) {
    std::memset(static_cast<char*>(output.data) + size_t(offset) * size_t(bytes), 0,
                size_t(writable) * size_t(bytes));
  }
}

// Float samples index offset .. offset + count - 1 that are not finite become 0, in place.
template <typename Sample>
void ZeroNonFinite(void* data, int32_t offset, int32_t count) noexcept {
  for (int32_t i = offset; i < offset + count; ++i) {
    if (!std::isfinite(LoadAt<Sample>(data, i))) StoreAt(data, i, Sample{0});
  }
}

// The input passed on unchanged: bit for bit where the formats match, otherwise each sample
// converted into the output's format, so a narrower output is never overrun. A NaN or
// infinity in a float input leaves as 0, as every other output sample of the effect would.
void CopyInput(const PinSamples& input, const PinSamples& output, int32_t offset,
               int32_t count) noexcept {
  const int32_t writable = WritableCount(output, offset, count);
  if (writable <= 0) return;
  if (input.type == output.type) {
    const size_t bytes = size_t(BytesPerSample(input.type));
    std::memmove(static_cast<char*>(output.data) + size_t(offset) * bytes,
                 static_cast<const char*>(input.data) + size_t(offset) * bytes,
                 size_t(writable) * bytes);
    if (output.type == SampleType::Float32) ZeroNonFinite<float>(output.data, offset, writable);
    if (output.type == SampleType::Float64) ZeroNonFinite<double>(output.data, offset, writable);
    return;
  }
  for (int32_t i = offset; i < offset + writable; ++i) {
    WriteSample(output.data, output.type, i, ReadSample(input.data, input.type, i));
  }
}

// The most samples the sample loop handles as one block.
constexpr int32_t kMixBlock = 256;

template <typename Sample, typename Convert>
void ReadAs(const void* data, int32_t offset, int32_t count, double* to,
            const Convert& convert) noexcept {
  for (int32_t i = 0; i < count; ++i) to[i] = convert(LoadAt<Sample>(data, offset + i));
}

// 64-bit float samples through one of the two input conversions, in vectors of samples
// (lineLimit: the delay line's limit).
void ReadFloat64(Float64Input kind, const void* data, int32_t offset, int32_t count, double* to,
                 double lineLimit) noexcept {
  ChosenEngineKernels().readFloat64(kind, data, offset, count, to, lineLimit);
}

// Input samples offset .. offset + count - 1 as doubles at the host's scale, each passed
// through convert (the conversion kind names, at the delay line's limit lineLimit); an input
// without samples gives convert(0.0).
template <typename Convert>
void ReadInput(const PinSamples& input, int32_t offset, int32_t count, double* to,
               Float64Input kind, double lineLimit, const Convert& convert) noexcept {
  if (!input.HasSamples()) std::fill(to, to + count, convert(0.0));
  if (input.type == SampleType::Float64) {
    ReadFloat64(kind, input.data, offset, count, to, lineLimit);
    return;
  }
  VisitSampleType(input.type, [&](auto held) {
    ReadAs<decltype(held)>(input.data, offset, count, to, convert);
  });
}

template <typename Sample>
void WriteMixAs(void* data, int32_t offset, int32_t count, const double* sums, const double* dry,
                double mix) noexcept {
  for (int32_t i = 0; i < count; ++i) {
    StoreAt(data, offset + i, ToOutputSample<Sample>(OutputMix(sums[i], dry[i], mix)));
  }
}

// Output samples offset .. offset + count - 1: (sums + mix × dry) / (mix + 1), each in the
// output's format.
void WriteMix(const PinSamples& output, int32_t offset, int32_t count, const double* sums,
              const double* dry, double mix) noexcept {
  if (output.type == SampleType::Float64) {
    ChosenEngineKernels().writeFloat64Mix(output.data, offset, count, sums, dry, mix, mix + 1.0);
    return;
  }
  VisitSampleType(output.type, [&](auto held) {
    WriteMixAs<decltype(held)>(output.data, offset, count, sums, dry, mix);
  });
}

void Bypass(const PinSamples& input, const PinSamples* outputs, int32_t offset,
            int32_t count) noexcept {
  for (int32_t k = 0; k < 2; ++k) {
    if (input.HasSamples()) {
      CopyInput(input, outputs[k], offset, count);
    } else {
      FillZeros(outputs[k], offset, count);
    }
  }
}

void Mute(const PinSamples* outputs, int32_t offset, int32_t count) noexcept {
  for (int32_t k = 0; k < 2; ++k) FillZeros(outputs[k], offset, count);
}

}  // namespace

// The delay line has room behind its history only for the frame length the host reported
// when the line was allocated (its frame room). A longer frame is processed as consecutive
// parts that fit, which gives the same result as the host sending those shorter frames. With
// no room at all the line is left alone: see RunSampleLoop.
int32_t PlugIn::Process(HostBuffer** inputs, HostBuffer** outputs, int32_t) {
  const DenormalGuard flushSubnormals;  // the caller's floating-point state returns on exit
  const PinSamples input = ViewPin(inputs != nullptr ? inputs[0] : nullptr);
  const PinSamples pins[2] = {ViewPin(outputs != nullptr ? outputs[0] : nullptr),
                              ViewPin(outputs != nullptr ? outputs[1] : nullptr)};
  const int32_t n = input.length;
  const int32_t room = delayLine.frameRoom();
  if (room <= 0) {
    ProcessPart(input, pins, 0, n);
    return 1;
  }
  for (int32_t offset = 0; offset < n; offset += std::min(room, n - offset)) {
    ProcessPart(input, pins, offset, std::min(room, n - offset));
  }
  return 1;
}

// Samples offset .. offset + count - 1 of the frame, as one frame of count samples.
void PlugIn::ProcessPart(const PinSamples& input, const PinSamples* outputs, int32_t offset,
                         int32_t count) noexcept {
  if (count <= 0) return;
  const bool lineHasRoom = delayLine.frameRoom() > 0;
  if (freeze == 0 && lineHasRoom) UpdateDelayLine(input, offset, count);
  if (bypass != 0) {
    Bypass(input, outputs, offset, count);
  } else if (mute != 0) {
    Mute(outputs, offset, count);
  } else {
    RunSampleLoop(input, outputs, offset, count, lineHasRoom);
  }
  if (grainFeed.attached()) ReportLine(count, lineHasRoom);
  grainFeed.Advance(count);
}

// The part's entries as the part leaves them; without room in the line, zeros.
void PlugIn::ReportLine(int32_t count, bool lineHasRoom) noexcept {
  const int64_t first = grainFeed.clock();
  if (!lineHasRoom) {
    grainFeed.TakeLineValues(first, nullptr, count);
    return;
  }
  delayLine.ForEachRun(delayLine.history(), count,
                       [&](const double* entries, int32_t from, int32_t samples) {
                         grainFeed.TakeLineValues(first + from, entries, samples);
                       });
}

// The delay line moves its history forward by the samples written behind it last time and
// takes the new samples behind it, converted to double at the host's scale; an input without
// samples (no data or no known format) is silence. count and the last fill are at most the
// line's frame room, so the frame never overlaps the history. Each sample enters as
// ToLineSample makes it: finite, and within the line's limit.
void PlugIn::UpdateDelayLine(const PinSamples& input, int32_t offset, int32_t count) noexcept {
  delayLine.WriteFrame(count, [&](double* to, int32_t from, int32_t samples) {
    ReadInput(input, offset + from, samples, to, Float64Input::LineSample, lineLimit,
              [&](double x) { return ToLineSample(x, lineLimit); });
  });
}

namespace {

// The feedback mix of one delay-line entry with the mean grain output of the sample before it.
// The mix is held within the line's limit, so feedback that keeps growing saturates there and
// falls back as soon as feedback is lowered (a mix that is not finite leaves 0). Without
// feedback the division is by exactly 1 and changes nothing, so it is left out.
template <bool kDivide>
double MixedEntry(double entry, double feedback, double meanBefore, double limit) noexcept {
  const double mixed = feedback * meanBefore + entry;
  return ToLineSample(kDivide ? mixed / (1.0 + feedback) : mixed, limit);
}

// Without the division the mix is a line sample plus feedback × the mean, a zero: it is the
// entry or a zero, within the line's limit, and not finite only as NaN, for a mean that is not
// finite. So ToLineSample comes down to its test for NaN there: the same values in fewer steps.
template <bool kDivide>
void MixFeedbackRun(double* entries, const double* left, const double* right, int32_t count,
                    double feedback, double limit) noexcept {
  for (int32_t i = 0; i < count; ++i) {
    if constexpr (kDivide) {
      entries[i] = MixedEntry<true>(entries[i], feedback, (right[i] + left[i]) * 0.5, limit);
    } else {
      const double mixed = feedback * ((right[i] + left[i]) * 0.5) + entries[i];
      entries[i] = mixed == mixed ? mixed : 0.0;
    }
  }
}

}  // namespace

// The previous sample's mean grain output mixed into the current delay-line sample.
void PlugIn::MixFeedback(int32_t sampleInFrame) noexcept {
  double& entry = delayLine[delayLine.history() + sampleInFrame];
  entry = feedback == 0.0 ? MixedEntry<false>(entry, feedback, feedbackSample, lineLimit)
                          : MixedEntry<true>(entry, feedback, feedbackSample, lineLimit);
}

// After a block of count samples from first on was mixed into left and right: the feedback of
// the block's later samples, first + 1 .. first + count - 1, each with the mean grain output
// of the sample before it.
void PlugIn::MixFeedbackAfter(int32_t first, const double* left, const double* right,
                              int32_t count) noexcept {
  delayLine.ForEachRun(
      delayLine.history() + first + 1, count - 1,
      [&](double* entries, int32_t from, int32_t samples) {
        if (feedback == 0.0) {
          MixFeedbackRun<false>(entries, left + from, right + from, samples, feedback, lineLimit);
        } else {
          MixFeedbackRun<true>(entries, left + from, right + from, samples, feedback, lineLimit);
        }
      });
}

// The loop runs in blocks of samples, each beginning on a sample where a grain may start and
// reaching up to the next such sample: a block's first sample takes its feedback and its spawn
// first, then the voices play the whole block, then the feedback memory runs through the
// block, mixing each later sample's feedback into the delay line, and the outputs are written.
// Per sample this is the same order of steps (dry, feedback, spawn, voices, feedback memory,
// outputs): a grain that starts on a sample reads the delay line up to that sample's feedback
// only, and the delay line's later samples are read by no voice before the next spawn. Then
// hops ahead of playback if the part did less work than usual. Without room in the delay
// line (the host reported frame length 0) there is no current delay-line sample: no feedback
// is mixed in and no grain is spawned, while sounding grains play and the outputs mix as
// usual. A dry sample that is not finite counts as 0, as it does in the line.
void PlugIn::RunSampleLoop(const PinSamples& input, const PinSamples* outputs, int32_t offset,
                           int32_t count, bool lineHasRoom) noexcept {
  const int32_t leftCount = WritableCount(outputs[0], offset, count);
  const int32_t rightCount = WritableCount(outputs[1], offset, count);
  double dry[kMixBlock];
  double left[kMixBlock];
  double right[kMixBlock];
  const SpawnTest spawnTest(sampleRate, grainsPerSecond);
  bool spawnPassed = false;  // the spawn test of the next block's first sample has passed
  for (int32_t first = 0; first < count;) {
    const int32_t limit = std::min(count, first + kMixBlock);
    int32_t end = limit;
    if (lineHasRoom) {
      MixFeedback(first);
      if (spawnPassed || PassesSpawnTest(spawnTest)) SpawnGrain(first);
      end = NextSpawn(spawnTest, first + 1, limit);
      spawnPassed = end < limit;
    }
    const int32_t n = end - first;
    MixVoices(first, left, right, n);
    if (lineHasRoom) MixFeedbackAfter(first, left, right, n);
    feedbackSample = (right[n - 1] + left[n - 1]) * 0.5;
    ReadInput(input, offset + first, n, dry, Float64Input::FiniteOrZero, lineLimit,
              [](double x) { return FiniteOrZero(x); });  // 0.0 without samples
    WriteMix(outputs[0], offset + first, std::clamp(leftCount - first, 0, n), left, dry, mix);
    WriteMix(outputs[1], offset + first, std::clamp(rightCount - first, 0, n), right, dry, mix);
    first = end;
  }
  renderer.RenderAhead(grainSlots, count);
}

}  // namespace sparvelune
