// The VST3 interfaces, from the C headers Debian ships in dpf-source (travesty/). In C++ the
// headers declare each interface as a table of function pointers; an object is a pointer to
// such a table, reached through the *_cpp structs, which put FUnknown's three slots first.
#pragma once

#pragma GCC system_header

#include <travesty/audio_processor.h>
#include <travesty/base.h>
#include <travesty/bstream.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/events.h>
#include <travesty/factory.h>
#include <travesty/host.h>
#include <travesty/message.h>
#include <travesty/unit.h>
#include <travesty/view.h>

// The C++ variants the headers leave out, in their pattern.
struct v3_bstream_cpp : v3_funknown {
  v3_bstream stream;
};

struct v3_component_handler_cpp : v3_funknown {
  v3_component_handler handler;
};

// The result codes as v3_result: on Windows the headers' enumerators are COM's HRESULTs, which
// do not fit the enumeration's int without a conversion.
namespace sparvelune::vst3 {
inline constexpr v3_result kResultOk = V3_OK;
inline constexpr v3_result kResultFalse = V3_FALSE;
inline constexpr v3_result kNoInterface = static_cast<v3_result>(V3_NO_INTERFACE);
inline constexpr v3_result kInvalidArgument = static_cast<v3_result>(V3_INVALID_ARG);
inline constexpr v3_result kNotImplemented = static_cast<v3_result>(V3_NOT_IMPLEMENTED);
inline constexpr v3_result kInternalError = static_cast<v3_result>(V3_INTERNAL_ERR);
inline constexpr v3_result kNotInitialized = static_cast<v3_result>(V3_NOT_INITIALIZED);
inline constexpr v3_result kOutOfMemory = static_cast<v3_result>(V3_NOMEM);
}  // namespace sparvelune::vst3
