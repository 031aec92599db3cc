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
