// The host's answers to every command, its record of calls, and its routing of callbacks.
#include "host/host.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "support/linked_module.h"

namespace sparvelune::host {
namespace {

// An effect that sends the host whatever a test asks it to, so the answers can be checked
// without depending on when the real effect sends what.
class Sender : public VXEffect {
 public:
  explicit Sender(HostCallback callback) : VXEffect(callback, 0, 0) {}
  // The call goes through the callback held by the base class with this instance as sender, the
  // same path a real effect uses, so the returned value is the host's own answer.
  int32_t Send(int32_t code, int32_t a, intptr_t b) { return hostCallback(this, code, a, b); }
};

// The two integers belong to the factory signature and are dropped; the base class gets 0, 0
// instead.
VXEffect* LoadSender(HostCallback callback, int32_t, int32_t) { return new Sender(callback); }
int32_t UnloadSender(VXEffect* effect) {
  delete effect;
  return 1;
}
void NoProps(char*, int32_t*, int32_t*) {}

class HostAnswers : public ::testing::Test {
 protected:
  // The answers differ from each other, so a reply taken from the wrong setting fails the
  // comparison. They are set before Load, so the host already has them when the instance is made.
  HostAnswers() {
    host.config().frameSize = 256;
    host.config().sampleRate = 96000;
    host.config().sampleWidth = 2;
    host.config().streamFrameLength = 333;
    host.config().answerCode2 = 22;
    host.config().answerCode3 = 33;
    host.config().answerCode129 = 129;
    host.config().answerCode130 = 130;
    // Bytes run from 1 to 60, with no zero and no repeat, so a shifted or shortened copy cannot
    // compare equal.
    for (size_t i = 0; i < 60; ++i) host.config().pinFormat[i] = static_cast<uint8_t>(i + 1);
    // The cast holds because LoadSender, the only factory in this module, makes nothing but Sender
    // objects.
    sender = static_cast<Sender*>(host.Load());
  }
  ~HostAnswers() override { host.Unload(sender); }

  // Declared before the host, which is built from it. The destructor body unloads the sender while
  // both members are still alive.
  Module module = Module::Linked(&NoProps, &LoadSender, &UnloadSender);
  Host host{module};
  Sender* sender = nullptr;
};

TEST_F(HostAnswers, AnswersEachCommandAsConfigured) {
  struct Case {
    int32_t code, a, answer;
  };
  // b is 1 here, which is not a usable address, so only codes whose answer needs no record belong
  // in this table. Property 2 and code 12345 stand for requests the host does not know: both get
  // 0.
  for (const Case& c :
       {Case{GetHostProperty, 0, 256}, Case{GetHostProperty, 1, 96000}, Case{GetHostProperty, 2, 0},
        Case{GetSampleWidth, 1, 2}, Case{HostCode2, 5, 22}, Case{HostCode3, 5, 33},
        Case{HostCode129, 0, 129}, Case{HostCode130, 0, 130}, Case{ParameterChanged, 3, 0},
        Case{12345, 0, 0}}) {
    EXPECT_EQ(c.answer, sender->Send(c.code, c.a, 1)) << "code " << c.code << ", a " << c.a;
  }
}

TEST_F(HostAnswers, FillsStreamFormatAndPinFormatRecords) {
  StreamFormat format{};
  sender->Send(GetStreamFormat, 0, reinterpret_cast<intptr_t>(&format));
  EXPECT_EQ(333, format.frameLength);
  EXPECT_EQ(0u, format.formatFlags) << "only the frame length is written";

  std::array<uint8_t, 60> pin{};
  sender->Send(GetPinFormat, 0, reinterpret_cast<intptr_t>(pin.data()));
  EXPECT_EQ(host.config().pinFormat, pin);

  // A pin-type change is adopted and reported back by later GetPinFormat answers.
  StreamFormat change{};
  // pin still holds 1 to 60 from the answer above and the rest of change is zero, so the memcmp
  // passes only if all 60 bytes were replaced, zeros included.
  change.formatFlags = SampleFloat32 | FormatQualifierA;
  sender->Send(SetPinFormat, 0, reinterpret_cast<intptr_t>(&change));
  sender->Send(GetPinFormat, 0, reinterpret_cast<intptr_t>(pin.data()));
  EXPECT_EQ(0, std::memcmp(pin.data(), &change, 60));
}

TEST_F(HostAnswers, RecordsEveryCallWithACopyOfItsRecordOnArrival) {
  host.ClearCalls();
  StreamFormat format{};
  // A marker from the sender's side: finding it in the recorded copy shows that the bytes came
  // from this record.
  format.hostWord0 = 0xABCD;
  sender->Send(GetStreamFormat, 0, reinterpret_cast<intptr_t>(&format));
  sender->Send(ParameterChanged, 9, 0);

  ASSERT_EQ(2u, host.calls().size());
  const HostCall& first = host.calls()[0];
  EXPECT_EQ(sender, first.effect);
  EXPECT_EQ(GetStreamFormat, first.code);
  ASSERT_EQ(60u, first.record.size());
  StreamFormat seen;
  // Copied out of the byte container rather than read through a cast pointer, which would break
  // the aliasing rules.
  std::memcpy(&seen, first.record.data(), sizeof seen);
  EXPECT_EQ(0xABCDu, seen.hostWord0);
  // The configured answer is 333, so a copy taken after the host had replied would show 333
  // instead of 0.
  EXPECT_EQ(0, seen.frameLength) << "copied before the host wrote its answer";
  EXPECT_EQ(9, host.calls()[1].a);
  EXPECT_TRUE(host.calls()[1].record.empty());
  EXPECT_EQ(host.calls().size(), host.callCount());
}

TEST_F(HostAnswers, KeepsRegisteredParametersWithTheirBounds) {
  // The maximum comes before the minimum in this record: 4000.0 is the upper bound and 0.1 the
  // lower.
  BoundsRecord bounds{1, 32, 1, {}, 0, 4000.0, 0.1};
  ParameterDescriptor descriptor{};
  std::strcpy(descriptor.name, "Grain per second");
  descriptor.kind = KindDouble;
  descriptor.valueSize = 8;
  descriptor.index = 15;
  descriptor.detail = &bounds;
  // The a argument is 1 while the descriptor's index is 15, so the check below tells which of the
  // two is kept as the parameter's index.
  sender->Send(RegisterParameter, 1, reinterpret_cast<intptr_t>(&descriptor));

  ASSERT_EQ(1u, host.parameters().size());
  const RegisteredParameter& parameter = host.parameters()[0];
  EXPECT_EQ("Grain per second", parameter.name);
  EXPECT_EQ(15, parameter.descriptor.index);
  EXPECT_EQ(4000.0, parameter.bounds.maximum);
  EXPECT_EQ(0.1, parameter.bounds.minimum);
  EXPECT_EQ(sizeof(BoundsRecord), host.calls().back().detail.size());
}

TEST_F(HostAnswers, WithoutRecordingNothingIsKeptButCallsAreCounted) {
  host.config().record = false;
  host.ClearCalls();
  // Compared as a difference, so the test does not depend on whether ClearCalls also resets the
  // count.
  const uint64_t before = host.callCount();
  sender->Send(ParameterChanged, 1, 0);
  EXPECT_TRUE(host.calls().empty());
  EXPECT_EQ(before + 1, host.callCount());
}

TEST(HostRouting, CallbacksReachTheHostThatCreatedTheInstance) {
  Module module = sparvelune::testing::LinkedModule();
  // Both hosts share one module, so the module cannot tell them apart; the call has to be matched
  // to its host by the instance that sends it.
  Host first(module), second(module);
  first.config().sampleRate = 44100;
  second.config().sampleRate = 48000;
  Instance a(first), b(second);
  // Loading the real effect already sends calls, so both records are emptied to leave just those
  // caused by FrameSizeChanged.
  first.ClearCalls();
  second.ClearCalls();
  b->FrameSizeChanged(64, 1);
  EXPECT_TRUE(first.calls().empty());
  ASSERT_EQ(1u, second.calls().size());
  EXPECT_EQ(b.get(), second.calls()[0].effect);
}

// A host may call into the effect again from inside an answer.
TEST(HostRouting, NestedCallsAreAnsweredAndRecordedInOrder) {
  Module module = sparvelune::testing::LinkedModule();
  Host host(module);
  Instance effect(host);
  // Limits the observer to one nested call, however many ParameterChanged calls arrive.
  bool nested = false;
  host.SetObserver([&](const HostCall& call) {
    if (call.code == ParameterChanged && !nested) {
      nested = true;
      call.effect->SendHostCode2(0, 0);  // sends code 129 from inside the answer
    }
  });
  host.ClearCalls();
  effect->FrameSizeChanged(128, 1);
  ASSERT_EQ(2u, host.calls().size());
  // The outer call comes first because it is recorded on arrival, before its answer is finished;
  // recording after the answer would swap the two.
  EXPECT_EQ(ParameterChanged, host.calls()[0].code);
  EXPECT_EQ(HostCode129, host.calls()[1].code);
}

}  // namespace
}  // namespace sparvelune::host
