/*
 * Implements one reference-counted VST3 object that answers as component, audio processor, edit
 * controller and more, around a single core that makes the sound. Hosts call in through interface
 * tables such as those at the end, whose entries recover the Component from the pointer they get
 * and forward the call. The usual path is Initialize, SetupProcessing, SetActive, then Process for
 * each block; SetActive(false) and Terminate undo it. Work the audio thread should not do is
 * requested through ScheduleMainThread and served by the timer or, offline, on the spot. Atomics
 * such as shown, tempo and offline carry values between the threads.
 */
#include "adapters/vst3/component.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "adapters/vst3/programs.h"
#include "adapters/vst3/stream.h"
#include "adapters/vst3/text16.h"
#include "host/note_values.h"
#include "host/tail_length.h"

namespace sparvelune::vst3 {
namespace {

// An arrangement is a bit set with one bit per speaker, so comparing two with == asks whether they
// name exactly the same speakers.
constexpr v3_speaker_arrangement kMono = V3_SPEAKER_M;
constexpr v3_speaker_arrangement kStereo = V3_SPEAKER_L | V3_SPEAKER_R;

// Drops the reference held on a host object and nulls the pointer, so a second call does nothing.
// A host object is a pointer to a pointer to its function table, and each table begins with the
// v3_funknown entries, which is what makes the cast work for different interfaces.
template <class T>
void Release(T**& object) {
  if (object != nullptr) reinterpret_cast<v3_funknown*>(*object)->unref(object);
  object = nullptr;
}

}  // namespace

Component* Component::Create(const ClassInfo& kind) noexcept {
  try {
    return new Component(kind);
  } catch (...) {
    return nullptr;  // no exception may cross the interface
  }
}

// The core gets this along with the callback, so the object must stay at one address for its whole
// life. The values are shown at once so that ShownValues gives the core's defaults before any
// state is loaded or block processed.
Component::Component(const ClassInfo& classInfo)
    : kind(classInfo), core(classInfo.inputChannels, {&Component::ScheduleMainThread, this}) {
  ShowValues(core.Values());
}

// Covers a host that drops its last reference without calling Terminate first.
Component::~Component() { ReleaseHostObjects(); }

// Hands out the address of the member that stands for the requested interface; the tables'
// functions later receive that same address as self. The base ids resolve to the component face,
// so asking for v3_funknown gives one and the same pointer each time. An unknown id sets *obj to
// null and leaves the count alone, while a success adds a reference that the caller has to give
// back.
v3_result Component::QueryInterface(const v3_tuid iid, void** obj) noexcept {
  if (obj == nullptr) return kInvalidArgument;
  void* face = nullptr;
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_base_iid) ||
      v3_tuid_match(iid, v3_component_iid)) {
    face = &componentFace;
  } else if (v3_tuid_match(iid, v3_audio_processor_iid)) {
    face = &processorFace;
  } else if (v3_tuid_match(iid, v3_edit_controller_iid)) {
    face = &controllerFace;
  } else if (v3_tuid_match(iid, v3_unit_information_iid)) {
    face = &unitFace;
  } else if (v3_tuid_match(iid, v3_process_context_requirements_iid)) {
    face = &contextFace;
  } else if (v3_tuid_match(iid, v3_timer_handler_iid)) {
    face = &timerFace;
  }
  *obj = face;
  if (face == nullptr) return kNoInterface;
  Ref();
  return kResultOk;
}

uint32_t Component::Ref() noexcept { return references.fetch_add(1) + 1; }

// fetch_sub returns the count before the subtraction: with one reference left it gives 1, left is
// 0 and the object deletes itself. The result is kept in a local because no member may be read
// after that.
uint32_t Component::Unref() noexcept {
  const uint32_t left = references.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

// Publishes a whole set of values, one relaxed store each. Each value is intact by itself, but a
// reader running at the same time can see some new values beside old ones.
void Component::ShowValues(const host::ValueSet& values) noexcept {
  for (size_t i = 0; i < values.size(); ++i) shown[i].store(values[i], std::memory_order_relaxed);
}

host::ValueSet Component::ShownValues() const noexcept {
  host::ValueSet values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = shown[i].load(std::memory_order_relaxed);
  return values;
}

// --- IPluginBase and IComponent ---------------------------------------------------------------

v3_result Component::Initialize(v3_funknown** context) noexcept {
  // The host may initialise the component and then the controller, which is the same object.
  if (initialized) return kResultOk;
  // Stays set until Terminate, so a second Initialize in between neither takes another reference
  // nor starts the timer again.
  initialized = true;
  // Without a context there is no timer yet; SetActive tries again, through the component handler
  // if there is one.
  if (context != nullptr && *context != nullptr) {
    hostContext = context;
    (*context)->ref(context);
    timerRunning.store(timer.Start(hostContext, reinterpret_cast<v3_timer_handler**>(&timerFace)));
  }
  return kResultOk;
}

// The timer stops before the host objects go, since it was started through one of them. Both
// Terminate and the destructor come here; as Release nulls the pointers, each reference is dropped
// once.
void Component::ReleaseHostObjects() noexcept {
  timer.Stop();
  timerRunning.store(false);
  Release(hostContext);
  Release(componentHandler);
}

v3_result Component::Terminate() noexcept {
  // Deactivates while the timer and the host objects are still there, for a host that terminates
  // without deactivating first.
  if (activated) SetActive(false);
  ReleaseHostObjects();
  initialized = false;
  return kResultOk;
}

// One audio bus each way and none of any other media type, so a host asking for event buses gets
// 0.
int32_t Component::BusCount(int32_t media, int32_t direction) const noexcept {
  return media == V3_AUDIO && (direction == V3_INPUT || direction == V3_OUTPUT) ? 1 : 0;
}

v3_result Component::BusInfo(int32_t media, int32_t direction, int32_t index,
                             v3_bus_info* info) const {
  if (info == nullptr || media != V3_AUDIO || index != 0 ||
      (direction != V3_INPUT && direction != V3_OUTPUT)) {
    return kInvalidArgument;
  }
  *info = v3_bus_info{};
  info->media_type = V3_AUDIO;
  info->direction = direction;
  // Input follows the class, 1 or 2 channels; output is 2 for both classes.
  info->channel_count = direction == V3_INPUT ? static_cast<int32_t>(kind.inputChannels) : 2;
  CopyTo16(direction == V3_INPUT ? "Input" : "Output", info->bus_name, std::size(info->bus_name));
  info->bus_type = V3_MAIN;
  info->flags = V3_DEFAULT_ACTIVE;
  return kResultOk;
}

v3_result Component::ActivateBus(int32_t media, int32_t direction, int32_t index,
                                 v3_bool state) noexcept {
  if (media != V3_AUDIO || index != 0 || (direction != V3_INPUT && direction != V3_OUTPUT)) {
    return kInvalidArgument;
  }
  // Slot 0 is the input bus, slot 1 the output bus.
  busActive[direction == V3_INPUT ? 0 : 1] = state != 0;
  return kResultOk;
}

// Deactivating releases the core only if it was active, so a repeated call is harmless. Activating
// first settles whether anyone can serve main-thread requests, then prepares the core with the
// rate and block size that SetupProcessing stored.
v3_result Component::SetActive(bool state) noexcept {
  if (!state) {
    if (activated) core.Release();
    activated = false;
    return kResultOk;
  }
  if (!timerRunning.load()) {
    // A host may offer its run loop through the component handler only.
    timerRunning.store(timer.Start(componentHandler != nullptr
                                       ? reinterpret_cast<v3_funknown**>(componentHandler)
                                       : hostContext,
                                   reinterpret_cast<v3_timer_handler**>(&timerFace)));
  }
  // With neither a timer nor offline processing, reallocating values wait for the next
  // activation, and the other changes go on reaching the sound.
  core.SetMainThreadAvailable(timerRunning.load() || offline.load());
  // Prepare can throw, for instance when memory runs out, and an exception must not reach the
  // host.
  try {
    core.Prepare(sampleRate, largestBlock);
  } catch (...) {
    activated = false;  // the core stays inactive: process writes silence
    return kOutOfMemory;
  }
  activated = true;
  return kResultOk;
}

// The core pulls the bytes through the callback as it needs them. Only after a successful load are
// the shown values replaced, so a refused stream leaves them as they were.
v3_result Component::SetState(v3_bstream** stream) noexcept {
  try {
    if (!core.LoadState(
            [stream](void* buffer, uint64_t size) { return ReadSome(stream, buffer, size); })) {
      return kResultFalse;
    }
  } catch (...) {
    return kOutOfMemory;
  }
  ShowValues(core.Values());
  return kResultOk;
}

v3_result Component::GetState(v3_bstream** stream) noexcept {
  try {
    return WriteAll(stream, core.SaveState()) ? kResultOk : kResultFalse;
  } catch (...) {
    return kOutOfMemory;
  }
}

// --- IAudioProcessor ---------------------------------------------------------------------------

v3_result Component::SetBusArrangements(const v3_speaker_arrangement* inputs, int32_t inputCount,
                                        const v3_speaker_arrangement* outputs,
                                        int32_t outputCount) noexcept {
  // One arrangement per class: its own input, stereo out. The host keeps it when we refuse.
  const v3_speaker_arrangement input = kind.inputChannels == 2 ? kStereo : kMono;
  // Refused while active, and accepted only on an exact match: the one-input class takes kMono in
  // with kStereo out, and stereo in gives kResultFalse.
  if (activated || inputCount != 1 || outputCount != 1 || inputs == nullptr || outputs == nullptr ||
      inputs[0] != input || outputs[0] != kStereo) {
    return kResultFalse;
  }
  return kResultOk;
}

v3_result Component::BusArrangement(int32_t direction, int32_t index,
                                    v3_speaker_arrangement* arrangement) const noexcept {
  if (arrangement == nullptr || index != 0 || (direction != V3_INPUT && direction != V3_OUTPUT)) {
    return kInvalidArgument;
  }
  *arrangement = direction == V3_OUTPUT || kind.inputChannels == 2 ? kStereo : kMono;
  return kResultOk;
}

v3_result Component::SetupProcessing(const v3_process_setup* setup) noexcept {
  if (setup == nullptr) return kInvalidArgument;
  if (activated) return kResultFalse;  // only while inactive
  // Written as a negated range so that a NaN rate, for which both comparisons are false, is
  // rejected as well. Nothing is stored until all the checks have passed.
  if (!(setup->sample_rate >= 1.0 && setup->sample_rate <= 16.0e6) || setup->max_block_size <= 0 ||
      (setup->symbolic_sample_size != V3_SAMPLE_32 &&
       setup->symbolic_sample_size != V3_SAMPLE_64)) {
    return kInvalidArgument;
  }
  sampleRate = setup->sample_rate;
  largestBlock = static_cast<uint32_t>(setup->max_block_size);
  // Decides who serves main-thread requests: the audio thread itself when offline, the timer
  // otherwise.
  offline.store(setup->process_mode == V3_OFFLINE);
  return kResultOk;
}

// Runs one block in a fixed order: merge the parameter changes, publish them for other threads,
// take the tempo, describe the buffers, process, then apply what did not fit in the change list.
v3_result Component::Process(v3_process_data* data) noexcept {
  if (data == nullptr) return kInvalidArgument;
  // Hosts may call with no frames just to deliver parameter changes, so a zero or negative count
  // becomes 0 and the changes still go through.
  const uint32_t frames = data->nframes > 0 ? static_cast<uint32_t>(data->nframes) : 0;
  changes.Merge(data->input_params, frames);
  for (uint32_t i = 0; i < changes.size(); ++i) {
    shown[changes[i].position].store(changes[i].value, std::memory_order_relaxed);
  }
  // Negative means that this block brought no program change.
  if (changes.lastProgram() >= 0) shownProgram.store(changes.lastProgram());
  if (data->ctx != nullptr && (data->ctx->state & V3_PROCESS_CTX_TEMPO_VALID) != 0) {
    core.SetTempo(data->ctx->bpm);
    // Read back from the core rather than copied from the host, so TailSamples works with the
    // tempo the core holds.
    tempo.store(core.tempo(), std::memory_order_relaxed);
  }

  host::AudioBlock block;
  const bool wide = data->symbolic_sample_size == V3_SAMPLE_64;
  // With no input bus the block keeps its default input fields and the output is still processed.
  if (data->num_input_buses > 0 && data->inputs != nullptr && data->inputs[0].num_channels > 0) {
    const v3_audio_bus_buffers& in = data->inputs[0];
    if (wide) {
      block.input64 = in.channel_buffers_64;
    } else {
      block.input32 = in.channel_buffers_32;
    }
    if (in.channel_buffers_32 != nullptr)
      block.inputChannels = static_cast<uint32_t>(in.num_channels);
  }
  if (data->num_output_buses > 0 && data->outputs != nullptr && data->outputs[0].num_channels > 0) {
    v3_audio_bus_buffers& out = data->outputs[0];
    if (wide) {
      block.output64 = out.channel_buffers_64;
    } else {
      block.output32 = out.channel_buffers_32;
    }
    if (out.channel_buffers_32 != nullptr) {
      block.outputChannels = static_cast<uint32_t>(out.num_channels);
    }
    // A set bit would tell the host that the channel is silent; clearing them all makes it read
    // the buffers.
    out.channel_silence_bitset = 0;
  }
  core.Process(block, frames, changes.List());
  // Changes beyond the list's room have no place in the block just processed, so they are set on
  // the core after it instead of being lost.
  for (uint32_t i = 0; i < changes.overflowCount(); ++i) {
    core.SetValue(changes.overflow(i).position, changes.overflow(i).value);
    shown[changes.overflow(i).position].store(changes.overflow(i).value);
  }
  if (changes.overflowProgram() >= 0) {
    const host::ValueSet& values =
        Programs()[static_cast<size_t>(changes.overflowProgram())].values;
    // Stops before the seed, so a program leaves the seed and the tempo values that follow it
    // untouched.
    for (size_t i = 0; i < host::kSeedPosition; ++i) {
      core.SetValue(i, values[i]);
      shown[i].store(values[i], std::memory_order_relaxed);
    }
  }
  // An inactive core is reported to the host even though the call itself went through.
  return core.active() ? kResultOk : kNotInitialized;
}

// Computes the tail from the current values on each call, so it follows edits, sync and tempo.
uint32_t Component::TailSamples() const noexcept {
  const auto value = [this](uint32_t id) {
    return core.Value(static_cast<size_t>(host::PositionOfId(id)));
  };
  double delayHigh = value(51), durationLow = value(90), durationHigh = value(91);
  if (value(host::kSyncId) != 0.0) {
    // Synced, as the core turns the note values into milliseconds at the host's tempo.
    const double bpm = tempo.load(std::memory_order_relaxed);
    // A note value is stored as a number that serves as an index, hence the cast. The id after a
    // range's low note is its high note.
    const auto note = [&](uint32_t id) {
      return host::NoteMilliseconds(static_cast<size_t>(value(id)), bpm);
    };
    delayHigh = note(host::kDelayNoteId + 1);
    durationLow = note(host::kDurationNoteId);
    durationHigh = note(host::kDurationNoteId + 1);
  }
  const double seconds = host::TailSeconds(delayHigh, durationLow, durationHigh, value(120));
  // Rounds up so that the last partial sample counts: 1.00001 s at 44100 Hz is 44100.441, which
  // gives 44101.
  return static_cast<uint32_t>(std::ceil(seconds * sampleRate));
}

// --- Timers ------------------------------------------------------------------------------------

bool Component::ScheduleMainThread(void* context) noexcept {
  // The core's request for main-thread work; context is the this given in the constructor. The
  // result says whether the request is or will be served: true when offline, since it has been
  // done on return, otherwise true only while the timer runs.
  auto* self = static_cast<Component*>(context);
  if (self->offline.load(std::memory_order_relaxed)) {
    // Processing offline, the audio thread is under no deadline: the request is served now.
    self->core.ServiceMainThread();
    return true;
  }
  return self->timerRunning.load(std::memory_order_acquire);
}

// Processing offline, process serves the requests itself (ScheduleMainThread).
void Component::OnTimer() noexcept {
  // Skipped offline, where serving from here too could run the same work on two threads at once.
  if (!offline.load(std::memory_order_relaxed)) core.ServiceMainThread();
}

// --- Interface tables --------------------------------------------------------------------------

const v3_component_cpp Component::kComponentTable = {
    Unknown<v3_component_cpp>(),
    {[](void* self, v3_funknown** context) -> v3_result {
       // Entries are positional, so their order has to match the interface's. self is the address
       // of the face the host called through, and the type given to Of must be that face's own
       // table type.
       return Of<v3_component_cpp>(self)->Initialize(context);
     },
     [](void* self) -> v3_result { return Of<v3_component_cpp>(self)->Terminate(); }},
    {
        // The controller is this object: there is no class of its own to create.
        [](void*, v3_tuid) -> v3_result { return kResultFalse; },
        [](void*, int32_t) -> v3_result { return kNotImplemented; },
        [](void* self, int32_t media, int32_t direction) -> int32_t {
          return Of<v3_component_cpp>(self)->BusCount(media, direction);
        },
        [](void* self, int32_t media, int32_t direction, int32_t index,
           v3_bus_info* info) -> v3_result {
          return Of<v3_component_cpp>(self)->BusInfo(media, direction, index, info);
        },
        [](void*, v3_routing_info*, v3_routing_info*) -> v3_result { return kResultFalse; },
        [](void* self, int32_t media, int32_t direction, int32_t index,
           v3_bool state) -> v3_result {
          return Of<v3_component_cpp>(self)->ActivateBus(media, direction, index, state);
        },
        [](void* self, v3_bool state) -> v3_result {
          // v3_bool is an integer type; any nonzero value counts as true.
          return Of<v3_component_cpp>(self)->SetActive(state != 0);
        },
        [](void* self, v3_bstream** stream) -> v3_result {
          return Of<v3_component_cpp>(self)->SetState(stream);
        },
        [](void* self, v3_bstream** stream) -> v3_result {
          return Of<v3_component_cpp>(self)->GetState(stream);
        },
    },
};

// The entries without a method of their own answer with constants, as their results do not depend
// on the object's state.
const v3_audio_processor_cpp Component::kProcessorTable = {
    Unknown<v3_audio_processor_cpp>(),
    {
        [](void* self, v3_speaker_arrangement* inputs, int32_t inputCount,
           v3_speaker_arrangement* outputs, int32_t outputCount) -> v3_result {
          return Of<v3_audio_processor_cpp>(self)->SetBusArrangements(inputs, inputCount, outputs,
                                                                      outputCount);
        },
        [](void* self, int32_t direction, int32_t index,
           v3_speaker_arrangement* arrangement) -> v3_result {
          return Of<v3_audio_processor_cpp>(self)->BusArrangement(direction, index, arrangement);
        },
        [](void*, int32_t size) -> v3_result {
          // The same two sizes that SetupProcessing accepts.
          return size == V3_SAMPLE_32 || size == V3_SAMPLE_64 ? kResultOk : kResultFalse;
        },
        [](void*) -> uint32_t { return 0; },  // no latency
        [](void* self, v3_process_setup* setup) -> v3_result {
          return Of<v3_audio_processor_cpp>(self)->SetupProcessing(setup);
        },
        [](void*, v3_bool) -> v3_result { return kResultOk; },
        [](void* self, v3_process_data* data) -> v3_result {
          return Of<v3_audio_processor_cpp>(self)->Process(data);
        },
        [](void* self) -> uint32_t { return Of<v3_audio_processor_cpp>(self)->TailSamples(); },
    },
};

// Asks the host for the tempo alone, the one context field Process reads, and there only when the
// host flags it as valid.
const v3_process_context_requirements_cpp Component::kContextTable = {
    Unknown<v3_process_context_requirements_cpp>(),
    {[](void*) -> uint32_t { return V3_PROCESS_CTX_NEED_TEMPO; }},
};

// The face passed to timer.Start; each tick arrives here and goes to OnTimer.
const v3_timer_handler_cpp Component::kTimerTable = {
    Unknown<v3_timer_handler_cpp>(),
    {[](void* self) { Of<v3_timer_handler_cpp>(self)->OnTimer(); }},
};

}  // namespace sparvelune::vst3
