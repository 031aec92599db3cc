// One effect instance driven by a sequence of host calls read from a fuzzer's input: parameter
// sets with arbitrary values, gets, nudges, frame-size and rate changes, Start, registration,
// pin queries, and frames in arbitrary formats, with and without sample data, longer and
// shorter than the frame length the host reported. The host-call targets differ only in the
// SessionLimits that bound the work of one input.
//
// After each frame: Process returned 1 and made no host call; every output whose flags name a
// single float format holds only finite samples, whatever the input and the parameters; the
// delay line holds only finite samples within its limit, and the feedback memory is finite.
// The host records nothing, so it allocates nothing on its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

#include "engine/line_sample.h"
#include "fuzz/fuzz_input.h"
#include "host/host.h"
#include "host/linked_effect.h"
#include "sdk/exports.h"
#include "sdk/records.h"
#include "tests/support/plug_in_probe.h"  // the line's sizes and contents, for checks and costs

namespace sparvelune::fuzz {

// What one input may cost. The byte language is the same under every set of limits; values
// beyond a limit are brought within it, so an input means much the same to every target.
struct SessionLimits {
  int32_t maxFrame;      // samples per Process call
  int32_t maxFrames;     // Process calls per input
  int64_t sampleBudget;  // samples processed per input
  double hopBudget;      // pitch-shifter hops the grains of an input may cost (estimated)
  double moveBudget;     // delay-line samples moved per input (a long frame in short parts)
  int32_t maxRate;       // sampling rate, Hz
  double maxDurationMs;  // grain duration bounds
  double maxDelayMs;     // input delay bounds
  int32_t checkedLine;   // a line up to this long is checked whole after every frame
  // Above this rate the instance is created at it and moved to the input's rate once its
  // delay range is within the limit, which spares every input the default delay line at a
  // high rate (0: created at the input's rate).
  int32_t createRate;
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr double kDoubles[] = {kNaN,
                               -kNaN,
                               kInf,
                               -kInf,
                               0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               0.5,
                               5.0,
                               20.0,
                               24.0,
                               -24.0,
                               100.0,
                               -100,
                               500.0,
                               1e3,
                               4000.0,
                               1e4,
                               12.0,
                               -12.0,
                               95.0,
                               1e300,
                               -1e300,
                               4e-320,
                               std::numeric_limits<double>::max(),
                               -std::numeric_limits<double>::max(),
                               0.1,
                               4001.0,
                               1e-7,
                               2e4,
                               3.0};
constexpr int32_t kInts[] = {0,   1,   -1,  2,     3,      5,       10,        99,
                             100, 101, 500, 32767, -32768, 1 << 20, INT32_MIN, INT32_MAX};
constexpr uint32_t kFlags[] = {0x02, 0x40,  0x41,  0x20,  0x21,  0x04, 0x05,       0x08,
                               0x09, 0x140, 0x120, 0x104, 0x108, 0x01, 0x100,      0x101,
                               0x00, 0x6e,  0x62,  0x0c,  0x42,  0x22, 0xffffffff, 0x80};
constexpr int32_t kRates[] = {8000,   11025,  22050, 44100, 48000, 88200, 96000,
                              192000, 384000, 0,     1,     2,     7,     100};
constexpr int32_t kFrameLengths[] = {0, 1, 2, 64, 256, 511, 512, 513, 1024, 2048, 4096, -1};

inline double SomeDouble(FuzzInput& in) {
  const uint8_t tag = in.Byte();
  if (tag < 150) return kDoubles[tag % std::size(kDoubles)];
  if (tag < 230) return static_cast<int16_t>(in.U16()) / 8.0;
  return in.RawDouble();
}

inline int32_t SomeInt(FuzzInput& in) {
  const uint8_t tag = in.Byte();
  if (tag < 200) return kInts[tag % std::size(kInts)];
  return in.Int32();
}

inline uint32_t SomeFlags(FuzzInput& in) {
  const uint8_t tag = in.Byte();
  if (tag < 220) return kFlags[tag % std::size(kFlags)];
  return in.U32();
}

// A rate above the limit is folded into it, so the slow and the fast targets read the same
// bytes as different but valid rates.
inline int32_t SomeRate(FuzzInput& in, int32_t maxRate) {
  const uint8_t tag = in.Byte();
  const int32_t rate =
      tag < 200 ? kRates[tag % std::size(kRates)] : static_cast<int32_t>(in.U32() % 384001u);
  return rate > maxRate ? rate % (maxRate + 1) : rate;
}

inline int32_t SomeFrameLength(FuzzInput& in) {
  const uint8_t tag = in.Byte();
  if (tag < 200) return kFrameLengths[tag % std::size(kFrameLengths)];
  return static_cast<int32_t>(in.U16() % 4097);
}

inline int32_t SomeIndex(FuzzInput& in) {
  const uint8_t tag = in.Byte();
  if (tag < 240) return tag % 16;
  return in.Int32();
}

// One buffer of a frame: exactly length samples of the widest format, so that the sanitizer
// catches any access past what the record describes.
struct Pin {
  std::unique_ptr<double[]> storage;
  HostBuffer record{};
};

class Session {
 public:
  Session(host::Host& owner, VXEffect* instance, const SessionLimits& bounds)
      : host(owner),
        effect(instance),
        limits(bounds),
        rate(owner.config().sampleRate),
        hopBudgetLeft(bounds.hopBudget),
        moveBudgetLeft(bounds.moveBudget) {
    // The instance starts with the default delay range, which the limit may lie below.
    if (limits.maxDelayMs < 2000.0) {
      double range[2] = {limits.maxDelayMs / 2.0, limits.maxDelayMs};
      effect->SetParameter(5, range, 0);
    }
  }

  void RateChanged(int32_t newRate) { rate = newRate; }

  void Step(FuzzInput& in) {
    switch (in.Byte() % 16) {
      case 0:
      case 1:
        SetParameter(in);
        break;
      case 2:
        GetParameter(in);
        break;
      case 3: {
        const int32_t a = in.Bool() ? 2 : SomeInt(in);
        const int32_t b = in.Bool() ? 1 : SomeInt(in);
        const int32_t index = SomeIndex(in);
        double value = SomeDouble(in);
        effect->NudgeParameter(a, b, index, &value);
        break;
      }
      case 4:
        effect->FrameSizeChanged(SomeInt(in), in.Bool() ? 1 : SomeInt(in));
        break;
      case 5: {
        const int32_t newRate = SomeRate(in, limits.maxRate);
        const int32_t flag = in.Bool() ? 1 : SomeInt(in);
        effect->SampleRateChanged(newRate, flag);
        if (flag == 1) rate = newRate;
        break;
      }
      case 6:
        effect->Start();
        break;
      case 7:
        host.config().streamFrameLength = SomeFrameLength(in);
        host.config().sampleWidth = in.Byte() % 4;
        break;
      case 8:
        effect->RegisterParameters();
        host.ClearParameters();
        break;
      case 9:
        QueryPins(in);
        break;
      default:
        Process(in);
        break;
    }
  }

 private:
  // A bound of the grain duration or the input delay above the limit is brought to it (NaN
  // passes as it is), which bounds the grain and delay-line buffers.
  double Bounded(int32_t index, double value) const {
    if (index == 9 && value > limits.maxDurationMs) return limits.maxDurationMs;
    if (index == 5 && value > limits.maxDelayMs) return limits.maxDelayMs;
    return value;
  }

  void SetParameter(FuzzInput& in) {
    const int32_t index = SomeIndex(in);
    alignas(8) unsigned char value[64] = {};
    if (index == 0) {
      StreamFormat format{};
      format.formatFlags = SomeFlags(in);
      format.frameLength = SomeInt(in);
      in.Copy(format.hostBytes, 8);
      std::memcpy(value, &format, sizeof format);
    } else if (index == 1 || index == 2 || index == 10 || index == 14) {
      const int32_t number = SomeInt(in);
      std::memcpy(value, &number, sizeof number);
    } else {
      const double pair[2] = {Bounded(index, SomeDouble(in)), Bounded(index, SomeDouble(in))};
      std::memcpy(value, pair, sizeof pair);
    }
    effect->SetParameter(index, value, SomeInt(in));
  }

  void GetParameter(FuzzInput& in) {
    alignas(8) unsigned char value[64] = {};
    const int32_t answer = effect->GetParameter(SomeIndex(in), value);
    Check(answer == 0 || answer == 1, "GetParameter answers 0 or 1");
  }

  void QueryPins(FuzzInput& in) {
    char name[64] = {};
    PinInfo info{};
    const int32_t index = SomeInt(in);
    const int32_t direction = in.Bool() ? static_cast<int32_t>(in.Byte() % 3) : SomeInt(in);
    Check(effect->GetPinName(index, direction, name), "GetPinName answers true");
    const int32_t answer = effect->GetPinInfo(index, direction, &info);
    Check(answer >= -1 && answer <= 1, "GetPinInfo answers -1, 0 or 1");
    effect->GetEffectName(name);
    effect->SendHostCode2(SomeInt(in), SomeInt(in));
    effect->SendHostCode3(SomeInt(in), SomeInt(in));
  }

  // The frame length, shortened if the grains it would spawn are estimated to cost more
  // hops than the budget has left.
  int32_t WithinHopBudget(int32_t n) {
    double grainsPerSecond = 0.0;
    double durations[2] = {0.0, 0.0};
    effect->GetParameter(15, &grainsPerSecond);
    effect->GetParameter(9, durations);
    // The effect's spawn test: r * rate / 32767 < grainsPerSecond for r in 0 .. 32767.
    double chance = 0.0;
    if (rate <= 0) {
      chance = grainsPerSecond > 0.0 ? 1.0 : 0.0;
    } else if (grainsPerSecond > 0.0) {
      chance = std::fmin(1.0, std::ceil(grainsPerSecond * 32767.0 / rate) / 32768.0);
    }
    const double longest = std::fmax(durations[0], durations[1]) / 1000.0 * rate;
    const double hopsPerGrain =
        std::isfinite(longest) ? std::ceil(std::fmax(longest, 0.0) / 256.0) + 3.0 : 3.0;
    const double spawnsLeft = std::fmax(hopBudgetLeft / hopsPerGrain, 0.0);
    if (chance > 0.0 && n * chance > spawnsLeft) n = static_cast<int32_t>(spawnsLeft / chance);
    hopBudgetLeft -= n * chance * hopsPerGrain;
    return n;
  }

  // The frame length, shortened if moving the history for it would exceed the budget.
  int32_t WithinMoveBudget(int32_t n) {
    const PlugInProbe probe(effect);
    const double room = std::max(probe.delayFrameRoom(), 1);
    const double history = probe.delayHistory();
    const auto cost = [&](int32_t length) { return std::ceil(length / room) * history; };
    while (n > 0 && cost(n) > moveBudgetLeft) n /= 2;
    moveBudgetLeft -= cost(n);
    return n;
  }

  static void FillInput(FuzzInput& in, Pin& pin, int32_t length) {
    auto* bytes = reinterpret_cast<unsigned char*>(pin.storage.get());
    const size_t size = static_cast<size_t>(length) * sizeof(double);
    switch (in.Byte() % 5) {
      case 0:
        std::memset(bytes, 0, size);
        break;
      case 1: {  // one value in every format's view
        const double value = SomeDouble(in);
        for (int32_t i = 0; i < length; ++i) pin.storage[i] = value;
        break;
      }
      case 2: {  // noise of an arbitrary level, as 64-bit floats
        uint32_t state = in.U32();
        const double level = std::ldexp(1.0, static_cast<int>(in.Byte() % 48) - 16);
        for (int32_t i = 0; i < length; ++i) {
          state = state * 1664525u + 1013904223u;
          pin.storage[i] = level * (static_cast<int32_t>(state) / 2147483648.0);
        }
        break;
      }
      case 3:  // the input's own bytes, read in whatever format the flags name
        std::memset(bytes, 0, size);
        in.Copy(bytes, size);
        break;
      default: {  // 16-bit samples packed at the start, as an int16 frame holds them
        std::memset(bytes, 0, size);
        auto* samples = reinterpret_cast<int16_t*>(bytes);
        const int16_t step = static_cast<int16_t>(in.U16());
        for (int32_t i = 0; i < length; ++i) samples[i] = static_cast<int16_t>(step * (i % 64));
        break;
      }
    }
  }

  // Outputs whose flags name exactly one float format are read back in it; with several
  // formats the effect's writes of different widths overlap and no single view is meaningful.
  static bool OutputFinite(const Pin& pin) {
    if (pin.record.data == nullptr) return true;
    const uint32_t flags = pin.record.formatFlags;
    const bool f64 = (flags & (SampleFloat64 | SampleNative)) != 0;
    const bool f32 = (flags & SampleFloat32) != 0;
    const bool ints = (flags & (SampleInt16 | SampleInt32)) != 0;
    if (ints || f32 == f64) return true;
    for (int32_t i = 0; i < pin.record.length; ++i) {
      const double value =
          f64 ? pin.storage[i] : reinterpret_cast<const float*>(pin.storage.get())[i];
      if (!std::isfinite(value)) return false;
    }
    return true;
  }

  // The feedback memory, and the samples that this frame's input and feedback wrote behind
  // the history (the whole line when it is short).
  void CheckEngineState() const {
    const PlugInProbe probe(effect);
    Check(std::isfinite(probe.feedbackSample()), "the feedback memory is finite");
    const SampleBuffer& line = probe.delayLine();
    const bool whole = line.size() <= limits.checkedLine;
    const int32_t first = whole ? 0 : probe.delayHistory();
    const int32_t end = whole ? line.size() : probe.delayHistory() + probe.delayFrameFill();
    for (int32_t entry = first; entry < end && entry < line.size(); ++entry) {
      const double sample =
          line[static_cast<int32_t>((int64_t{probe.delayStart()} + entry) % line.size())];
      Check(std::fabs(sample) <= probe.lineLimit(), "the delay line is finite and bounded");
    }
  }

  void MakePin(FuzzInput& in, Pin& pin, int32_t length) {
    pin.record.formatFlags = SomeFlags(in);
    pin.record.hostWord = in.U32();
    pin.record.length = length;
    pin.storage.reset(new double[static_cast<size_t>(length)]());
    pin.record.data = in.Byte() % 8 != 0 ? pin.storage.get() : nullptr;
  }

  void Process(FuzzInput& in) {
    int32_t n;
    const uint8_t tag = in.Byte();
    if (tag < 64) {
      n = host.config().streamFrameLength + (tag % 5) - 2;
    } else if (tag < 224) {
      n = static_cast<int32_t>(in.U16() % (limits.maxFrame + 1));
    } else {
      n = kFrameLengths[tag % std::size(kFrameLengths)];
    }
    n = std::clamp(n, 0, limits.maxFrame);
    if (samplesProcessed + n > limits.sampleBudget || framesProcessed >= limits.maxFrames) n = 0;
    n = WithinMoveBudget(WithinHopBudget(n));
    samplesProcessed += n;
    ++framesProcessed;

    Pin input, left, right;
    MakePin(in, input, n);
    FillInput(in, input, n);
    // The outputs usually hold the input's length; sometimes a host hands less or more.
    const bool sameLength = in.Byte() % 8 != 0;
    const auto otherLength = [&] { return static_cast<int32_t>(in.U16() % (limits.maxFrame + 1)); };
    MakePin(in, left, sameLength ? n : otherLength());
    MakePin(in, right, sameLength ? n : otherLength());
    for (Pin* out : {&left, &right}) {
      for (int32_t i = 0; i < out->record.length; ++i) out->storage[i] = kNaN;  // stale data
    }

    HostBuffer* inputs[1] = {&input.record};
    HostBuffer* outputs[2] = {&left.record, &right.record};
    const uint64_t callsBefore = host.callCount();
    const int32_t answer = effect->Process(inputs, outputs, SomeInt(in));
    Check(answer == 1, "Process returns 1");
    Check(host.callCount() == callsBefore, "Process makes no host call");
    // Samples beyond the frame were not the effect's to write; the frame's samples are.
    for (Pin* out : {&left, &right}) {
      if (out->record.length > n) out->record.length = n;
      Check(OutputFinite(*out), "every float output sample is finite");
    }
    CheckEngineState();
  }

  host::Host& host;
  VXEffect* effect;
  const SessionLimits limits;
  int32_t rate;  // the sampling rate in force
  int64_t samplesProcessed = 0;
  int32_t framesProcessed = 0;
  double hopBudgetLeft;
  double moveBudgetLeft;
};

// One input: the host's settings, then host calls until the input ends.
inline int RunSession(const uint8_t* data, size_t size, const SessionLimits& limits) {
  FuzzInput in(data, size);
  host::HostConfig config;
  config.record = false;
  config.frameSize = SomeInt(in);
  const int32_t rate = SomeRate(in, limits.maxRate);
  const bool moved = limits.createRate > 0 && rate > limits.createRate;
  config.sampleRate = moved ? limits.createRate : rate;
  config.sampleWidth = in.Byte() % 4;
  config.streamFrameLength = SomeFrameLength(in);
  const host::Module module = host::LinkedEffect();
  host::Host host(module, config);
  {
    host::Instance effect(host);
    Check(effect.get() != nullptr, "LoadEffect gives an instance");
    Session session(host, effect.get(), limits);
    if (moved) {
      host.config().sampleRate = rate;
      effect->SampleRateChanged(rate, 1);
      session.RateChanged(rate);
    }
    while (!in.empty()) session.Step(in);
  }
  return 0;
}

}  // namespace sparvelune::fuzz
