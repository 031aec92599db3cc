// Compile-time proof that the records and the base part of the effect object have the byte
// layouts a 32-bit host expects, and on 32-bit Windows that the operations use the host's
// calling conventions. Included by the module's sources; active on 32-bit builds, where
// pointers are 4 bytes wide.
#pragma once

#include <cstddef>
#include <type_traits>

#include "sdk/records.h"
#include "sdk/vx_effect.h"

#if UINTPTR_MAX == 0xFFFFFFFFu

static_assert(sizeof(HostBuffer) == 16);
static_assert(offsetof(HostBuffer, data) == 0);
static_assert(offsetof(HostBuffer, formatFlags) == 4);
static_assert(offsetof(HostBuffer, hostWord) == 8);
static_assert(offsetof(HostBuffer, length) == 12);

static_assert(sizeof(StreamFormat) == 60);
static_assert(offsetof(StreamFormat, formatFlags) == 4);
static_assert(offsetof(StreamFormat, frameLength) == 12);
static_assert(offsetof(StreamFormat, hostBytes) == 16);

static_assert(offsetof(PinInfo, pinWord) == 4);
static_assert(offsetof(PinInfo, pinFlag) == 8);
static_assert(offsetof(PinInfo, hostBytes) == 9);
static_assert(offsetof(PinInfo, frameSize) == 12);
static_assert(offsetof(PinInfo, maxFrameSize) == 16);
static_assert(sizeof(PinInfo) == 20);

static_assert(sizeof(ParameterDescriptor) == 300);
static_assert(offsetof(ParameterDescriptor, flag) == 280);
static_assert(offsetof(ParameterDescriptor, kind) == 284);
static_assert(offsetof(ParameterDescriptor, valueSize) == 288);
static_assert(offsetof(ParameterDescriptor, index) == 292);
static_assert(offsetof(ParameterDescriptor, detail) == 296);

static_assert(sizeof(BoundsRecord) == 32);
static_assert(offsetof(BoundsRecord, flag) == 8);
static_assert(offsetof(BoundsRecord, word) == 12);
static_assert(offsetof(BoundsRecord, maximum) == 16);
static_assert(offsetof(BoundsRecord, minimum) == 24);

static_assert(sizeof(RangeStyleRecord) == 40);
static_assert(offsetof(RangeStyleRecord, word) == 8);
static_assert(offsetof(RangeStyleRecord, flag) == 12);
static_assert(offsetof(RangeStyleRecord, text) == 16);
static_assert(offsetof(RangeStyleRecord, style) == 32);
static_assert(offsetof(RangeStyleRecord, steps) == 36);

static_assert(sizeof(LabelListRecord) == 572);
static_assert(offsetof(LabelListRecord, onLabel) == 8);
static_assert(offsetof(LabelListRecord, offLabel) == 288);
static_assert(offsetof(LabelListRecord, word) == 568);

// The base part: the virtual table pointer, then the members in declaration order. VXEffect
// is not standard-layout (it is polymorphic), for which offsetof is conditionally supported;
// GCC and Clang give the real offsets for classes without virtual bases.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(VXEffect, hostCallback) == 4);
static_assert(offsetof(VXEffect, baseReserved1) == 8);
static_assert(offsetof(VXEffect, baseReserved2) == 12);
static_assert(offsetof(VXEffect, baseReserved3) == 16);
static_assert(offsetof(VXEffect, baseFlag) == 20);
static_assert(offsetof(VXEffect, hostValueA) == 24);
static_assert(offsetof(VXEffect, baseWord1) == 28);
static_assert(offsetof(VXEffect, baseWord2) == 32);
static_assert(offsetof(VXEffect, hostValueB) == 36);
static_assert(offsetof(VXEffect, baseWord3) == 40);
static_assert(sizeof(VXEffect) == 44);
#pragma GCC diagnostic pop

#endif

#if defined(_WIN32) && defined(__i386__)

namespace sparvelune::abi {

// Member operations are thiscall: the object in ECX, the arguments on the stack, removed by
// the callee. GCC uses it for member functions on this target by default; a build that changed
// the default (or a declaration that named another convention) would fail here.
template <typename Function>
struct IsThiscall : std::false_type {};
// GCC takes the attribute in the member pointer type (stdcall or cdecl members do not match)
// but warns as if it were written on a free function.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
template <typename Result, typename... Arguments>
struct IsThiscall<Result (__attribute__((thiscall)) VXEffect::*)(Arguments...)> : std::true_type {};
#pragma GCC diagnostic pop
static_assert(!IsThiscall<void (__attribute__((stdcall)) VXEffect::*)()>::value);
static_assert(!IsThiscall<void (__attribute__((cdecl)) VXEffect::*)()>::value);

static_assert(IsThiscall<decltype(&VXEffect::DeletingDestructor)>::value);
static_assert(IsThiscall<decltype(&VXEffect::GetEffectName)>::value);
static_assert(IsThiscall<decltype(&VXEffect::Start)>::value);
static_assert(IsThiscall<decltype(&VXEffect::Process)>::value);
static_assert(IsThiscall<decltype(&VXEffect::Reserved1)>::value);
static_assert(IsThiscall<decltype(&VXEffect::GetPinName)>::value);
static_assert(IsThiscall<decltype(&VXEffect::SendHostCode129)>::value);
static_assert(IsThiscall<decltype(&VXEffect::SendHostCode130)>::value);
static_assert(IsThiscall<decltype(&VXEffect::SendHostCode2)>::value);
static_assert(IsThiscall<decltype(&VXEffect::SendHostCode3)>::value);
static_assert(IsThiscall<decltype(&VXEffect::SetParameter)>::value);
static_assert(IsThiscall<decltype(&VXEffect::GetParameter)>::value);
static_assert(IsThiscall<decltype(&VXEffect::GetPinInfo)>::value);
static_assert(IsThiscall<decltype(&VXEffect::Reserved2)>::value);
static_assert(IsThiscall<decltype(&VXEffect::Reserved3)>::value);
static_assert(IsThiscall<decltype(&VXEffect::Reserved4)>::value);
static_assert(IsThiscall<decltype(&VXEffect::Reserved5)>::value);
static_assert(IsThiscall<decltype(&VXEffect::Reserved6)>::value);
static_assert(IsThiscall<decltype(&VXEffect::Reserved7)>::value);
static_assert(IsThiscall<decltype(&VXEffect::SampleRateChanged)>::value);
static_assert(IsThiscall<decltype(&VXEffect::FrameSizeChanged)>::value);
static_assert(IsThiscall<decltype(&VXEffect::Reserved8)>::value);
static_assert(IsThiscall<decltype(&VXEffect::Reserved9)>::value);
static_assert(IsThiscall<decltype(&VXEffect::Reserved10)>::value);
static_assert(IsThiscall<decltype(&VXEffect::NudgeParameter)>::value);
static_assert(IsThiscall<decltype(&VXEffect::RegisterParameters)>::value);

// The callback is a plain C function: the caller removes the arguments.
static_assert(std::is_same_v<HostCallback, int32_t(__attribute__((cdecl)) *)(VXEffect*, int32_t,
                                                                             int32_t, intptr_t)>);

}  // namespace sparvelune::abi

#endif
