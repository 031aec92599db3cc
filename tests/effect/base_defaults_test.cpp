// An effect that overrides nothing answers every operation with the base default and writes
// nothing into the buffers it receives.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "sdk/parameters.h"
#include "sdk/vx_effect.h"
#include "support/recording_callback.h"

namespace sparvelune {
namespace {

using testing::BareCalls;
using testing::RecordingCallback;

class BaseDefaults : public ::testing::Test {
 protected:
  BaseDefaults() { BareCalls().clear(); }

  // Every byte of a buffer handed to the effect starts as this pattern.
  static constexpr uint8_t kPattern = 0x5A;
  std::array<uint8_t, 64> buffer = Filled();
  static std::array<uint8_t, 64> Filled() {
    std::array<uint8_t, 64> bytes;
    bytes.fill(kPattern);
    return bytes;
  }
  bool Untouched() const { return buffer == Filled(); }

  VXEffect effect{&RecordingCallback, 3, 4};
};

TEST_F(BaseDefaults, AnswersAndWritesNothing) {
  char* text = reinterpret_cast<char*>(buffer.data());
  HostBuffer record{buffer.data(), SampleFloat64, 0, 8};
  HostBuffer* inputs[1] = {&record};
  HostBuffer* outputs[2] = {&record, &record};
  double nudge = 1.0;

  effect.GetEffectName(text);
  effect.Start();
  EXPECT_EQ(1, effect.Process(inputs, outputs, 0));
  effect.Reserved1();
  EXPECT_FALSE(effect.GetPinName(0, 0, text));
  effect.SetParameter(ParamGainRange, buffer.data(), 0);
  EXPECT_EQ(0, effect.GetParameter(ParamGainRange, buffer.data()));
  EXPECT_EQ(0, effect.GetPinInfo(0, 1, reinterpret_cast<PinInfo*>(buffer.data())));
  EXPECT_EQ(0, effect.Reserved2());
  EXPECT_EQ(0, effect.Reserved3(1));
  EXPECT_EQ(1, effect.Reserved4(1, 2, 3, 4, 5, 6, 7));
  EXPECT_EQ(1, effect.Reserved5(1, 2));
  effect.Reserved6();
  effect.Reserved7();
  effect.SampleRateChanged(48000, 1);
  effect.FrameSizeChanged(64, 1);
  effect.Reserved8(1, 2, 3);
  EXPECT_EQ(0, effect.Reserved9(1, 2, 3));
  EXPECT_EQ(0, effect.Reserved10(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));
  EXPECT_EQ(0, effect.NudgeParameter(2, 1, ParamFeedback, &nudge));
  effect.RegisterParameters();

  EXPECT_TRUE(Untouched());
  EXPECT_EQ(1.0, nudge);
  EXPECT_TRUE(BareCalls().empty()) << "no default calls the host";
}

TEST_F(BaseDefaults, SendHostCodesForwardTheirArgumentsAndAnswer) {
  struct Case {
    int32_t (VXEffect::*send)(int32_t, int32_t);
    int32_t code;
  };
  for (const Case& c :
       {Case{&VXEffect::SendHostCode2, HostCode2}, Case{&VXEffect::SendHostCode3, HostCode3}}) {
    BareCalls().clear();
    EXPECT_EQ(1000 + c.code, (effect.*c.send)(5, 7));
    ASSERT_EQ(1u, BareCalls().size());
    EXPECT_EQ(&effect, BareCalls()[0].effect);
    EXPECT_EQ(c.code, BareCalls()[0].code);
    EXPECT_EQ(5, BareCalls()[0].a);
    EXPECT_EQ(7, BareCalls()[0].b);
  }
  BareCalls().clear();
  EXPECT_EQ(1000 + HostCode129, effect.SendHostCode129());
  EXPECT_EQ(1000 + HostCode130, effect.SendHostCode130());
  ASSERT_EQ(2u, BareCalls().size());
  EXPECT_EQ(0, BareCalls()[0].a);
  EXPECT_EQ(0, BareCalls()[1].b);
}

}  // namespace
}  // namespace sparvelune
