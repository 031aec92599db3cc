// Process: one frame through the delay line, the grains and the mix, on doubles.
//
// Real-time path: allocates nothing, takes no lock, calls no host, never throws.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/denormal_guard.h"
#include "engine/engine_kernels.h"
#include "engine/float64_pin_kernel.h"
#include "engine/grain_engine.h"
#include "engine/line_sample.h"

namespace sparvelune {

namespace {

// The most samples the sample loop handles as one block.
constexpr int32_t kMixBlock = 256;

// 64-bit float samples through one of the two input conversions, in vectors of samples
// (lineLimit: the delay line's limit).
void ReadFloat64(Float64Input kind, const void* data, int32_t offset, int32_t count, double* to,
                 double lineLimit) noexcept {
  ChosenEngineKernels().readFloat64(kind, data, offset, count, to, lineLimit);
}

// The outputs of a block: out[i] = (sums[i] + mix × dry[i]) / (mix + 1), or 0 where that is
// not finite.
void MixOutputs(double* out, const double* sums, const double* dry, int32_t count,
                double mix) noexcept {
  ChosenEngineKernels().writeFloat64Mix(out, 0, count, sums, dry, mix, mix + 1.0);
}

}  // namespace

// The delay line has room behind its history only for the largest frame it was given (its
// frame room). A longer frame is processed as consecutive parts that fit, which gives the
// same result as that many shorter frames. With no room at all the line is left alone: see
// RunSampleLoop.
void GrainEngine::Process(const double* input, double* left, double* right,
                          int32_t count) noexcept {
  const DenormalGuard flushSubnormals;  // the caller's floating-point state returns on exit
  if (count <= 0) return;
  if (silent) {
    std::fill(left, left + count, 0.0);
    std::fill(right, right + count, 0.0);
    grainFeed.Advance(count);
    return;
  }
  const int32_t room = delayLine.frameRoom();
  if (room <= 0) {
    ProcessPart(input, left, right, count);
    return;
  }
  for (int32_t offset = 0; offset < count; offset += std::min(room, count - offset)) {
    ProcessPart(input != nullptr ? input + offset : nullptr, left + offset, right + offset,
                std::min(room, count - offset));
  }
}

// count samples as one frame. Bypass passes the input on (a sample that is not finite as 0);
// mute gives silence.
void GrainEngine::ProcessPart(const double* input, double* left, double* right,
                              int32_t count) noexcept {
  if (count <= 0) return;
  const bool lineHasRoom = delayLine.frameRoom() > 0;
  if (values.freeze == 0 && lineHasRoom) UpdateDelayLine(input, count);
  if (values.bypass != 0 || values.mute != 0) {
    if (values.bypass != 0 && input != nullptr) {
      ReadFloat64(Float64Input::FiniteOrZero, input, 0, count, left, lineLimit);
    } else {
      std::fill(left, left + count, 0.0);
    }
    std::copy(left, left + count, right);
  } else {
    RunSampleLoop(input, left, right, count, lineHasRoom);
  }
  if (grainFeed.attached()) ReportLine(count, lineHasRoom);
  grainFeed.Advance(count);
}

// The part's entries as the part leaves them; without room in the line, zeros.
void GrainEngine::ReportLine(int32_t count, bool lineHasRoom) noexcept {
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
// takes the new samples behind it; no input is silence. count and the last fill are at most
// the line's frame room, so the frame never overlaps the history. Each sample enters as
// ToLineSample makes it: finite, and within the line's limit.
void GrainEngine::UpdateDelayLine(const double* input, int32_t count) noexcept {
  delayLine.WriteFrame(count, [&](double* to, int32_t from, int32_t samples) {
    if (input == nullptr) {
      std::fill(to, to + samples, 0.0);
    } else {
      ReadFloat64(Float64Input::LineSample, input, from, samples, to, lineLimit);
    }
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
// The mean's halving is left out there too: a zero feedback times the sum of the two outputs
// is the zero of the same sign, or NaN, as times their mean (halving changes neither a sum's
// sign nor whether it is finite).
template <bool kDivide>
void MixFeedbackRun(double* entries, const double* left, const double* right, int32_t count,
                    double feedback, double limit) noexcept {
  for (int32_t i = 0; i < count; ++i) {
    if constexpr (kDivide) {
      entries[i] = MixedEntry<true>(entries[i], feedback, (right[i] + left[i]) * 0.5, limit);
    } else {
      const double mixed = feedback * (right[i] + left[i]) + entries[i];
      entries[i] = mixed == mixed ? mixed : 0.0;
    }
  }
}

}  // namespace

// The previous sample's mean grain output mixed into the current delay-line sample.
void GrainEngine::MixFeedback(int32_t sampleInFrame) noexcept {
  double& entry = delayLine[delayLine.history() + sampleInFrame];
  const double feedback = values.feedback;
  entry = feedback == 0.0 ? MixedEntry<false>(entry, feedback, feedbackSample, lineLimit)
                          : MixedEntry<true>(entry, feedback, feedbackSample, lineLimit);
}

// After a block of count samples from first on was mixed into left and right: the feedback of
// the block's later samples, first + 1 .. first + count - 1, each with the mean grain output
// of the sample before it.
void GrainEngine::MixFeedbackAfter(int32_t first, const double* left, const double* right,
                                   int32_t count) noexcept {
  const double feedback = values.feedback;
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
void GrainEngine::RunSampleLoop(const double* input, double* left, double* right, int32_t count,
                                bool lineHasRoom) noexcept {
  // The block's grain sums stay on the stack, apart from the outputs and the delay line, and
  // reach the outputs in the one pass that mixes in the dry samples.
  double sumsLeft[kMixBlock];
  double sumsRight[kMixBlock];
  double dry[kMixBlock];
  const SpawnTest spawnTest(rate, values.grainsPerSecond);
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
    MixVoices(first, sumsLeft, sumsRight, n);
    if (lineHasRoom) MixFeedbackAfter(first, sumsLeft, sumsRight, n);
    feedbackSample = (sumsRight[n - 1] + sumsLeft[n - 1]) * 0.5;
    if (input == nullptr) {
      std::fill(dry, dry + n, 0.0);
    } else {
      ReadFloat64(Float64Input::FiniteOrZero, input, first, n, dry, lineLimit);
    }
    MixOutputs(left + first, sumsLeft, dry, n, values.mix);
    MixOutputs(right + first, sumsRight, dry, n, values.mix);
    first = end;
  }
  renderer.RenderAhead(grainSlots, count);
}

}  // namespace sparvelune
