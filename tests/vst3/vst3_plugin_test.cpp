// Sparvelune.vst3 in our own VST3 host, loaded by path: the module's entry points, the factory
// and its two classes, buses and arrangements, parameters and their mappings, parameter
// changes applied at their offsets, the state on the component and the controller, the main
// thread's part in values that reallocate, calls out of order, failing allocations, and no heap
// allocation or host call inside process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/note_values.h"
#include "host/plugin_state.h"
#include "host/plugin_values.h"
#include "support/counting_allocator.h"
#include "support/plugin_signals.h"
#include "support/stable_parameter_ids.h"
#include "vst3_host.h"

namespace sparvelune::testing {
namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kMaxBlock = 512;

// The class ids never change: hosts keep them in their sessions.
constexpr v3_tuid kMonoId = V3_ID(0xA533033F, 0x65F642E9, 0xB687114D, 0xC727F66F);
constexpr v3_tuid kStereoId = V3_ID(0x14FC8E01, 0x894F485F, 0x8AFA668B, 0x1A83E2BD);

// The program list's stable id (the others: support/stable_parameter_ids.h).
constexpr v3_param_id kProgram = 3000;

Vst3Library& Library() {
  static Vst3Library library(SPARVELUNE_VST3_FILE);
  return library;
}

std::string Text16(const int16_t* text, size_t capacity) {
  std::string out;
  for (size_t i = 0; i < capacity && text[i] != 0; ++i) out.push_back(static_cast<char>(text[i]));
  return out;
}

std::vector<std::vector<float>> TestInput(uint32_t channels, size_t length) {
  std::vector<std::vector<float>> input;
  for (uint32_t c = 0; c < channels; ++c) input.push_back(TestSignal(length, 0.7 * c));
  return input;
}

// Short delays and many grains, so that a fraction of a second is full of grains; brought as
// a state before activation, as hosts bring a session's values.
std::vector<uint8_t> BusyState(double seed, double mix = 0.5) {
  host::ValueSet values = host::DefaultValueSet();
  const auto set = [&values](v3_param_id id, double value) {
    values[static_cast<size_t>(host::PositionOfId(id))] = value;
  };
  for (const IdValue& busy : kBusyValues) set(busy.id, busy.value);
  set(kMix, mix);
  set(kPitchLow, -7.0);
  set(kPitchHigh, 5.0);
  set(kSeed, seed);
  return host::EncodeState(values);
}

// An active instance of a class with the busy values.
std::unique_ptr<Vst3Instance> BusyInstance(Vst3TestHost& host, const v3_tuid id, double seed = 4242,
                                           double mix = 0.5) {
  auto instance = std::make_unique<Vst3Instance>(Library(), host, id);
  EXPECT_EQ(instance->Load(BusyState(seed, mix)), kResultOk);
  EXPECT_EQ(instance->Setup(kRate, kMaxBlock), kResultOk);
  EXPECT_EQ(instance->Activate(true), kResultOk);
  return instance;
}

// --- The module and its factory ----------------------------------------------------------------

TEST(Vst3Module, ExportsItsEntryPointsAndOffersBothClassesInEveryFactoryVersion) {
  Vst3Library& library = Library();
  EXPECT_TRUE(library.Exports("GetPluginFactory"));
#if defined(_WIN32)
  EXPECT_TRUE(library.Exports("InitDll"));
  EXPECT_TRUE(library.Exports("ExitDll"));
#else
  EXPECT_TRUE(library.Exports("ModuleEntry"));
  EXPECT_TRUE(library.Exports("ModuleExit"));
#endif
  v3_plugin_factory_cpp* factory = library.table();
  void* face = nullptr;
  for (const auto* iid :
       {&v3_plugin_factory_iid, &v3_plugin_factory_2_iid, &v3_plugin_factory_3_iid}) {
    ASSERT_EQ(factory->query_interface(library.factory(), *iid, &face), kResultOk);
    EXPECT_EQ(face, library.factory());
  }
  EXPECT_EQ(factory->query_interface(library.factory(), v3_component_iid, &face), kNoInterface);
  v3_factory_info info{};
  ASSERT_EQ(factory->v1.get_factory_info(library.factory(), &info), kResultOk);
  EXPECT_STREQ(info.vendor, "Sparvelune");
  ASSERT_EQ(factory->v1.num_classes(library.factory()), 2);

  const std::vector<std::string> names = {"Sparvelune", "Sparvelune Stereo"};
  const v3_tuid* ids[] = {&kMonoId, &kStereoId};
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[size_t(i)]);
    v3_class_info one{};
    ASSERT_EQ(factory->v1.get_class_info(library.factory(), i, &one), kResultOk);
    EXPECT_TRUE(v3_tuid_match(one.class_id, *ids[i]));
    EXPECT_STREQ(one.category, "Audio Module Class");
    EXPECT_EQ(one.name, names[size_t(i)]);
    v3_class_info_2 two{};
    ASSERT_EQ(factory->v2.get_class_info_2(library.factory(), i, &two), kResultOk);
    EXPECT_TRUE(v3_tuid_match(two.class_id, *ids[i]));
    EXPECT_STREQ(two.sub_categories, "Fx|Delay|Pitch Shift");
    EXPECT_STREQ(two.vendor, "Sparvelune");
    EXPECT_STREQ(two.version, SPARVELUNE_VERSION);  // the project's one version
    EXPECT_EQ(two.class_flags, 0u);                 // processor and controller are one object
    v3_class_info_3 three{};
    ASSERT_EQ(factory->v3.get_class_info_utf16(library.factory(), i, &three), kResultOk);
    EXPECT_EQ(Text16(three.name, 64), names[size_t(i)]);
    EXPECT_STREQ(three.sub_categories, two.sub_categories);
    EXPECT_EQ(Text16(three.version, 64), SPARVELUNE_VERSION);
  }
  v3_class_info none{};
  EXPECT_EQ(factory->v1.get_class_info(library.factory(), 2, &none), kInvalidArgument);
  EXPECT_EQ(factory->v1.get_class_info(library.factory(), -1, &none), kInvalidArgument);
  const v3_tuid unknown = V3_ID(1, 2, 3, 4);
  void* made = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->v1.create_instance(library.factory(), unknown, v3_component_iid, &made),
            kNoInterface);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(factory->v1.create_instance(library.factory(), kMonoId, v3_plugin_factory_iid, &made),
            kNoInterface);
  EXPECT_EQ(made, nullptr);
}

TEST(Vst3Module, OneObjectAnswersForEveryInterfaceWithOneReferenceCount) {
  Vst3TestHost host;
  void* made = nullptr;
  ASSERT_EQ(Library().table()->v1.create_instance(Library().factory(), kMonoId,
                                                  v3_audio_processor_iid, &made),
            kResultOk);
  auto* processor = static_cast<v3_funknown**>(made);
  void* controller = nullptr;
  void* component = nullptr;
  void* again = nullptr;
  ASSERT_EQ((*processor)->query_interface(processor, v3_edit_controller_iid, &controller),
            kResultOk);
  ASSERT_EQ((*processor)->query_interface(processor, v3_component_iid, &component), kResultOk);
  auto* controllerObject = static_cast<v3_funknown**>(controller);
  ASSERT_EQ((*controllerObject)->query_interface(controller, v3_audio_processor_iid, &again),
            kResultOk);
  EXPECT_EQ(again, made);
  for (const auto* iid :
       {&v3_unit_information_iid, &v3_process_context_requirements_iid, &v3_funknown_iid}) {
    void* face = nullptr;
    ASSERT_EQ((*processor)->query_interface(processor, *iid, &face), kResultOk);
    (*static_cast<v3_funknown**>(face))->unref(face);
  }
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ((*processor)->query_interface(processor, v3_bstream_iid, &none), kNoInterface);
  EXPECT_EQ(none, nullptr);
  // Four references: made, controller, component, again. The last release destroys it.
  EXPECT_EQ((*processor)->unref(processor), 3u);
  EXPECT_EQ((*controllerObject)->unref(controller), 2u);
  EXPECT_EQ((*controllerObject)->unref(again), 1u);
  EXPECT_EQ((*controllerObject)->unref(component), 0u);
}

// --- Buses -------------------------------------------------------------------------------------

TEST(Vst3Buses, OneAudioBusEachWayAndOnlyTheClassesOwnArrangement) {
  constexpr v3_speaker_arrangement kMono = V3_SPEAKER_M, kStereo = V3_SPEAKER_L | V3_SPEAKER_R;
  Vst3TestHost host;
  for (const auto& [id, inputs] : {std::pair{&kMonoId, 1}, std::pair{&kStereoId, 2}}) {
    SCOPED_TRACE(inputs);
    Vst3Instance instance(Library(), host, *id);
    v3_component_cpp* component = instance.componentTable();
    EXPECT_EQ(component->comp.get_bus_count(instance.component(), V3_AUDIO, V3_INPUT), 1);
    EXPECT_EQ(component->comp.get_bus_count(instance.component(), V3_AUDIO, V3_OUTPUT), 1);
    EXPECT_EQ(component->comp.get_bus_count(instance.component(), V3_EVENT, V3_INPUT), 0);
    v3_bus_info in{}, out{};
    ASSERT_EQ(component->comp.get_bus_info(instance.component(), V3_AUDIO, V3_INPUT, 0, &in),
              kResultOk);
    ASSERT_EQ(component->comp.get_bus_info(instance.component(), V3_AUDIO, V3_OUTPUT, 0, &out),
              kResultOk);
    EXPECT_EQ(in.channel_count, inputs);
    EXPECT_EQ(out.channel_count, 2);
    EXPECT_EQ(in.bus_type, V3_MAIN);
    EXPECT_NE(out.flags & V3_DEFAULT_ACTIVE, 0u);
    EXPECT_EQ(component->comp.get_bus_info(instance.component(), V3_AUDIO, V3_OUTPUT, 1, &out),
              kInvalidArgument);
    EXPECT_EQ(component->comp.get_bus_info(instance.component(), V3_EVENT, V3_INPUT, 0, &in),
              kInvalidArgument);

    v3_audio_processor_cpp* processor = instance.processorTable();
    const v3_speaker_arrangement own = inputs == 2 ? kStereo : kMono;
    const v3_speaker_arrangement other = inputs == 2 ? kMono : kStereo;
    struct Case {
      v3_speaker_arrangement in, out;
      int32_t inCount, outCount;
      v3_result expected;
    };
    const Case cases[] = {
        {own, kStereo, 1, 1, kResultOk},
        {other, kStereo, 1, 1, kResultFalse},
        {own, kMono, 1, 1, kResultFalse},
        {own, kStereo, 2, 1, kResultFalse},
        {own, kStereo, 1, 0, kResultFalse},
        {own, V3_SPEAKER_L | V3_SPEAKER_R | V3_SPEAKER_C, 1, 1, kResultFalse},
    };
    for (const Case& c : cases) {
      v3_speaker_arrangement ins[2] = {c.in, c.in}, outs[2] = {c.out, c.out};
      EXPECT_EQ(processor->proc.set_bus_arrangements(instance.processor(), ins, c.inCount, outs,
                                                     c.outCount),
                c.expected);
      v3_speaker_arrangement now = 0;
      ASSERT_EQ(processor->proc.get_bus_arrangement(instance.processor(), V3_INPUT, 0, &now),
                kResultOk);
      EXPECT_EQ(now, own);  // a refused arrangement changes nothing
      ASSERT_EQ(processor->proc.get_bus_arrangement(instance.processor(), V3_OUTPUT, 0, &now),
                kResultOk);
      EXPECT_EQ(now, kStereo);
    }
    EXPECT_EQ(processor->proc.get_latency_samples(instance.processor()), 0u);
    EXPECT_EQ(processor->proc.can_process_sample_size(instance.processor(), V3_SAMPLE_32),
              kResultOk);
    EXPECT_EQ(processor->proc.can_process_sample_size(instance.processor(), V3_SAMPLE_64),
              kResultOk);
    // While active, arrangements are not negotiated.
    ASSERT_EQ(instance.Setup(kRate, kMaxBlock), kResultOk);
    ASSERT_EQ(instance.Activate(true), kResultOk);
    v3_speaker_arrangement ins[1] = {own}, outs[1] = {kStereo};
    EXPECT_EQ(processor->proc.set_bus_arrangements(instance.processor(), ins, 1, outs, 1),
              kResultFalse);
  }
}

// --- Parameters --------------------------------------------------------------------------------

TEST(Vst3Parameters, TheValuesOfEveryFormatWithTheirIdsFlagsAndMappings) {
  Vst3TestHost host;
  Vst3Instance instance(Library(), host, kMonoId);
  v3_edit_controller_cpp* controller = instance.controllerTable();
  const int32_t count = controller->ctrl.get_parameter_count(instance.controller());
  // The effect's 22 values and the seed, then the tempo values, then the program.
  const std::vector<v3_param_id> ids = {10,  20,  30,   31,   40,   41,   50,   51,   60,      61,
                                        70,  71,  80,   81,   90,   91,   100,  110,  120,     130,
                                        140, 150, 1000, 2000, 2010, 2011, 2020, 2021, kProgram};
  ASSERT_EQ(ids.size(), size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    v3_param_info info{};
    ASSERT_EQ(controller->ctrl.get_parameter_info(instance.controller(), i, &info), kResultOk);
    EXPECT_EQ(info.param_id, ids[size_t(i)]);
    const std::string title = Text16(info.title, 128);
    SCOPED_TRACE(title);
    EXPECT_FALSE(title.empty());
    EXPECT_EQ((info.flags & V3_PARAM_IS_BYPASS) != 0, info.param_id == kBypass);
    EXPECT_EQ((info.flags & V3_PARAM_CAN_AUTOMATE) == 0,
              info.param_id == kSeed || info.param_id == kProgram);
    EXPECT_EQ((info.flags & V3_PARAM_PROGRAM_CHANGE) != 0, info.param_id == kProgram);
    const bool isSwitch = info.param_id == kBypass || info.param_id == kMute ||
                          info.param_id == kFreeze || info.param_id == kSync;
    if (isSwitch) {
      EXPECT_NE(info.flags & V3_PARAM_IS_LIST, 0);
      EXPECT_EQ(info.step_count, 1);
    }
    // The default shows in the controller, and every value maps there and back.
    EXPECT_DOUBLE_EQ(instance.Normalised(info.param_id), info.default_normalised_value);
    for (const double normalised : {0.0, 0.25, 0.5, 1.0}) {
      const double plain = controller->ctrl.normalised_parameter_to_plain(
          instance.controller(), info.param_id, normalised);
      const double back = instance.ToNormalised(info.param_id, plain);
      if (info.step_count == 0 && info.param_id != kSeed) {  // the seed lands on whole numbers
        EXPECT_NEAR(back, normalised, 1e-12);
      }
      EXPECT_DOUBLE_EQ(controller->ctrl.normalised_parameter_to_plain(instance.controller(),
                                                                      info.param_id, back),
                       plain);
    }
  }
  v3_param_info none{};
  EXPECT_EQ(controller->ctrl.get_parameter_info(instance.controller(), count, &none),
            kInvalidArgument);
  EXPECT_EQ(controller->ctrl.set_parameter_normalised(instance.controller(), 12345, 0.5),
            kInvalidArgument);
  // The delay's scale is logarithmic from 1 ms, as the LV2 description has it: 100 ms sits at
  // the middle of 1 .. 10000 ms.
  EXPECT_NEAR(instance.ToNormalised(kDelayHigh, 100.0), 0.5, 1e-12);
}

TEST(Vst3Parameters, TextsBothWays) {
  Vst3TestHost host;
  Vst3Instance instance(Library(), host, kMonoId);
  v3_edit_controller_cpp* controller = instance.controllerTable();
  struct Case {
    v3_param_id id;
    double plain;
    const char* text;
  };
  const Case cases[] = {{30, -12.0, "-12.0 dB"},
                        {51, 2000.0, "2000.0 ms"},
                        {kBypass, 1.0, "on"},
                        {kSeed, 0.0, "random"},
                        {kMaxGrains, 10.0, "10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int16_t text[128] = {};
    ASSERT_EQ(controller->ctrl.get_parameter_string_for_value(
                  instance.controller(), c.id, instance.ToNormalised(c.id, c.plain), text),
              kResultOk);
    EXPECT_EQ(Text16(text, 128), c.text);
    double normalised = -1.0;
    ASSERT_EQ(controller->ctrl.get_parameter_value_for_string(instance.controller(), c.id, text,
                                                              &normalised),
              kResultOk);
    EXPECT_DOUBLE_EQ(normalised, instance.ToNormalised(c.id, c.plain));
  }
  int16_t nonsense[128] = {'x', 'y', 0};
  double normalised = -1.0;
  EXPECT_EQ(controller->ctrl.get_parameter_value_for_string(instance.controller(), 30, nonsense,
                                                            &normalised),
            kResultFalse);
  EXPECT_EQ(normalised, -1.0);
}

TEST(Vst3Programs, TheBuiltInPresetsAreTheRootUnitsProgramList) {
  Vst3TestHost host;
  auto instance = BusyInstance(host, kMonoId);
  void* face = nullptr;
  ASSERT_EQ(instance->componentTable()->query_interface(instance->component(),
                                                        v3_unit_information_iid, &face),
            kResultOk);
  auto* units = static_cast<v3_unit_information**>(face);
  auto* table = *reinterpret_cast<v3_unit_information_cpp**>(units);
  ASSERT_EQ(table->unit.get_unit_count(units), 1);
  v3_unit_info root{};
  ASSERT_EQ(table->unit.get_unit_info(units, 0, &root), kResultOk);
  EXPECT_EQ(root.parent_unit_id, -1);
  ASSERT_EQ(table->unit.get_program_list_count(units), 1);
  v3_program_list_info list{};
  ASSERT_EQ(table->unit.get_program_list_info(units, 0, &list), kResultOk);
  EXPECT_EQ(list.id, root.program_list_id);
  ASSERT_EQ(list.programCount, 5);  // presets/builtin.txt
  int16_t name[128] = {};
  ASSERT_EQ(table->unit.get_program_name(units, list.id, 0, name), kResultOk);
  EXPECT_EQ(Text16(name, 128), "Murmuration");
  EXPECT_EQ(table->unit.get_program_name(units, list.id, 5, name), kInvalidArgument);
  EXPECT_EQ(table->unit.get_program_name(units, list.id + 1, 0, name), kInvalidArgument);
  table->unref(units);

  // Chosen in process at an offset: the program's values reach the sound and the state, and
  // show in the controller; the seed stays.
  std::vector<float> input = TestSignal(256), left(256), right(256);
  const float* inputs[] = {input.data()};
  ParameterChanges changes;
  changes.Add(kProgram, 100, 0.0);  // the first program
  ASSERT_EQ(instance->Process(inputs, left.data(), right.data(), 256, &changes), kResultOk);
  EXPECT_NEAR(instance->Plain(kGrainsPerSecond), 160.0, 1e-9);
  EXPECT_NEAR(instance->Plain(kMaxGrains), 48.0, 1e-9);
  EXPECT_EQ(instance->Normalised(kProgram), 0.0);
  Vst3Instance copy(Library(), host, kMonoId);
  ASSERT_EQ(copy.Load(instance->Save()), kResultOk);
  EXPECT_NEAR(copy.Plain(kGrainsPerSecond), 160.0, 1e-9);
  EXPECT_NEAR(copy.Plain(kSeed), 4242.0, 1e-6);
  // Chosen on the controller, the values show at once (the host passes it to process too).
  v3_edit_controller_cpp* controller = copy.controllerTable();
  ASSERT_EQ(controller->ctrl.set_parameter_normalised(copy.controller(), kProgram, 1.0), kResultOk);
  EXPECT_EQ(copy.Normalised(kProgram), 1.0);
  EXPECT_NE(copy.Plain(kGrainsPerSecond), 160.0);
  int16_t text[128] = {};
  ASSERT_EQ(controller->ctrl.get_parameter_string_for_value(copy.controller(), kProgram, 0.0, text),
            kResultOk);
  EXPECT_EQ(Text16(text, 128), "Murmuration");
  double normalised = -1.0;
  ASSERT_EQ(controller->ctrl.get_parameter_value_for_string(copy.controller(), kProgram, text,
                                                            &normalised),
            kResultOk);
  EXPECT_EQ(normalised, 0.0);
}

// --- Processing --------------------------------------------------------------------------------

TEST(Vst3Process, EveryPointOfEveryQueueAtItsOffset) {
  // Bypass (input to both outputs) from sample 100 to 300 and mute from 400, with the default
  // values: no grain sounds within the first 500 ms, so the output is the input exactly where
  // bypass is on and silence elsewhere.
  Vst3TestHost host;
  Vst3Instance instance(Library(), host, kMonoId);
  ASSERT_EQ(instance.Setup(kRate, kMaxBlock), kResultOk);
  ASSERT_EQ(instance.Activate(true), kResultOk);
  const std::vector<float> input = TestSignal(kMaxBlock);
  std::vector<float> left(kMaxBlock, 9.0f), right(kMaxBlock, 9.0f);
  ParameterChanges changes;
  changes.Add(kBypass, 100, 1.0);
  changes.Add(kBypass, 300, 0.0);
  changes.Add(kMute, 350, 1.0);
  changes.Add(kBypass, 400, 1.0);  // mute wins over bypass? no: bypass copies the input
  const float* inputs[] = {input.data()};
  ASSERT_EQ(instance.Process(inputs, left.data(), right.data(), kMaxBlock, &changes), kResultOk);
  for (int32_t i = 0; i < kMaxBlock; ++i) {
    const bool bypassed = (i >= 100 && i < 300) || i >= 400;
    const float expected = bypassed ? input[size_t(i)] : 0.0f;
    ASSERT_EQ(left[size_t(i)], expected) << i;
    ASSERT_EQ(right[size_t(i)], expected) << i;
  }
  // What process applied shows in the controller.
  EXPECT_EQ(instance.Normalised(kBypass), 1.0);
  EXPECT_EQ(instance.Normalised(kMute), 1.0);
}

TEST(Vst3Process, AChangeInsideABlockSoundsAsAtTheStartOfTheNext) {
  // The same change at sample 700 of the input, once inside a 1000-sample block and once at
  // the start of a block that begins there: the same output, bit for bit.
  const std::vector<TimedChange> changes = {{700, kMix, 0.9}, {700, 30, -3.0}, {1500, 120, 0.4}};
  std::vector<Vst3Output> outputs;
  for (const uint32_t block : {500u, 700u, 350u}) {
    Vst3TestHost host;
    auto instance = BusyInstance(host, kStereoId);
    outputs.push_back(RenderBlocks(*instance, TestInput(2, 9000), block, changes));
  }
  EXPECT_TRUE(Identical(outputs[0].left, outputs[1].left));
  EXPECT_TRUE(Identical(outputs[0].right, outputs[2].right));
  EXPECT_GT(Energy(outputs[0].left, 0, 9000), 1.0);
}

TEST(Vst3Process, SixtyFourBitBuffersAndNoAllocationOrHostCallInProcess) {
  Vst3TestHost host;
  auto instance = BusyInstance(host, kMonoId);
  const int32_t callsBefore = host.calls.load();
  instance->countAllocations = true;
  ParameterChanges changes;
  const std::vector<float> input = TestSignal(kMaxBlock);
  std::vector<float> left(kMaxBlock), right(kMaxBlock);
  const float* inputs[] = {input.data()};
  for (int block = 0; block < 40; ++block) {
    changes.Clear();
    changes.Add(kMix, block % 7, 0.1 * (block % 10));
    changes.Add(kDelayHigh, 100, instance->ToNormalised(kDelayHigh, 300.0 + block));
    ASSERT_EQ(instance->Process(inputs, left.data(), right.data(), kMaxBlock, &changes), kResultOk);
  }
  std::vector<double> input64(input.begin(), input.end()), left64(kMaxBlock), right64(kMaxBlock);
  const double* inputs64[] = {input64.data()};
  ASSERT_EQ(instance->Process64(inputs64, left64.data(), right64.data(), kMaxBlock, &changes),
            kResultOk);
  EXPECT_EQ(instance->allocationsInProcess, 0u);
  EXPECT_EQ(host.callsInProcess.load(), 0);
  EXPECT_EQ(host.calls.load(), callsBefore);
  double energy = 0.0;
  for (double sample : left64) energy += sample * sample;
  EXPECT_GT(energy, 0.0);
}

TEST(Vst3Process, TailFollowsDelayDurationAndFeedback) {
  Vst3TestHost host;
  Vst3Instance instance(Library(), host, kMonoId);
  ASSERT_EQ(instance.Setup(kRate, kMaxBlock), kResultOk);
  ASSERT_EQ(instance.Activate(true), kResultOk);
  const auto tail = [&instance] {
    return instance.processorTable()->proc.get_tail_samples(instance.processor());
  };
  // The defaults: 2000 ms delay and 50 ms grains, no feedback.
  EXPECT_EQ(tail(), uint32_t(std::ceil(2.05 * kRate)));
  ParameterChanges changes;
  changes.Add(kFeedback, 0, 0.5);  // each pass keeps a third: five passes to fall by 40 dB
  std::vector<float> input(64), left(64), right(64);
  const float* inputs[] = {input.data()};
  ASSERT_EQ(instance.Process(inputs, left.data(), right.data(), 64, &changes), kResultOk);
  EXPECT_EQ(tail(), uint32_t(std::ceil(2.05 * 6 * kRate)));
  // Synced: the note values at the process context's tempo, a quarter note at 240 BPM.
  changes.Clear();
  changes.Add(kFeedback, 0, 0.0);
  changes.Add(kSync, 0, 1.0);
  const double quarter = host::FindNoteValue("1/4"), sixteenth = host::FindNoteValue("1/16");
  changes.Add(2011, 0, instance.ToNormalised(2011, quarter));
  changes.Add(2020, 0, instance.ToNormalised(2020, sixteenth));
  changes.Add(2021, 0, instance.ToNormalised(2021, sixteenth));
  v3_process_context context{};
  context.state = V3_PROCESS_CTX_TEMPO_VALID;
  context.bpm = 240.0;
  ASSERT_EQ(instance.Process(inputs, left.data(), right.data(), 64, &changes, &context), kResultOk);
  EXPECT_EQ(tail(), uint32_t(std::ceil((0.25 + 0.0625) * kRate)));
}

// The first sample of the left output above silence, or the length.
size_t Onset(const std::vector<float>& samples) {
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) > 1e-6f) return i;
  }
  return samples.size();
}

TEST(Vst3Process, TheProcessContextsTempoDrivesSyncedDelays) {
  // The delay synced to a quarter note, no dry signal: the first grains come a beat after the
  // input starts, so twice as early at 240 BPM as at 120 (which is also the tempo without a
  // context). The change of tempo settles like any value that reallocates.
  const auto onset = [](double bpm, bool withContext) {
    Vst3TestHost host;
    Vst3Instance instance(Library(), host, kMonoId);
    host::ValueSet values = host::DefaultValueSet();
    const auto set = [&values](v3_param_id id, double value) {
      values[static_cast<size_t>(host::PositionOfId(id))] = value;
    };
    const double quarter = host::FindNoteValue("1/4");
    set(kSync, 1.0);
    set(2010, quarter);
    set(2011, quarter);
    set(kGrainsPerSecond, 400.0);
    set(kDurationLow, 10.0);
    set(kDurationHigh, 10.0);
    set(kSeed, 11.0);
    EXPECT_EQ(instance.Load(host::EncodeState(values)), kResultOk);
    EXPECT_EQ(instance.Setup(kRate, 480), kResultOk);
    EXPECT_EQ(instance.Activate(true), kResultOk);
    v3_process_context context{};
    context.state = V3_PROCESS_CTX_TEMPO_VALID;
    context.sample_rate = kRate;
    context.bpm = bpm;
    const std::vector<float> input = TestSignal(48000);
    std::vector<float> left(48000), right(48000);
    for (size_t start = 0; start < input.size(); start += 480) {
      const float* inputs[] = {input.data() + start};
      instance.Process(inputs, left.data() + start, right.data() + start, 480, nullptr,
                       withContext ? &context : nullptr);
      host.RunTimers();
    }
    return Onset(left);
  };
  const size_t at120 = onset(120.0, true), at240 = onset(240.0, true);
  EXPECT_EQ(onset(60.0, false), at120);
  // A beat less the pitch shifter's spread before a grain (1024 samples) ...
  EXPECT_GT(at120, size_t(0.45 * kRate));
  EXPECT_LT(at120, size_t(0.5 * kRate));
  // ... and, at 240 BPM, a quarter second once the new tempo has settled (80 ms and a timer).
  EXPECT_GT(at240, size_t(0.2 * kRate));
  EXPECT_LT(at240, size_t(0.4 * kRate));
}

// --- Values that reallocate --------------------------------------------------------------------

// Changes the delay (both bounds reallocate) and renders on for a second, with the run loop's
// timers run (or not) after every block; returns the energy of the last half second. With mix
// 0 only grains sound: while the effect is lent to the main thread, the output is silent.
double EnergyAfterDelayChange(Vst3TestHost& host, Vst3Instance& instance, bool runTimers) {
  const auto input = TestInput(1, 48000);
  std::vector<float> left(480), right(480);
  ParameterChanges changes;
  changes.Add(kDelayLow, 0, instance.ToNormalised(kDelayLow, 30.0));
  changes.Add(kDelayHigh, 0, instance.ToNormalised(kDelayHigh, 60.0));
  double energy = 0.0;
  for (size_t start = 0; start + 480 <= input[0].size(); start += 480) {
    const float* inputs[] = {input[0].data() + start};
    EXPECT_EQ(
        instance.Process(inputs, left.data(), right.data(), 480, start == 0 ? &changes : nullptr),
        kResultOk);
    if (runTimers) host.RunTimers();
    if (start >= 24000) energy += Energy(left, 0, 480) + Energy(right, 0, 480);
  }
  return energy;
}

TEST(Vst3MainThread, TheRunLoopsTimerAppliesValuesThatReallocate) {
  Vst3TestHost host;
  auto instance = BusyInstance(host, kMonoId, 4242, 0.0);
#if !defined(_WIN32)
  EXPECT_EQ(host.timerCount(), 1u);  // on Windows the timer is the module's own
#endif
  EXPECT_GT(EnergyAfterDelayChange(host, *instance, true), 1.0);
  EXPECT_NEAR(instance->Plain(kDelayHigh), 60.0, 1e-9);
  // With the timer never run, the effect stays with the main thread: only the dry mix sounds.
  Vst3TestHost stalled;
  auto waiting = BusyInstance(stalled, kMonoId, 4242, 0.0);
  EXPECT_EQ(EnergyAfterDelayChange(stalled, *waiting, false), 0.0);
}

TEST(Vst3MainThread, WithoutARunLoopTheEffectPlaysOnAndTakesTheValuesAtActivation) {
#if defined(_WIN32)
  GTEST_SKIP() << "on Windows the plug-in's timer needs no run loop of the host";
#endif
  Vst3TestHost host(false);
  auto instance = BusyInstance(host, kMonoId, 4242, 0.0);
  EXPECT_EQ(host.timerCount(), 0u);
  EXPECT_GT(EnergyAfterDelayChange(host, *instance, false), 1.0);
  // The other values still reach the sound meanwhile.
  std::vector<float> input = TestSignal(480), left(480), right(480);
  const float* inputs[] = {input.data()};
  ParameterChanges mute;
  mute.Add(kMute, 0, 1.0);
  ASSERT_EQ(instance->Process(inputs, left.data(), right.data(), 480, &mute), kResultOk);
  EXPECT_EQ(Energy(left, 0, 480) + Energy(right, 0, 480), 0.0);
  ASSERT_EQ(instance->Activate(false), kResultOk);
  ASSERT_EQ(instance->Activate(true), kResultOk);
  EXPECT_NEAR(instance->Plain(kDelayHigh), 60.0, 1e-9);
  EXPECT_EQ(instance->processorTable()->proc.get_tail_samples(instance->processor()),
            uint32_t(std::ceil(0.075 * kRate)));
}

TEST(Vst3MainThread, ProcessingOfflineAppliesThemInProcess) {
  Vst3TestHost host;
  auto instance = std::make_unique<Vst3Instance>(Library(), host, kMonoId);
  ASSERT_EQ(instance->Load(BusyState(4242, 0.0)), kResultOk);
  ASSERT_EQ(instance->Setup(kRate, kMaxBlock, V3_SAMPLE_32, V3_OFFLINE), kResultOk);
  ASSERT_EQ(instance->Activate(true), kResultOk);
  EXPECT_GT(EnergyAfterDelayChange(host, *instance, false), 1.0);
}

// --- State -------------------------------------------------------------------------------------

TEST(Vst3State, RoundTripThroughComponentAndControllerInEitherOrder) {
  Vst3TestHost host;
  auto source = BusyInstance(host, kStereoId, 777);
  // A change that reached the plug-in through process is in its state.
  std::vector<float> input(64), left(64), right(64);
  const float* inputs[] = {input.data(), input.data()};
  ParameterChanges changes;
  changes.Add(kFeedback, 10, 0.25);
  ASSERT_EQ(source->Process(inputs, left.data(), right.data(), 64, &changes), kResultOk);
  const std::vector<uint8_t> state = source->Save();
  ASSERT_FALSE(state.empty());

  for (const bool controllerFirst : {false, true}) {
    SCOPED_TRACE(controllerFirst);
    Vst3Instance target(Library(), host, kStereoId);
    if (controllerFirst) {
      ASSERT_EQ(target.LoadController(state), kResultOk);
    }
    ASSERT_EQ(target.Load(state, 5), kResultOk);  // a stream that hands out 5 bytes a read
    if (!controllerFirst) {
      ASSERT_EQ(target.LoadController(state), kResultOk);
    }
    EXPECT_EQ(target.Save(), state);
    EXPECT_NEAR(target.Plain(kFeedback), 0.25, 1e-12);
    EXPECT_NEAR(target.Plain(kSeed), 777.0, 1e-6);
    EXPECT_NEAR(target.Plain(kGrainsPerSecond), 500.0, 1e-9);
  }
}

TEST(Vst3State, TruncatedOrDamagedStatesAreRefusedWholeAndChangeNothing) {
  Vst3TestHost host;
  auto source = BusyInstance(host, kMonoId, 99);
  const std::vector<uint8_t> state = source->Save();
  Vst3Instance target(Library(), host, kMonoId);
  const std::vector<uint8_t> before = target.Save();
  for (size_t length = 0; length < state.size(); ++length) {
    const std::vector<uint8_t> cut(state.begin(), state.begin() + ptrdiff_t(length));
    ASSERT_EQ(target.Load(cut), kResultFalse) << length;
    ASSERT_EQ(target.LoadController(cut), kResultFalse) << length;
  }
  for (size_t i = 0; i < state.size(); ++i) {
    std::vector<uint8_t> damaged = state;
    damaged[i] ^= 0x20;
    ASSERT_EQ(target.Load(damaged), kResultFalse) << i;
  }
  EXPECT_EQ(target.Save(), before);
  EXPECT_NEAR(target.Plain(kGrainsPerSecond), 100.0, 1e-9);
}

// --- Calls out of order and failing allocations ------------------------------------------------

TEST(Vst3Order, CallsOutOfOrderAreRefusedOrHarmless) {
  Vst3TestHost host;
  Vst3Instance instance(Library(), host, kMonoId);
  std::vector<float> input = TestSignal(256), left(256, 5.0f), right(256, 5.0f);
  const float* inputs[] = {input.data()};
  // Before activation: silence, and the host is told.
  EXPECT_EQ(instance.Process(inputs, left.data(), right.data(), 256), kNotInitialized);
  EXPECT_EQ(Energy(left, 0, 256) + Energy(right, 0, 256), 0.0);
  EXPECT_EQ(instance.processorTable()->proc.process(instance.processor(), nullptr),
            kInvalidArgument);
  // Initialising again (as the controller) is harmless.
  EXPECT_EQ(instance.controllerTable()->base.initialize(instance.controller(), host.context()),
            kResultOk);
  // Setups a host cannot mean are refused.
  EXPECT_EQ(instance.Setup(0.0, kMaxBlock), kInvalidArgument);
  EXPECT_EQ(instance.Setup(kRate, 0), kInvalidArgument);
  EXPECT_EQ(instance.Setup(kRate, kMaxBlock, 7), kInvalidArgument);
  // Activation with no setup takes a default rate and block; setup while active is refused.
  ASSERT_EQ(instance.Activate(true), kResultOk);
  EXPECT_EQ(instance.Setup(kRate, kMaxBlock), kResultFalse);
  ASSERT_EQ(instance.Activate(true), kResultOk);  // again: prepared once more
  // A block longer than announced, no buses, no frames.
  std::vector<float> longInput = TestSignal(4000), longLeft(4000), longRight(4000);
  const float* longInputs[] = {longInput.data()};
  EXPECT_EQ(instance.Process(longInputs, longLeft.data(), longRight.data(), 4000), kResultOk);
  v3_process_data empty{};
  empty.nframes = 128;
  EXPECT_EQ(instance.processorTable()->proc.process(instance.processor(), &empty), kResultOk);
  ParameterChanges changes;
  changes.Add(kMix, 0, 0.75);
  changes.Add(99999, 0, 0.5);  // not a parameter: skipped
  EXPECT_EQ(instance.Process(inputs, left.data(), right.data(), 0, &changes), kResultOk);
  EXPECT_DOUBLE_EQ(instance.Plain(kMix), 0.75);
  ASSERT_EQ(instance.Activate(false), kResultOk);
  ASSERT_EQ(instance.Activate(false), kResultOk);
  EXPECT_EQ(instance.Process(inputs, left.data(), right.data(), 256), kNotInitialized);
  // Terminating while active, then again.
  ASSERT_EQ(instance.Activate(true), kResultOk);
  EXPECT_EQ(instance.componentTable()->base.terminate(instance.component()), kResultOk);
  EXPECT_EQ(host.timerCount(), 0u);
}

TEST(Vst3Faults, EachAllocationFailingInTurnFailsCleanly) {
  // Every allocation from creation to the first processed block fails once in turn: the call
  // that met it reports a failure (or the plug-in processes silence), nothing crashes or leaks,
  // and an instance made afterwards works.
  Vst3TestHost host;
  Vst3Library& library = Library();
  const std::vector<uint8_t> busy = BusyState(5);
  std::vector<float> input = TestSignal(256), left(256), right(256);
  bool completed = false;
  for (long n = 0; !completed && n < 20000; ++n) {
    // The host's side is made before the failures begin.
    MemoryStream stream(busy);
    std::vector<float*> ins = {input.data()}, outs = {left.data(), right.data()};
    v3_audio_bus_buffers in{1, 0, {ins.data()}}, out{2, 0, {outs.data()}};
    v3_process_data data{};
    data.nframes = 256;
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &in;
    data.outputs = &out;
    const int64_t blocksBefore = LiveNewBlocks();
    {
      FailNthAllocation failure(n);
      void* made = nullptr;
      if (library.table()->v1.create_instance(library.factory(), kMonoId, v3_component_iid,
                                              &made) != kResultOk) {
        ASSERT_EQ(made, nullptr);
        continue;
      }
      auto* component = static_cast<v3_component**>(made);
      auto* table = *reinterpret_cast<v3_component_cpp**>(component);
      void* face = nullptr;
      table->query_interface(component, v3_audio_processor_iid, &face);
      auto* processor = static_cast<v3_audio_processor**>(face);
      auto* proc = *reinterpret_cast<v3_audio_processor_cpp**>(processor);
      table->base.initialize(component, host.context());
      const v3_result loaded = table->comp.set_state(component, stream.stream());
      v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, kMaxBlock, kRate};
      proc->proc.setup_processing(processor, &setup);
      const v3_result activated = table->comp.set_active(component, true);
      const v3_result processed = proc->proc.process(processor, &data);
      if (activated != kResultOk) {
        EXPECT_EQ(processed, kNotInitialized);
        EXPECT_EQ(Energy(left, 0, 256), 0.0);
      }
      completed = loaded == kResultOk && activated == kResultOk && processed == kResultOk;
      table->comp.set_active(component, false);
      table->base.terminate(component);
      proc->unref(processor);
      table->unref(component);
    }
    EXPECT_EQ(LiveNewBlocks(), blocksBefore) << "allocation " << n;
  }
  EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace sparvelune::testing
