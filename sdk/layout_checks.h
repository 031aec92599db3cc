// Compile-time proof that the records and the base part of the effect object have the byte
// layouts a 32-bit host expects. Included by the module's sources; active on 32-bit builds,
// where pointers are 4 bytes wide.
#pragma once

#include <cstddef>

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
