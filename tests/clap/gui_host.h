// A CLAP host for the editor's tests: timers (the test's loop fires them on the main thread),
// parameter flush requests, the gui extension's resize requests (kept, and accepted while
// acceptResize holds), and the parameter events the plug-in sends from process (kept by
// whichever thread processes).
#pragma once

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace sparvelune::testing {

// The constructor fills CLAP's C function tables with lambdas that capture nothing, since only
// those convert to plain function pointers; they find the object again through host_data, or
// through ctx for output events. A plug-in given host asks get_extension for the timer, parameter
// and gui tables, and its calls are recorded in members that a test reads afterwards. Process runs
// one block and collects the plug-in's events in sent. Only flushRequests is atomic, so the other
// records need one thread at a time.
class GuiHost {
 public:
  GuiHost() {
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "sparvelune gui test host";
    host.vendor = "sparvelune";
    host.url = "";
    host.version = "1";
    // The tables returned are members, so the host object has to outlive the plug-in that holds
    // these pointers. An id other than these three gives null, CLAP's answer for an unsupported
    // extension.
    host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
      GuiHost* self = Of(h);
      if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &self->timerSupport;
      if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &self->params;
      if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &self->gui;
      return nullptr;
    };
    host.request_restart = [](const clap_host_t*) {};
    host.request_process = [](const clap_host_t*) {};
    host.request_callback = [](const clap_host_t*) {};
    timerSupport.register_timer = [](const clap_host_t* h, uint32_t period, clap_id* id) {
      GuiHost* self = Of(h);
      *id = self->nextTimer++;
      // Only the period is stored and no clock runs here: a timer fires when the test's loop calls
      // the plug-in.
      self->timers[*id] = period;
      return true;
    };
    timerSupport.unregister_timer = [](const clap_host_t* h, clap_id id) {
      // erase returns the number of entries removed, so an unknown or already removed id reports
      // false.
      return Of(h)->timers.erase(id) == 1;
    };
    params.rescan = [](const clap_host_t*, clap_param_rescan_flags) {};
    params.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
    // CLAP lets a plug-in request a flush from threads other than the main one, hence the atomic
    // counter.
    params.request_flush = [](const clap_host_t* h) { Of(h)->flushRequests.fetch_add(1); };
    gui.resize_hints_changed = [](const clap_host_t*) {};
    gui.request_resize = [](const clap_host_t* h, uint32_t w, uint32_t height) {
      GuiHost* self = Of(h);
      // Recorded before the answer, so refused requests show up too.
      self->resizeRequests.push_back({w, height});
      return self->acceptResize;
    };
    gui.request_show = [](const clap_host_t*) { return true; };
    gui.request_hide = [](const clap_host_t*) { return true; };
    gui.closed = [](const clap_host_t*, bool) {};
    output.ctx = this;
    output.try_push = [](const clap_output_events_t* list, const clap_event_header_t* event) {
      auto* self = static_cast<GuiHost*>(list->ctx);
      if (event->type == CLAP_EVENT_PARAM_VALUE) {
        const auto* value = reinterpret_cast<const clap_event_param_value_t*>(event);
        self->sent.push_back({event->type, value->param_id, value->value});
      } else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                 event->type == CLAP_EVENT_PARAM_GESTURE_END) {
        const auto* gesture = reinterpret_cast<const clap_event_param_gesture_t*>(event);
        // A gesture event carries no value, so 0.0 only fills the field; type tells the entries
        // apart.
        self->sent.push_back({event->type, gesture->param_id, 0.0});
      }
      // Events of other types are accepted but not kept.
      return true;
    };
  }
  // host_data and ctx hold this object's address, so a copy's callbacks would record into the
  // original.
  GuiHost(const GuiHost&) = delete;
  GuiHost& operator=(const GuiHost&) = delete;
  static GuiHost* Of(const clap_host_t* h) { return static_cast<GuiHost*>(h->host_data); }

  // One block of in (one channel) through the plug-in into left and right, with the events
  // given; what the plug-in sends is kept in sent.
  clap_process_status Process(const clap_plugin_t* plugin, std::vector<float>& in,
                              std::vector<float>& left, std::vector<float>& right,
                              const clap_input_events_t* events) {
    float* inputs[] = {in.data()};
    float* outputs[] = {left.data(), right.data()};
    // One 32-bit channel in, no 64-bit data, no latency and no constant channels.
    clap_audio_buffer_t input{inputs, nullptr, 1, 0, 0};
    clap_audio_buffer_t outputBuffer{outputs, nullptr, 2, 0, 0};
    clap_process_t process{};
    // In CLAP, -1 means that no steady time is available.
    process.steady_time = -1;
    // The length comes from in alone, so left and right must each hold at least as many samples.
    process.frames_count = static_cast<uint32_t>(in.size());
    process.audio_inputs = &input;
    process.audio_outputs = &outputBuffer;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = events;
    process.out_events = &output;
    return plugin->process(plugin, &process);
  }

  struct Sent {
    uint16_t type;
    clap_id id;
    double value;
  };
  clap_host_t host{};
  clap_host_timer_support_t timerSupport{};
  clap_host_params_t params{};
  clap_host_gui_t gui{};
  clap_output_events_t output{};
  std::map<clap_id, uint32_t> timers;  // main thread
  clap_id nextTimer = 1;
  std::atomic<int> flushRequests{0};
  bool acceptResize = true;
  std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;  // main thread
  std::vector<Sent> sent;                                     // the thread that processes
};

}  // namespace sparvelune::testing
