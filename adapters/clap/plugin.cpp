// The CLAP entry points: clap_entry, the plug-in factory with its two plug-ins, the plug-in's
// operations and its extensions (params, state, audio-ports, latency, timer-support, and gui
// where the editor is built: adapters/clap/gui.h). The
// work happens in the plug-in core (host/plugin_core.h); this file turns the format's calls,
// events and transport into its calls. Parameters are the core's values, with their ids.
//
// How the plug-in behaves in a host is described once, in README.md, "CLAP plug-in". The core
// cuts the block at each parameter event's time. A hand-over of reallocating values to the main
// thread is serviced by the timer, or, for a host without timers, in on_main_thread after
// process asked for it through request_callback (process's only host call).
#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "adapters/clap/gesture_queue.h"
#include "host/plugin_core.h"
#include "host/plugin_values.h"
#include "sdk/grain_feed.h"
#if defined(SPARVELUNE_CLAP_EDITOR)
#include "adapters/clap/gui.h"
#endif

namespace sparvelune::clap {
namespace {

using host::kValues;
using host::PositionOfId;

// How often the main thread looks for a request of the audio thread.
constexpr uint32_t kTimerPeriodMs = 20;
// The parameters: the values of the effect, the seed and the tempo values.
constexpr size_t kOfferedValues = host::kValueCount;

// Shared by both descriptors. The null pointer ends the list, since the format passes no count
// with it.
const char* kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_DELAY,
                           CLAP_PLUGIN_FEATURE_GRANULAR, CLAP_PLUGIN_FEATURE_STEREO, nullptr};

// The id "sparvelune" is what the factory compares when a host asks for an instance, and hosts
// keep it in their projects, so changing it would make saved sessions lose the plug-in.
const clap_plugin_descriptor_t kMonoDescriptor = {
    CLAP_VERSION_INIT,
    "sparvelune",
    "Sparvelune",
    "Sparvelune",
    "",
    "",
    "",
    SPARVELUNE_VERSION,
    "Granular delay: grains of the delayed input, each with its own gain, pan, pitch, "
    "duration and envelope, mixed with the dry signal. Mono in, stereo out. "
    "Licence: " SPARVELUNE_LICENSE ".",
    kFeatures};

// Differs from the mono descriptor in id, name and description. The input channel count belongs to
// the variant table, because the format's descriptor has no field for it.
const clap_plugin_descriptor_t kStereoDescriptor = {
    CLAP_VERSION_INIT,
    "sparvelune.stereo",
    "Sparvelune Stereo",
    "Sparvelune",
    "",
    "",
    "",
    SPARVELUNE_VERSION,
    "Granular delay on the mean of two inputs: grains of the delayed input, each with its own "
    "gain, pan, pitch, duration and envelope, mixed with the dry signal. Stereo out. "
    "Licence: " SPARVELUNE_LICENSE ".",
    kFeatures};

// Ties a descriptor to the input width its instances run with. A further variant needs just
// another row in kVariants: the factory takes its count, its descriptors and its id lookup from
// that table.
struct Variant {
  const clap_plugin_descriptor_t* descriptor;
  uint32_t inputChannels;
};
const Variant kVariants[] = {{&kMonoDescriptor, 1}, {&kStereoDescriptor, 2}};

// Copies into a fixed buffer of the host, cutting the text to fit and ending it with a zero byte.
// With size 4, "-12.0 dB" becomes "-12": n is min(8, 3) = 3 and the terminator goes into out[3]. A
// size of 0 leaves out untouched, as size - 1 would wrap round.
void CopyText(const std::string& text, char* out, size_t size) {
  if (size == 0) return;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// One instance as the host sees it. The C struct the host holds is a member of this object, and
// its function pointers find the way back through plugin_data. The lambdas capture nothing, which
// is what lets them become plain C function pointers.
class PlugIn {
 public:
  // Gives the core a callback together with this object's address, which it uses to ask for the
  // main thread. The constructor makes no host calls; those wait for Init, as the format wants.
  PlugIn(const clap_host_t* clapHost, const Variant& kind)
      : host(clapHost), variant(kind), core(kind.inputChannels, {&WantMainThread, this}) {
    plugin.desc = kind.descriptor;
    // Of() reads this pointer back in the callbacks, so it has to be set before the struct reaches
    // the host.
    plugin.plugin_data = this;
    plugin.init = [](const clap_plugin_t* p) { return Of(p)->Init(); };
    // Frees the object that contains the struct p points to, so p is dangling once this returns.
    plugin.destroy = [](const clap_plugin_t* p) { delete Of(p); };
    // The minimum block size is ignored; the rate and the largest block are what the core prepares
    // for.
    plugin.activate = [](const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames) {
      return Of(p)->Activate(rate, maxFrames);
    };
    plugin.deactivate = [](const clap_plugin_t* p) { Of(p)->core.Release(); };
    // Refuses to start when no activation has succeeded, so the host learns of it before the first
    // block.
    plugin.start_processing = [](const clap_plugin_t* p) { return Of(p)->core.active(); };
    plugin.stop_processing = [](const clap_plugin_t*) {};
    plugin.reset = [](const clap_plugin_t* p) { Of(p)->core.Reset(); };
    plugin.process = [](const clap_plugin_t* p, const clap_process_t* process) {
      return Of(p)->Process(process);
    };
    // The tables are static and the same for both variants, so the instance is not needed to
    // answer.
    plugin.get_extension = [](const clap_plugin_t*, const char* id) { return Extension(id); };
    // Reached after Process called request_callback, the route for hosts without a usable timer.
    plugin.on_main_thread = [](const clap_plugin_t* p) { Of(p)->core.ServiceMainThread(); };
  }
  ~PlugIn() {
#if defined(SPARVELUNE_CLAP_EDITOR)
    gui.reset();  // unregisters its timer first
#endif
    // The host would otherwise go on calling the timer function with a plug-in that has been
    // deleted. Init leaves timers null when registration failed, so a timer that was not obtained
    // is not given back.
    if (timers != nullptr && timer != CLAP_INVALID_ID) timers->unregister_timer(host, timer);
  }
  // A copy would carry a plugin_data that still points to the first object, and the core holds
  // this object's address as its callback context.
  PlugIn(const PlugIn&) = delete;
  PlugIn& operator=(const PlugIn&) = delete;

  const clap_plugin_t* clap() const { return &plugin; }
  static PlugIn* Of(const clap_plugin_t* p) { return static_cast<PlugIn*>(p->plugin_data); }

  // Extensions.
  static const void* Extension(const char* id);
  // These tables hold function pointers and no instance data, so the instances share them. They
  // are defined further down, after the methods they forward to.
  static const clap_plugin_params_t kParams;
  static const clap_plugin_state_t kState;
  static const clap_plugin_audio_ports_t kAudioPorts;
  static const clap_plugin_latency_t kLatency;
  static const clap_plugin_timer_support_t kTimerSupport;
#if defined(SPARVELUNE_CLAP_EDITOR)
  static const clap_plugin_gui_t kGui;
#endif

 private:
  bool Init();
  bool Activate(double rate, uint32_t maxFrames);
  clap_process_status Process(const clap_process_t* process);
  void TakeEvents(const clap_input_events_t* events);
  // The core's request for the main thread (audio thread): noted, and passed to a host
  // without timers through request_callback once process ends.
  static bool WantMainThread(void* context) noexcept {
    // Sets a flag and makes no host call, so the core may ask in the middle of a block. Process
    // reads the flag after the core has returned.
    static_cast<PlugIn*>(context)->mainThreadWanted = true;
    return true;
  }

  bool AudioPort(uint32_t index, bool isInput, clap_audio_port_info_t* info) const;
  bool ParameterInfo(uint32_t index, clap_param_info_t* info) const;
  bool Save(const clap_ostream_t* stream) const;
  bool Load(const clap_istream_t* stream);

  // The editor's gestures and grain feed, before the core: the audio thread may still write to
  // them after an editor closed, until the plug-in ends.
  GestureQueue gestures;
  // Made with the first editor and then kept: closing the editor resets gui but not this.
  std::unique_ptr<GrainFeed> editorFeed;

  clap_plugin_t plugin{};
  const clap_host_t* host;
  Variant variant;
  // Declared after gestures and editorFeed, so it is destroyed before them, because members go in
  // reverse order of declaration.
  host::PlugInCore core;
#if defined(SPARVELUNE_CLAP_EDITOR)
  // Empty while no editor exists, which the gui callbacks test before forwarding. It holds
  // references to the core, the feed and the gestures, so it has to go before them.
  std::unique_ptr<Gui> gui;
  bool CreateGui(const char* api, bool floating);
#endif
  bool mainThreadWanted = false;  // audio thread
  // Null means there is no running timer, and that is what makes Process use request_callback
  // instead.
  const clap_host_timer_support_t* timers = nullptr;
  // Stays null for a host without the params extension; Load then skips the rescan.
  const clap_host_params_t* hostParams = nullptr;
  clap_id timer = CLAP_INVALID_ID;
};

// Looks up the host's extensions here because the format forbids asking for them before init.
// Missing extensions are no failure: the plug-in then runs without them, so this returns true in
// each case.
bool PlugIn::Init() {
  if (host->get_extension != nullptr) {
    timers = static_cast<const clap_host_timer_support_t*>(
        host->get_extension(host, CLAP_EXT_TIMER_SUPPORT));
    hostParams = static_cast<const clap_host_params_t*>(host->get_extension(host, CLAP_EXT_PARAMS));
  }
  // Both functions are checked before registering, so a timer is not started that could not be
  // stopped again later.
  if (timers != nullptr &&
      (timers->register_timer == nullptr || timers->unregister_timer == nullptr ||
       !timers->register_timer(host, kTimerPeriodMs, &timer))) {
    timers = nullptr;  // requests then reach the main thread through request_callback
    timer = CLAP_INVALID_ID;
  }
  return true;
}

bool PlugIn::Activate(double rate, uint32_t maxFrames) {
  // Written as a negated comparison so that a NaN rate is refused too: NaN >= 1.0 is false,
  // whereas rate < 1.0 would let it through.
  if (!(rate >= 1.0) || maxFrames == 0) return false;
  try {
    core.Prepare(rate, maxFrames);
    return true;
  } catch (...) {
    return false;  // no exception may cross the C interface
  }
}

// A parameter value event as the core's value change; false for any other event.
bool ChangeOf(const clap_event_header_t* event, host::ValueChange* change) {
  // The space is checked along with the type, because type numbers have a meaning only within
  // their event space. The size check makes sure the event is long enough for the cast below.
  if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID ||
      event->type != CLAP_EVENT_PARAM_VALUE || event->size < sizeof(clap_event_param_value_t)) {
    return false;
  }
  const auto* value = reinterpret_cast<const clap_event_param_value_t*>(event);
  const int32_t position = PositionOfId(value->param_id);
  // An id that is not among the parameters drops the event without an error, and the rest of the
  // list is still read.
  if (position < 0) return false;
  *change = {event->time, static_cast<size_t>(position), value->value};
  return true;
}

// Wraps the host's list without copying it: events are converted when the reader asks for them by
// index. The result therefore points into the host's memory and may be used only during the call
// that supplied the events. A missing list or function gives an empty list.
host::ChangeList ChangesOf(const clap_input_events_t* events) {
  if (events == nullptr || events->size == nullptr || events->get == nullptr) return {};
  // Captures nothing; the host's list comes in through the context pointer, set in the return
  // statement below.
  const auto get = [](const void* context, uint32_t index, host::ValueChange* change) {
    const auto* list = static_cast<const clap_input_events_t*>(context);
    return ChangeOf(list->get(list, index), change);
  };
  return {get, events, events->size(events)};
}

// Applies the changes in list order and ignores their times, as a flush has no audio block to
// place them in. Process passes the list to the core instead, times included.
void PlugIn::TakeEvents(const clap_input_events_t* events) {
  const host::ChangeList changes = ChangesOf(events);
  for (uint32_t i = 0; i < changes.count; ++i) {
    host::ValueChange change;
    // The change is filled in only when get returns true, so it must not be read otherwise.
    if (changes.get(changes.context, i, &change)) core.SetValue(change.position, change.value);
  }
}

// Describes the host's buffers to the core without copying samples, runs the block, then sends out
// the editor's gestures and any request for the main thread. Runs on the audio thread.
clap_process_status PlugIn::Process(const clap_process_t* process) {
  if (process == nullptr) return CLAP_PROCESS_ERROR;
  host::AudioBlock block;
  // Only the first port is read, matching the single port AudioPort describes. Without a port the
  // block keeps its default input fields.
  if (process->audio_inputs_count > 0 && process->audio_inputs != nullptr) {
    const clap_audio_buffer_t& in = process->audio_inputs[0];
    block.input32 = in.data32;
    // At most one of the two pointers is set, and 32-bit wins if the host fills both. With
    // neither, the channel count becomes 0, so the core is not told of channels that have no data.
    block.input64 = in.data32 == nullptr ? in.data64 : nullptr;
    block.inputChannels =
        block.input32 != nullptr || block.input64 != nullptr ? in.channel_count : 0;
  }
  if (process->audio_outputs_count > 0 && process->audio_outputs != nullptr) {
    clap_audio_buffer_t& out = process->audio_outputs[0];
    block.output32 = out.data32;
    block.output64 = out.data32 == nullptr ? out.data64 : nullptr;
    block.outputChannels =
        block.output32 != nullptr || block.output64 != nullptr ? out.channel_count : 0;
    // A mask left over from earlier could make the host take a channel as constant and read just
    // its first sample.
    out.constant_mask = 0;
  }

  // The transport's tempo; a block without one keeps the last (120 BPM until the first).
  const clap_event_transport_t* transport = process->transport;
  // The tempo field is meaningful only with this flag; a transport without it leaves the core's
  // tempo alone.
  if (transport != nullptr && (transport->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0) {
    core.SetTempo(transport->tempo);
  }
  // Called even when the core is inactive; that case is reported further down, after the outputs
  // and the gestures have been dealt with.
  core.Process(block, process->frames_count, ChangesOf(process->in_events));
  gestures.WriteTo(process->out_events);
  // Inactive (never activated, or the last activation failed): silence, and the host is told.
  if (!core.active()) return CLAP_PROCESS_ERROR;

  // Read and cleared in one place, so one request leads to one callback at most. With a timer the
  // flag is dropped, since the timer services the core anyway.
  const bool wanted = mainThreadWanted;
  mainThreadWanted = false;
  if (wanted && timers == nullptr && host->request_callback != nullptr) {
    host->request_callback(host);
  }
  return CLAP_PROCESS_CONTINUE;
}

// The output is stereo for both variants; the input follows the variant, so "sparvelune" reports 1
// channel in and 2 out.
bool PlugIn::AudioPort(uint32_t index, bool isInput, clap_audio_port_info_t* info) const {
  if (index != 0 || info == nullptr) return false;
  const bool stereo = !isInput || variant.inputChannels == 2;
  info->id = 0;
  CopyText(isInput ? "Input" : "Output", info->name, sizeof info->name);
  info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
  info->channel_count = stereo ? 2 : 1;
  info->port_type = stereo ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
  // No pairing is offered, so the host is not invited to use one buffer for both input and output.
  info->in_place_pair = CLAP_INVALID_ID;
  return true;
}

bool PlugIn::ParameterInfo(uint32_t index, clap_param_info_t* info) const {
  // The index is a position in kValues, from 0 to kOfferedValues - 1. Later calls and events name
  // the parameter by its id, which PositionOfId turns back into this position.
  if (index >= kOfferedValues || info == nullptr) return false;
  const host::ValueInfo& value = kValues[index];
  *info = clap_param_info_t{};
  info->id = value.id;
  // The seed is read at activation and reset only, so automating it would do nothing.
  info->flags = value.automatable ? CLAP_PARAM_IS_AUTOMATABLE : 0;
  if (host::IsStepped(value)) info->flags |= CLAP_PARAM_IS_STEPPED;
  if (value.isBypass) info->flags |= CLAP_PARAM_IS_BYPASS;
  // No shortcut pointer is offered: ChangeOf finds the parameter by id and does not look at a
  // cookie.
  info->cookie = nullptr;
  try {
    CopyText(host::DisplayName(value), info->name, sizeof info->name);
    CopyText(host::GroupName(value), info->module, sizeof info->module);
  } catch (...) {
    return false;  // no exception may cross the C interface
  }
  info->min_value = value.minimum;
  info->max_value = value.maximum;
  info->default_value = value.defaultValue;
  return true;
}

bool PlugIn::Save(const clap_ostream_t* stream) const {
  if (stream == nullptr || stream->write == nullptr) return false;
  try {
    const std::vector<uint8_t> bytes = core.SaveState();
    // A stream may take fewer bytes than offered, so the loop sends the rest: of 100 bytes with 60
    // taken, the next call offers 40 from offset 60. A count of 0 or less ends the save as failed,
    // which also prevents an endless loop.
    for (size_t done = 0; done < bytes.size();) {
      const int64_t wrote = stream->write(stream, bytes.data() + done, bytes.size() - done);
      if (wrote <= 0) return false;
      // Limits the count to what was offered, so done cannot pass the end of the bytes.
      done += static_cast<size_t>(
          std::min<uint64_t>(static_cast<uint64_t>(wrote), bytes.size() - done));
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool PlugIn::Load(const clap_istream_t* stream) {
  if (stream == nullptr || stream->read == nullptr) return false;
  try {
    // Hands the host's return value on unchanged: bytes read, 0 at the end, negative on an error.
    // The core decides how much to ask for.
    const host::StateReader read = [stream](void* buffer, uint64_t size) {
      return stream->read(stream, buffer, size);
    };
    if (!core.LoadState(read)) return false;
  } catch (...) {
    return false;
  }
  // Done after a successful load only. The host may have cached the old values, and this tells it
  // to read them again.
  if (hostParams != nullptr && hostParams->rescan != nullptr) {
    hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES);
  }
  return true;
}

// The entries fill the format's struct by position: count, info, value, value to text, text to
// value, flush. Their order must stay that of the struct.
const clap_plugin_params_t PlugIn::kParams = {
    [](const clap_plugin_t*) { return static_cast<uint32_t>(kOfferedValues); },
    [](const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) {
      return Of(p)->ParameterInfo(index, info);
    },
    [](const clap_plugin_t* p, clap_id id, double* value) {
      const int32_t position = PositionOfId(id);
      if (position < 0 || value == nullptr) return false;
      *value = Of(p)->core.Value(static_cast<size_t>(position));
      return true;
    },
    [](const clap_plugin_t*, clap_id id, double value, char* display, uint32_t size) {
      const int32_t position = PositionOfId(id);
      if (position < 0 || display == nullptr || size == 0) return false;
      try {
        // The text is built as a std::string, which may throw, hence the try block; CopyText then
        // cuts it to the host's buffer.
        CopyText(host::ValueToText(kValues[static_cast<size_t>(position)], value), display, size);
        return true;
      } catch (...) {
        return false;
      }
    },
    [](const clap_plugin_t*, clap_id id, const char* display, double* value) {
      const int32_t position = PositionOfId(id);
      // The position is tested first, so an unknown id, which gives -1, does not reach the table
      // lookup.
      return position >= 0 &&
             host::TextToValue(kValues[static_cast<size_t>(position)], display, value);
    },
    // While active (on the audio thread) the changes reach the effect at once; while inactive
    // they are kept for the next activation.
    [](const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
      // The values are set before Flush, so that the core has them when it runs; the editor's
      // waiting gestures go out last, as they do in Process.
      PlugIn* self = Of(p);
      self->TakeEvents(in);
      self->core.Flush();
      self->gestures.WriteTo(out);
    },
};

const clap_plugin_state_t PlugIn::kState = {
    [](const clap_plugin_t* p, const clap_ostream_t* stream) { return Of(p)->Save(stream); },
    [](const clap_plugin_t* p, const clap_istream_t* stream) { return Of(p)->Load(stream); },
};

// Reports one port in each direction, which is why AudioPort refuses an index other than 0.
const clap_plugin_audio_ports_t PlugIn::kAudioPorts = {
    [](const clap_plugin_t*, bool) { return 1u; },
    [](const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
      return Of(p)->AudioPort(index, isInput, info);
    },
};

// Zero frames: the host has no delay to compensate.
const clap_plugin_latency_t PlugIn::kLatency = {[](const clap_plugin_t*) { return 0u; }};

const clap_plugin_timer_support_t PlugIn::kTimerSupport = {
    [](const clap_plugin_t* p, clap_id id) {
#if defined(SPARVELUNE_CLAP_EDITOR)
      // The editor sees the tick first, and one it claims by returning true goes no further. Other
      // ticks, and those that come while no editor is open, service the core.
      if (Of(p)->gui && Of(p)->gui->OnTimer(id)) return;
#else
      (void)id;
#endif
      Of(p)->core.ServiceMainThread();
    },
};

#if defined(SPARVELUNE_CLAP_EDITOR)
// Refuses a second editor while one exists. If building it throws, gui stays empty and the host
// may try again.
bool PlugIn::CreateGui(const char* api, bool floating) {
  if (gui || !Gui::ApiSupported(api, floating)) return false;
  try {
    // A later editor reuses the feed of the first, so its address stays the same for as long as
    // the plug-in lives.
    if (!editorFeed) editorFeed = std::make_unique<GrainFeed>();
    gui = std::make_unique<Gui>(host, core, *editorFeed, gestures, kOfferedValues);
    return true;
  } catch (...) {
    return false;  // no exception may cross the C interface
  }
}

// Filled by position like the other tables. The callbacks that need an editor test gui first, so a
// call before creation or after destruction returns false instead of following a null pointer.
const clap_plugin_gui_t PlugIn::kGui = {
    [](const clap_plugin_t*, const char* api, bool floating) {
      return Gui::ApiSupported(api, floating);
    },
    [](const clap_plugin_t*, const char** api, bool* floating) {
      if (api == nullptr || floating == nullptr) return false;
      *api = Gui::PreferredApi();
      *floating = false;
      return true;
    },
    [](const clap_plugin_t* p, const char* api, bool floating) {
      return Of(p)->CreateGui(api, floating);
    },
    [](const clap_plugin_t* p) { Of(p)->gui.reset(); },
    [](const clap_plugin_t* p, double scale) { return Of(p)->gui && Of(p)->gui->SetScale(scale); },
    [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
      return Of(p)->gui && Of(p)->gui->GetSize(width, height);
    },
    [](const clap_plugin_t*) { return true; },
    [](const clap_plugin_t*, clap_gui_resize_hints_t* hints) {
      // The hints allow resizing in both directions and ask for no fixed aspect ratio, so the two
      // ratio numbers are left at 0.
      if (hints == nullptr) return false;
      *hints = {true, true, false, 0, 0};
      return true;
    },
    [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
      return Of(p)->gui && Of(p)->gui->AdjustSize(width, height);
    },
    [](const clap_plugin_t* p, uint32_t width, uint32_t height) {
      return Of(p)->gui && Of(p)->gui->SetSize(width, height);
    },
    [](const clap_plugin_t* p, const clap_window_t* window) {
      return Of(p)->gui && Of(p)->gui->SetParent(window);
    },
    [](const clap_plugin_t*, const clap_window_t*) { return false; },  // embedded only
    [](const clap_plugin_t*, const char*) {},
    [](const clap_plugin_t* p) { return Of(p)->gui && Of(p)->gui->Show(); },
    [](const clap_plugin_t* p) { return Of(p)->gui && Of(p)->gui->Hide(); },
};
#endif

// Compares the text, not the pointer, as the host passes its own copy of the id. A null result
// tells the host the extension is not supported; without the editor build that includes gui.
const void* PlugIn::Extension(const char* id) {
  if (id == nullptr) return nullptr;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParams;
  if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kState;
  if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &kAudioPorts;
  if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kLatency;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kTimerSupport;
#if defined(SPARVELUNE_CLAP_EDITOR)
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &kGui;
#endif
  return nullptr;
}

const clap_plugin_factory_t kFactory = {
    [](const clap_plugin_factory_t*) { return static_cast<uint32_t>(std::size(kVariants)); },
    [](const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t* {
      // With two variants, indexes 0 and 1 give a descriptor and 2 gives null.
      return index < std::size(kVariants) ? kVariants[index].descriptor : nullptr;
    },
    [](const clap_plugin_factory_t*, const clap_host_t* host,
       const char* id) -> const clap_plugin_t* {
      // The version is checked before anything else in the host struct is used, since another
      // major version may lay it out differently.
      if (host == nullptr || id == nullptr || !clap_version_is_compatible(host->clap_version)) {
        return nullptr;
      }
      for (const Variant& variant : kVariants) {
        // The whole id must match, so "sparvelune" does not select "sparvelune.stereo" although
        // that begins with it.
        if (std::strcmp(id, variant.descriptor->id) != 0) continue;
        try {
          // The host owns the instance from here on and ends it through the struct's destroy
          // callback. It calls init next, which is where the host's extensions are fetched.
          return (new PlugIn(host, variant))->clap();
        } catch (...) {
          return nullptr;
        }
      }
      return nullptr;
    },
};

}  // namespace
}  // namespace sparvelune::clap

// The one symbol a host looks up in the library, so its name and C linkage are fixed by the
// format. Loading and unloading need no work, as the tables are static data.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    [](const char*) { return true; },
    []() {},
    [](const char* id) -> const void* {
      // An id for another kind of factory gets null, which the host reads as not offered.
      return id != nullptr && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0
                 ? &sparvelune::clap::kFactory
                 : nullptr;
    },
};
