// Fuzz target: one effect instance driven by a sequence of host calls read from the input
// (parameter sets with arbitrary values, gets, nudges, frame-size and rate changes, Start,
// registration, pin queries, and frames of 0 to 4096 samples in arbitrary formats, with and
// without sample data, longer and shorter than the frame length the host reported).
//
// After each frame: Process returned 1, made no host call, and, when everything the effect
// was given since its last Start (inputs and parameters) was finite and of a host's size,
// wrote only finite samples. The host records nothing, so it allocates nothing on its own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "fuzz/fuzz_input.h"
#include "host/host.h"
#include "sdk/exports.h"
#include "sdk/records.h"
#include "tests/support/plug_in_probe.h"  // the line's sizes, for the run's cost budget only

namespace sparvelune::fuzz {
namespace {

constexpr int32_t kMaxFrame = 4096;
// Frames processed per input, in samples, and pitch-shifter hops that the grains spawned in
// them may cost (as estimated from the spawn chance and the longest grain): keeps each run
// short enough to fuzz quickly, also at the heaviest settings.
constexpr int64_t kSampleBudget = 1 << 15;
constexpr double kHopBudget = 300.0;
// Delay-line samples moved per input: a frame longer than the line's room is processed in
// parts, each of which moves the whole history, so a short reported frame length with long
// frames and a long history costs (frame / room) x history.
constexpr double kMoveBudget = 1 << 27;
// Largest magnitude counted as an honest input sample (the 32-bit integer range).
constexpr double kHonestSample = 2147483648.0;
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

double SomeDouble(FuzzInput& in) {
  const uint8_t tag = in.Byte();
  if (tag < 150) return kDoubles[tag % std::size(kDoubles)];
  if (tag < 230) return static_cast<int16_t>(in.U16()) / 8.0;
  return in.RawDouble();
}

int32_t SomeInt(FuzzInput& in) {
  const uint8_t tag = in.Byte();
  if (tag < 200) return kInts[tag % std::size(kInts)];
  return in.Int32();
}

uint32_t SomeFlags(FuzzInput& in) {
  const uint8_t tag = in.Byte();
  if (tag < 220) return kFlags[tag % std::size(kFlags)];
  return in.U32();
}

int32_t SomeRate(FuzzInput& in) {
  const uint8_t tag = in.Byte();
  if (tag < 200) return kRates[tag % std::size(kRates)];
  return static_cast<int32_t>(in.U32() % 384001u);
}

int32_t SomeFrameLength(FuzzInput& in) {
  const uint8_t tag = in.Byte();
  if (tag < 200) return kFrameLengths[tag % std::size(kFrameLengths)];
  return static_cast<int32_t>(in.U16() % (kMaxFrame + 1));
}

int32_t SomeIndex(FuzzInput& in) {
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
  Session(host::Host& owner, VXEffect* instance)
      : host(owner), effect(instance), rate(owner.config().sampleRate) {}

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
        const int32_t newRate = SomeRate(in);
        const int32_t flag = in.Bool() ? 1 : SomeInt(in);
        effect->SampleRateChanged(newRate, flag);
        if (flag == 1) rate = newRate;
        break;
      }
      case 6:
        Start();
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
  void Start() {
    effect->Start();
    // Start clears the delay line, the voices and the feedback memory and resets the
    // smoothing memory from the ranges, so it ends any trace of earlier non-finite input.
    tainted = !ParametersFinite();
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
      const double pair[2] = {SomeDouble(in), SomeDouble(in)};
      std::memcpy(value, pair, sizeof pair);
    }
    effect->SetParameter(index, value, SomeInt(in));
    if (!ParametersFinite()) tainted = true;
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

  // Every stored range and scalar value, as the host reads them, is finite.
  bool ParametersFinite() {
    for (int32_t index = 3; index <= 15; ++index) {
      if (index == 10 || index == 14) continue;
      double values[2] = {0.0, 0.0};
      effect->GetParameter(index, values);
      const int count = index <= 9 ? 2 : 1;
      for (int k = 0; k < count; ++k) {
        if (!std::isfinite(values[k])) return false;
      }
    }
    return true;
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

  // Whether every view of the input that its flags name holds honest finite samples (the
  // integer views always do).
  static bool InputHonest(const Pin& pin) {
    if (pin.record.data == nullptr) return true;
    const uint32_t flags = pin.record.formatFlags;
    const int32_t length = pin.record.length;
    if ((flags & SampleFloat32) != 0) {
      const auto* samples = reinterpret_cast<const float*>(pin.storage.get());
      for (int32_t i = 0; i < length; ++i) {
        if (!(std::fabs(samples[i]) <= kHonestSample)) return false;
      }
    }
    if ((flags & (SampleFloat64 | SampleNative)) != 0) {
      for (int32_t i = 0; i < length; ++i) {
        if (!(std::fabs(pin.storage[i]) <= kHonestSample)) return false;
      }
    }
    return true;
  }

  // Outputs whose flags name exactly one format are read back in it; with several formats
  // the effect's writes of different widths overlap and no single view is meaningful.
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
      n = static_cast<int32_t>(in.U16() % (kMaxFrame + 1));
    } else {
      n = kFrameLengths[tag % std::size(kFrameLengths)];
    }
    n = n < 0 ? 0 : (n > kMaxFrame ? kMaxFrame : n);
    if (samplesProcessed + n > kSampleBudget) n = 0;
    n = WithinMoveBudget(WithinHopBudget(n));
    samplesProcessed += n;

    Pin input, left, right;
    MakePin(in, input, n);
    FillInput(in, input, n);
    // The outputs usually hold the input's length; sometimes a host hands less or more.
    const bool sameLength = in.Byte() % 8 != 0;
    MakePin(in, left, sameLength ? n : static_cast<int32_t>(in.U16() % (kMaxFrame + 1)));
    MakePin(in, right, sameLength ? n : static_cast<int32_t>(in.U16() % (kMaxFrame + 1)));
    for (Pin* out : {&left, &right}) {
      for (int32_t i = 0; i < out->record.length; ++i) out->storage[i] = kNaN;  // stale data
    }
    if (!InputHonest(input)) tainted = true;

    HostBuffer* inputs[1] = {&input.record};
    HostBuffer* outputs[2] = {&left.record, &right.record};
    const uint64_t callsBefore = host.callCount();
    const int32_t answer = effect->Process(inputs, outputs, SomeInt(in));
    Check(answer == 1, "Process returns 1");
    Check(host.callCount() == callsBefore, "Process makes no host call");
    if (!tainted) {
      // Samples beyond the frame were not the effect's to write; the frame's samples are.
      for (Pin* out : {&left, &right}) {
        if (out->record.length > n) out->record.length = n;
        Check(OutputFinite(*out), "finite input and parameters give finite output");
      }
    }
  }

  host::Host& host;
  VXEffect* effect;
  int32_t rate;  // the sampling rate in force
  int64_t samplesProcessed = 0;
  double hopBudgetLeft = kHopBudget;
  double moveBudgetLeft = kMoveBudget;
  bool tainted = false;  // something non-finite may have entered since the last Start
};

}  // namespace
}  // namespace sparvelune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sparvelune;
  fuzz::FuzzInput in(data, size);
  host::HostConfig config;
  config.record = false;
  config.frameSize = fuzz::SomeInt(in);
  config.sampleRate = fuzz::SomeRate(in);
  config.sampleWidth = in.Byte() % 4;
  config.streamFrameLength = fuzz::SomeFrameLength(in);
  const host::Module module = host::Module::Linked(&VXZOLKDefProps, &LoadEffect, &UnLoadEffect);
  host::Host host(module, config);
  {
    host::Instance effect(host);
    fuzz::Check(effect.get() != nullptr, "LoadEffect gives an instance");
    fuzz::Session session(host, effect.get());
    while (!in.empty()) session.Step(in);
  }
  return 0;
}
