// The virtual table of VXEffect as a host sees it: every operation at its position, and
// position 0 destroying, and with flag bit 0 also freeing, the object.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "effect/plug_in.h"
#include "sdk/vx_effect.h"

namespace {

// A pointer to a virtual member function holds 1 + the byte offset of its table entry (the
// member pointer layout GCC and Clang use on x86, Windows included); -1 for anything else.
template <typename Member>
int Position(Member member) {
  struct Representation {
    uintptr_t pointer;
    ptrdiff_t adjustment;
  } representation;
  static_assert(sizeof(Member) == sizeof(Representation));
  std::memcpy(&representation, &member, sizeof representation);
  if ((representation.pointer & 1u) == 0) return -1;
  return static_cast<int>((representation.pointer - 1) / sizeof(void*));
}

TEST(VirtualTable, OperationsSitAtTheirPositions) {
  const struct {
    int expected;
    int actual;
    const char* name;
  } cases[] = {
      {0, Position(&VXEffect::DeletingDestructor), "DeletingDestructor"},
      {1, Position(&VXEffect::GetEffectName), "GetEffectName"},
      {2, Position(&VXEffect::Start), "Start"},
      {3, Position(&VXEffect::Process), "Process"},
      {4, Position(&VXEffect::Reserved1), "Reserved1"},
      {5, Position(&VXEffect::GetPinName), "GetPinName"},
      {6, Position(&VXEffect::SendHostCode129), "SendHostCode129"},
      {7, Position(&VXEffect::SendHostCode130), "SendHostCode130"},
      {8, Position(&VXEffect::SendHostCode2), "SendHostCode2"},
      {9, Position(&VXEffect::SendHostCode3), "SendHostCode3"},
      {10, Position(&VXEffect::SetParameter), "SetParameter"},
      {11, Position(&VXEffect::GetParameter), "GetParameter"},
      {12, Position(&VXEffect::GetPinInfo), "GetPinInfo"},
      {13, Position(&VXEffect::Reserved2), "Reserved2"},
      {14, Position(&VXEffect::Reserved3), "Reserved3"},
      {15, Position(&VXEffect::Reserved4), "Reserved4"},
      {16, Position(&VXEffect::Reserved5), "Reserved5"},
      {17, Position(&VXEffect::Reserved6), "Reserved6"},
      {18, Position(&VXEffect::Reserved7), "Reserved7"},
      {19, Position(&VXEffect::SampleRateChanged), "SampleRateChanged"},
      {20, Position(&VXEffect::FrameSizeChanged), "FrameSizeChanged"},
      {21, Position(&VXEffect::Reserved8), "Reserved8"},
      {22, Position(&VXEffect::Reserved9), "Reserved9"},
      {23, Position(&VXEffect::Reserved10), "Reserved10"},
      {24, Position(&VXEffect::NudgeParameter), "NudgeParameter"},
      {25, Position(&VXEffect::RegisterParameters), "RegisterParameters"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// PlugIn's overrides replace the base's entries; they add none in front of them.
TEST(VirtualTable, OverridesKeepTheBasePositions) {
  EXPECT_EQ(Position(&sparvelune::PlugIn::Process), 3);
  EXPECT_EQ(Position(&sparvelune::PlugIn::GetPinInfo), 12);
  EXPECT_EQ(Position(&sparvelune::PlugIn::RegisterParameters), 25);
}

// Counts destructions and frees of its objects.
class Counted : public VXEffect {
 public:
  Counted() : VXEffect(nullptr, 0, 0) {}
  ~Counted() override { ++destroyed; }
  static void operator delete(void* memory) {
    ++freed;
    ::operator delete(memory);
  }
  static inline int destroyed = 0;
  static inline int freed = 0;
};

TEST(VirtualTable, PositionZeroFreesOnlyWithFlagBitZero) {
  const struct {
    uint32_t flags;
    bool frees;
  } cases[] = {{0u, false}, {1u, true}, {2u, false}, {3u, true}, {0xFFFFFFFEu, false}};
  for (const auto& c : cases) {
    Counted::destroyed = 0;
    Counted::freed = 0;
    void* storage = ::operator new(sizeof(Counted));
    VXEffect* effect = new (storage) Counted;
    effect->DeletingDestructor(c.flags);
    if (Counted::freed == 0) ::operator delete(storage);
    EXPECT_EQ(Counted::destroyed, 1) << "flags " << c.flags;
    EXPECT_EQ(Counted::freed, c.frees ? 1 : 0) << "flags " << c.flags;
  }
}

}  // namespace
