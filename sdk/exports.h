// The module's three exports, looked up by name by the host, and the types a host holds them
// in. C linkage and calling convention.
#pragma once

#include <cstdint>

#include "sdk/vx_effect.h"

// A build that links the effect into another plug-in (the CLAP one) defines
// SPARVELUNE_EXPORTS_HIDDEN: the three functions are then ordinary hidden functions, kept out of
// that plug-in's export table.
#if defined(SPARVELUNE_EXPORTS_HIDDEN)
#define SPARVELUNE_EXPORT
#elif defined(_WIN32)
#define SPARVELUNE_EXPORT __declspec(dllexport)
#else
#define SPARVELUNE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Writes the effect's name (12 bytes) to name and 75 to value; unless properties is null, also
// its five-element properties record, leaving element 2 as the caller put it. Needs no instance.
SPARVELUNE_EXPORT void VXZOLKDefProps(char* name, int32_t* value, int32_t* properties);

// Creates one effect instance that calls the host through callback. valueA and valueB are kept
// in the instance for the host and never interpreted. Null when memory runs out.
SPARVELUNE_EXPORT VXEffect* LoadEffect(HostCallback callback, int32_t valueA, int32_t valueB);

// Destroys an instance made by LoadEffect; null is ignored. Returns 1.
SPARVELUNE_EXPORT int32_t UnLoadEffect(VXEffect* effect);
}

namespace sparvelune {
using DefPropsFunction = void (*)(char*, int32_t*, int32_t*);
using LoadEffectFunction = VXEffect* (*)(HostCallback, int32_t, int32_t);
using UnLoadEffectFunction = int32_t (*)(VXEffect*);
}  // namespace sparvelune
