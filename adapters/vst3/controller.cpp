// The component's edit controller and unit faces: the parameters of host/plugin_values.h with
// their normalised mappings and texts, then the program-change parameter of the built-in
// presets; the controller's mirror of their values; and the root unit with its program list.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "adapters/vst3/component.h"
#include "adapters/vst3/programs.h"
#include "adapters/vst3/stream.h"
#include "adapters/vst3/text16.h"
#include "host/plugin_state.h"

namespace sparvelune::vst3 {
namespace {

// Null means the id is in no table row, so callers must test the result before using it. Otherwise
// the pointer leads into host::kValues and nothing is owned or freed.
const host::ValueInfo* Find(v3_param_id id) {
  const int32_t position = host::PositionOfId(id);
  return position < 0 ? nullptr : &host::kValues[static_cast<size_t>(position)];
}

int32_t Flags(const host::ValueInfo& value) {
  // The bits are combined independently: an automatable switch that is also the bypass carries all
  // three.
  int32_t flags = value.automatable ? V3_PARAM_CAN_AUTOMATE : 0;
  // Switches and note values are lists: hosts show their texts rather than a knob.
  if (value.scale == host::Scale::Switch || value.scale == host::Scale::List) {
    flags |= V3_PARAM_IS_LIST;
  }
  if (value.isBypass) flags |= V3_PARAM_IS_BYPASS;
  return flags;
}

}  // namespace

// Fills only the controller's mirror; the core is not touched here. Decoding goes into a local
// set, so a refused or throwing read returns before ShowValues and the mirror keeps what it
// showed.
v3_result Component::SetComponentState(v3_bstream** stream) noexcept {
  // Starting from the defaults means that a value the decoder leaves alone shows its default, not
  // whatever the mirror held before.
  host::ValueSet values = host::DefaultValueSet();
  try {
    const host::StateReader read = [stream](void* buffer, uint64_t size) {
      return ReadSome(stream, buffer, size);
    };
    if (!host::DecodeState(read, values)) return kResultFalse;
  } catch (...) {
    return kOutOfMemory;
  }
  // The mirror must be filled before the restart call below: the host may answer that call by
  // reading the values back through Normalised at once.
  ShowValues(values);
  if (componentHandler != nullptr) {
    reinterpret_cast<v3_component_handler_cpp*>(*componentHandler)
        ->handler.restart_component(componentHandler, V3_RESTART_PARAM_VALUES_CHANGED);
  }
  return kResultOk;
}

v3_result Component::ProgramInfo(v3_param_info* info) const noexcept {
  *info = v3_param_info{};
  info->param_id = kProgramId;
  CopyTo16("Program", info->title, std::size(info->title));
  CopyTo16("Program", info->short_title, std::size(info->short_title));
  // Steps are the gaps between programs, so 8 programs give 7 steps. ParameterInfo comes here only
  // when the list is not empty, which keeps the count from becoming -1.
  info->step_count = static_cast<int32_t>(Programs().size()) - 1;
  info->default_normalised_value = 0.0;
  info->unit_id = 0;
  info->flags = V3_PARAM_PROGRAM_CHANGE | V3_PARAM_IS_LIST;
  return kResultOk;
}

// The program's values show in the controller at once; the host passes the change to process
// too, which applies them to the sound.
v3_result Component::SelectProgram(double normalised) noexcept {
  const size_t program = ProgramOf(normalised);
  // This also covers an empty list: with a size of 0 every index is refused, and nothing in the
  // mirror has changed yet.
  if (program >= Programs().size()) return kInvalidArgument;
  shownProgram.store(static_cast<int32_t>(program));
  // The program is laid over the values shown now, so whatever ApplyProgram does not set stays as
  // it was.
  host::ValueSet values = ShownValues();
  ApplyProgram(Programs()[program], values);
  ShowValues(values);
  return kResultOk;
}

// Indexes follow the order of host::kValues, with the program-change parameter one past the end.
// With a table of 40 values, 0 to 39 are values, 40 is the program if there are presets, and 41 is
// refused.
v3_result Component::ParameterInfo(int32_t index, v3_param_info* info) const noexcept {
  // A negative index becomes a huge size_t here and cannot equal the table's size, so it falls
  // through to the range check below.
  if (info != nullptr && static_cast<size_t>(index) == host::kValues.size() &&
      !Programs().empty()) {
    return ProgramInfo(info);
  }
  if (info == nullptr || index < 0 || static_cast<size_t>(index) >= host::kValues.size()) {
    return kInvalidArgument;
  }
  const host::ValueInfo& value = host::kValues[static_cast<size_t>(index)];
  *info = v3_param_info{};
  info->param_id = value.id;
  // Building the name can allocate. An exception leaving this noexcept function would end the
  // host's process, so it is turned into a result code.
  try {
    const std::string name = host::DisplayName(value);
    CopyTo16(name, info->title, std::size(info->title));
    CopyTo16(name, info->short_title, std::size(info->short_title));
  } catch (...) {
    return kOutOfMemory;
  }
  CopyTo16(value.unit, info->units, std::size(info->units));
  // A count too large for the interface's steps (the seed) is offered as continuous: its
  // mapping still lands on whole numbers.
  const uint32_t steps = host::StepCount(value);
  // 2147483647 steps still fit; one more than that gives 0, which the interface reads as
  // continuous.
  info->step_count = steps <= INT32_MAX ? static_cast<int32_t>(steps) : 0;
  // The table holds the default as a plain value, while the host expects it in the normalised
  // range.
  info->default_normalised_value = host::ToNormalised(value, value.defaultValue);
  info->unit_id = 0;  // the root unit
  info->flags = Flags(value);
  return kResultOk;
}

// The text pointer carries no length: the caller must provide room for 128 UTF-16 units, the size
// of the format's String128, and both copies are limited to that.
v3_result Component::StringForValue(v3_param_id id, double normalised,
                                    int16_t* text) const noexcept {
  if (id == kProgramId && text != nullptr && !Programs().empty()) {
    CopyTo16(Programs()[ProgramOf(normalised)].name, text, 128);
    return kResultOk;
  }
  const host::ValueInfo* value = Find(id);
  if (value == nullptr || text == nullptr) return kInvalidArgument;
  try {
    // The text is made from the plain value after mapping, so for a stepped value the host reads
    // the step it lands on, not the raw position.
    CopyTo16(host::ValueToText(*value, host::FromNormalised(*value, normalised)), text, 128);
  } catch (...) {
    return kOutOfMemory;
  }
  return kResultOk;
}

v3_result Component::ValueForString(v3_param_id id, const int16_t* text,
                                    double* normalised) const noexcept {
  if (id == kProgramId && text != nullptr && normalised != nullptr) {
    try {
      const std::string name = From16(text, 128);
      for (size_t i = 0; i < Programs().size(); ++i) {
        // The whole name must match exactly, including case. If two programs shared a name, the
        // first would win.
        if (Programs()[i].name == name) {
          *normalised = NormalisedOfProgram(i);
          return kResultOk;
        }
      }
    } catch (...) {
      return kOutOfMemory;
    }
    // No match, or no programs at all: the output is left unwritten.
    return kResultFalse;
  }
  const host::ValueInfo* value = Find(id);
  if (value == nullptr || text == nullptr || normalised == nullptr) return kInvalidArgument;
  double plain = 0.0;
  try {
    // The temporary string lives until the end of this full expression, so the pointer from
    // c_str() stays valid during the call. Do not store it in a variable of its own.
    if (!host::TextToValue(*value, From16(text, 128).c_str(), &plain)) return kResultFalse;
  } catch (...) {
    return kOutOfMemory;
  }
  *normalised = host::ToNormalised(*value, plain);
  return kResultOk;
}

double Component::NormalisedToPlain(v3_param_id id, double normalised) const noexcept {
  // The plain value of the program parameter is its index in the list.
  if (id == kProgramId) return double(ProgramOf(normalised));
  const host::ValueInfo* value = Find(id);
  // The interface has no error result here, so an unknown id gives the input back unchanged.
  return value == nullptr ? normalised : host::FromNormalised(*value, normalised);
}

double Component::PlainToNormalised(v3_param_id id, double plain) const noexcept {
  if (id == kProgramId) {
    // Zero, negative numbers and NaN all fail the comparison and give program 0. The cap keeps the
    // conversion to size_t defined for huge or infinite input; fractions are cut, so 2.7 gives
    // program 2.
    return NormalisedOfProgram(plain > 0.0 ? static_cast<size_t>(std::min(plain, 1.0e6)) : 0);
  }
  const host::ValueInfo* value = Find(id);
  return value == nullptr ? plain : host::ToNormalised(*value, plain);
}

// The mirror stores plain values and converts on each read. After SetNormalised, a stepped value
// can therefore read back as its step's position and not as the exact number that was set.
double Component::Normalised(v3_param_id id) const noexcept {
  if (id == kProgramId) return NormalisedOfProgram(static_cast<size_t>(shownProgram.load()));
  const int32_t position = host::PositionOfId(id);
  if (position < 0) return 0.0;
  const auto i = static_cast<size_t>(position);
  // Relaxed order is enough because each value stands alone: no other data is published through
  // it.
  return host::ToNormalised(host::kValues[i], shown[i].load(std::memory_order_relaxed));
}

// Changes the mirror only and does not call the component handler, so a value set by the host is
// not echoed to it as a user edit. An open editor picks the change up at its next tick, through
// ShownValue.
v3_result Component::SetNormalised(v3_param_id id, double normalised) noexcept {
  if (id == kProgramId) return SelectProgram(normalised);
  const int32_t position = host::PositionOfId(id);
  if (position < 0) return kInvalidArgument;
  const auto i = static_cast<size_t>(position);
  shown[i].store(host::FromNormalised(host::kValues[i], normalised), std::memory_order_relaxed);
  return kResultOk;
}

v3_result Component::SetComponentHandler(v3_component_handler** handler) noexcept {
  // The same handler again keeps the one reference already held; this test also covers null on
  // null.
  if (handler == componentHandler) return kResultOk;
  // The new handler is retained before the old one is released, so that the release cannot take
  // the new one with it. Null is accepted and only drops the old handler.
  if (handler != nullptr) reinterpret_cast<v3_funknown*>(*handler)->ref(handler);
  if (componentHandler != nullptr) {
    reinterpret_cast<v3_funknown*>(*componentHandler)->unref(componentHandler);
  }
  componentHandler = handler;
  return kResultOk;
}

v3_plugin_view** Component::CreateView(const char* name) noexcept {
#if defined(SPARVELUNE_VST3_EDITOR)
  if (name == nullptr || std::strcmp(name, "editor") != 0) return nullptr;
  // The view takes its own reference on this component, so it may outlive the host's last one.
  return CreateEditorView(*this);
#else
  (void)name;
  return nullptr;
#endif
}

// Created at the first call and then kept, so each later editor gets the same feed, possibly with
// old entries in it. There is no lock: call it from the main thread only. The allocation may
// throw, which is why this is not noexcept.
GrainFeed& Component::Feed() {
  if (!editorFeed) editorFeed = std::make_unique<GrainFeed>();
  return *editorFeed;
}

// The edits of the editor, as the format's gestures on the host's component handler.
void Component::BeginEdit(v3_param_id id) noexcept {
  // Without a handler the gesture is dropped. The editor brackets its changes as begin, perform,
  // end, and each handler call passes the handler itself as the object.
  if (componentHandler != nullptr) {
    reinterpret_cast<v3_component_handler_cpp*>(*componentHandler)
        ->handler.begin_edit(componentHandler, id);
  }
}

// Tells the host only; the mirror is written beforehand by the view, through ShowValue.
void Component::PerformEdit(v3_param_id id, double normalised) noexcept {
  if (componentHandler != nullptr) {
    reinterpret_cast<v3_component_handler_cpp*>(*componentHandler)
        ->handler.perform_edit(componentHandler, id, normalised);
  }
}

void Component::EndEdit(v3_param_id id) noexcept {
  if (componentHandler != nullptr) {
    reinterpret_cast<v3_component_handler_cpp*>(*componentHandler)
        ->handler.end_edit(componentHandler, id);
  }
}

// The entries are matched to the interface by position, so their order must not change. Each
// lambda captures nothing, as a plain function pointer requires, and finds its component through
// the face it is called on.
const v3_edit_controller_cpp Component::kControllerTable = {
    Unknown<v3_edit_controller_cpp>(),
    {[](void* self, v3_funknown** context) -> v3_result {
       return Of<v3_edit_controller_cpp>(self)->Initialize(context);
     },
     [](void* self) -> v3_result { return Of<v3_edit_controller_cpp>(self)->Terminate(); }},
    {
        [](void* self, v3_bstream** stream) -> v3_result {
          return Of<v3_edit_controller_cpp>(self)->SetComponentState(stream);
        },
        // Everything lives in the component's state: the controller has none of its own.
        [](void*, v3_bstream**) -> v3_result { return kResultOk; },
        [](void*, v3_bstream**) -> v3_result { return kResultOk; },
        [](void*) -> int32_t {
          // This count must agree with ParameterInfo, which serves the extra index under the same
          // condition.
          return static_cast<int32_t>(host::kValues.size() + (Programs().empty() ? 0 : 1));
        },
        [](void* self, int32_t index, v3_param_info* info) -> v3_result {
          return Of<v3_edit_controller_cpp>(self)->ParameterInfo(index, info);
        },
        [](void* self, v3_param_id id, double normalised, v3_str_128 text) -> v3_result {
          return Of<v3_edit_controller_cpp>(self)->StringForValue(id, normalised, text);
        },
        [](void* self, v3_param_id id, int16_t* text, double* normalised) -> v3_result {
          return Of<v3_edit_controller_cpp>(self)->ValueForString(id, text, normalised);
        },
        [](void* self, v3_param_id id, double normalised) -> double {
          return Of<v3_edit_controller_cpp>(self)->NormalisedToPlain(id, normalised);
        },
        [](void* self, v3_param_id id, double plain) -> double {
          return Of<v3_edit_controller_cpp>(self)->PlainToNormalised(id, plain);
        },
        [](void* self, v3_param_id id) -> double {
          return Of<v3_edit_controller_cpp>(self)->Normalised(id);
        },
        [](void* self, v3_param_id id, double normalised) -> v3_result {
          return Of<v3_edit_controller_cpp>(self)->SetNormalised(id, normalised);
        },
        [](void* self, v3_component_handler** handler) -> v3_result {
          return Of<v3_edit_controller_cpp>(self)->SetComponentHandler(handler);
        },
        [](void* self, const char* name) -> v3_plugin_view** {
          return Of<v3_edit_controller_cpp>(self)->CreateView(name);
        },
    },
};

// One unit, the root, with the built-in presets as its program list.
const v3_unit_information_cpp Component::kUnitTable = {
    Unknown<v3_unit_information_cpp>(),
    {
        [](void*) -> int32_t { return 1; },
        [](void*, int32_t index, v3_unit_info* info) -> v3_result {
          if (index != 0 || info == nullptr) return kInvalidArgument;
          *info = v3_unit_info{};
          info->id = 0;
          // The root has no parent, which the format writes as -1.
          info->parent_unit_id = -1;
          CopyTo16("Root", info->name, std::size(info->name));
          // -1 stands for no program list, in step with the list count of 0 given below when there
          // are no presets.
          info->program_list_id = Programs().empty() ? -1 : kProgramListId;
          return kResultOk;
        },
        [](void*) -> int32_t { return Programs().empty() ? 0 : 1; },
        [](void*, int32_t index, v3_program_list_info* info) -> v3_result {
          if (index != 0 || info == nullptr || Programs().empty()) return kInvalidArgument;
          *info = v3_program_list_info{};
          info->id = kProgramListId;
          CopyTo16("Factory Presets", info->name, std::size(info->name));
          info->programCount = static_cast<int32_t>(Programs().size());
          return kResultOk;
        },
        [](void*, int32_t list, int32_t program, v3_str_128 name) -> v3_result {
          // The sign is tested before the cast, and the list id must be the one that the root unit
          // announces.
          if (list != kProgramListId || program < 0 ||
              static_cast<size_t>(program) >= Programs().size() || name == nullptr) {
            return kInvalidArgument;
          }
          CopyTo16(Programs()[static_cast<size_t>(program)].name, name, 128);
          return kResultOk;
        },
        [](void*, int32_t, int32_t, const char*, v3_str_128) -> v3_result {
          return kNotImplemented;
        },
        [](void*, int32_t, int32_t) -> v3_result { return kResultFalse; },
        [](void*, int32_t, int32_t, int16_t, v3_str_128) -> v3_result { return kResultFalse; },
        [](void*) -> int32_t { return 0; },
        [](void*, int32_t id) -> v3_result { return id == 0 ? kResultOk : kInvalidArgument; },
        [](void*, int32_t, int32_t, int32_t, int32_t, int32_t* unit) -> v3_result {
          // Whatever bus or channel is asked about, the answer is the root unit.
          if (unit == nullptr) return kInvalidArgument;
          *unit = 0;
          return kResultOk;
        },
        [](void*, int32_t, int32_t, v3_bstream**) -> v3_result { return kNotImplemented; },
    },
};

}  // namespace sparvelune::vst3
