// VXEffect: the host's base class of every effect.
//
// The host holds each instance as a VXEffect* and calls its virtual operations by their place
// in the virtual table, so the order of the declarations below is part of the interface:
//
//   position 0       DeletingDestructor(flags)
//   positions 1..25  GetEffectName .. RegisterParameters, in declaration order
//   after 25         the C++ destructor (one slot or two, depending on the compiler)
//
// Hosts built with Microsoft's compiler give a virtual destructor a single slot, a deleting
// destructor that takes a flags argument; the Itanium C++ ABI (GCC, Clang) gives it two slots,
// which would shift every operation by one. Declaring position 0 as an explicit operation and
// the C++ destructor last gives one table under both ABIs. Every build, Linux included, uses
// this layout, so that a host written against the positions works with any of our builds and
// tests on Linux exercise the same table as the Windows module.
//
// Member operations use the compiler's member calling convention: thiscall on 32-bit Windows
// (the object in ECX, the callee removes the arguments), which is what GCC uses for members on
// that target; elsewhere the object is passed as a hidden first argument. HostCallback and the
// exports use the C calling convention. sdk/layout_checks.h pins both on 32-bit Windows.
// Every default writes nothing into buffers it receives.
//
// Base data members follow the virtual table pointer in declaration order; hostCallback is the
// only one the effect reads. Their 32-bit offsets are pinned in sdk/layout_checks.h.
#pragma once

#include <cstdint>

#include "sdk/host_callback.h"
#include "sdk/records.h"

class VXEffect {
 public:
  VXEffect(HostCallback callback, int32_t valueA, int32_t valueB)
      : hostCallback(callback), hostValueA(valueA), hostValueB(valueB) {}
  VXEffect(const VXEffect&) = delete;
  VXEffect& operator=(const VXEffect&) = delete;

  // 0: destroys the object through its virtual destructor; flag bit 0 also frees its memory,
  // which must then come from operator new. (Hosts call it for its effect only and read no
  // result.)
  virtual void DeletingDestructor(uint32_t flags) {
    if (flags & 1u) {
      delete this;
    } else {
      this->~VXEffect();
    }
  }
  // 1: writes the effect's name (12 bytes).
  virtual void GetEffectName(char* buffer) { (void)buffer; }
  // 2: prepares for a run of frames.
  virtual void Start() {}
  // 3: processes one frame. Real-time: an override allocates nothing, locks nothing and makes
  // no host call.
  virtual int32_t Process(HostBuffer** inputs, HostBuffer** outputs, int32_t reserved) {
    (void)inputs, (void)outputs, (void)reserved;
    return 1;
  }
  virtual void Reserved1() {}
  virtual bool GetPinName(int32_t index, int32_t direction, char* buffer) {
    (void)index, (void)direction, (void)buffer;
    return false;
  }
  virtual int32_t SendHostCode129() { return hostCallback(this, HostCode129, 0, 0); }
  virtual int32_t SendHostCode130() { return hostCallback(this, HostCode130, 0, 0); }
  virtual int32_t SendHostCode2(int32_t a, int32_t b) {
    return hostCallback(this, HostCode2, a, b);
  }
  virtual int32_t SendHostCode3(int32_t a, int32_t b) {
    return hostCallback(this, HostCode3, a, b);
  }
  // 10: value points to the kind's value (ParameterKind).
  virtual void SetParameter(int32_t index, void* value, int32_t reserved) {
    (void)index, (void)value, (void)reserved;
  }
  virtual int32_t GetParameter(int32_t index, void* value) {
    (void)index, (void)value;
    return 0;
  }
  virtual int32_t GetPinInfo(int32_t index, int32_t direction, PinInfo* info) {
    (void)index, (void)direction, (void)info;
    return 0;
  }
  virtual int32_t Reserved2() { return 0; }
  virtual int32_t Reserved3(int32_t) { return 0; }
  virtual int32_t Reserved4(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    return 1;
  }
  virtual int32_t Reserved5(int32_t, int32_t) { return 1; }
  virtual void Reserved6() {}
  virtual void Reserved7() {}
  // 19
  virtual void SampleRateChanged(int32_t rate, int32_t flag) { (void)rate, (void)flag; }
  virtual void FrameSizeChanged(int32_t size, int32_t flag) { (void)size, (void)flag; }
  virtual void Reserved8(int32_t, int32_t, int32_t) {}
  virtual int32_t Reserved9(int32_t, int32_t, int32_t) { return 0; }
  virtual int32_t Reserved10(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t, int32_t, int32_t) {
    return 0;
  }
  // 24
  virtual int32_t NudgeParameter(int32_t a, int32_t b, int32_t index, double* value) {
    (void)a, (void)b, (void)index, (void)value;
    return 0;
  }
  // 25: sends one RegisterParameter per parameter.
  virtual void RegisterParameters() {}

  // After position 25; see the top of this file.
  virtual ~VXEffect() = default;

  HostCallback hostCallback;
  int32_t baseReserved1;  // never written by the effect
  int32_t baseReserved2;
  int32_t baseReserved3;
  uint8_t baseFlag = 0;
  int32_t hostValueA;  // opaque; stored, never interpreted or passed back
  int32_t baseWord1 = 0;
  int32_t baseWord2 = 0;
  int32_t hostValueB;  // opaque
  int32_t baseWord3 = 2;
};
