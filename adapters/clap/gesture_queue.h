// The editor's parameter gestures on their way to the host: the main thread pushes them as the
// user edits, and the audio thread (process) or the host's flush writes them to the host's
// output events. A preallocated single-producer single-consumer ring (sdk/grain_feed.h), owned
// by the plug-in so that it outlives every editor; a full ring drops the newest gestures.
// Header only: every program that compiles the plug-in's entry points (tests, fuzzers) gets it.
#pragma once

#include <clap/events.h>

#include <cstdint>

#include "sdk/grain_feed.h"

namespace sparvelune::clap {

class GestureQueue {
 public:
  // Main thread. type: CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE or
  // CLAP_EVENT_PARAM_GESTURE_END.
  void Push(uint16_t type, clap_id id, double value) noexcept { ring.Push({type, id, value}); }
  // The audio thread, or the host's flush: never both at once (the host calls flush only while
  // it does not process).
  void WriteTo(const clap_output_events_t* out) noexcept;

 private:
  struct Gesture {
    uint16_t type = 0;
    clap_id id = 0;
    double value = 0.0;
  };
  SpscRing<Gesture> ring{1024};
};

inline void GestureQueue::WriteTo(const clap_output_events_t* out) noexcept {
  if (out == nullptr || out->try_push == nullptr) return;
  Gesture gesture;
  while (ring.Pop(gesture)) {
    if (gesture.type == CLAP_EVENT_PARAM_VALUE) {
      clap_event_param_value_t event{};
      event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, gesture.type, 0};
      event.param_id = gesture.id;
      event.note_id = -1;
      event.port_index = -1;
      event.channel = -1;
      event.key = -1;
      event.value = gesture.value;
      out->try_push(out, &event.header);
    } else {
      clap_event_param_gesture_t event{};
      event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, gesture.type, 0};
      event.param_id = gesture.id;
      out->try_push(out, &event.header);
    }
  }
}

}  // namespace sparvelune::clap
