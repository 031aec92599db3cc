// The module's entry points and its plug-in factory. The factory lists the two classes
// (classes.h) through all three of its interface versions and creates a Component for either.
// Linux hosts load the module only when it exports ModuleEntry and ModuleExit (and
// ModuleEntry returns true); Windows hosts call InitDll and ExitDll. Neither needs any work:
// the module keeps no global state beyond the factory, which is constant.
#include <cstring>
#include <iterator>
#include <new>

#include "adapters/vst3/classes.h"
#include "adapters/vst3/component.h"
#include "adapters/vst3/text16.h"
#include "adapters/vst3/travesty.h"

namespace sparvelune::vst3 {

const ClassInfo* FindClass(const v3_tuid id) {
  for (const ClassInfo* info : kClasses) {
    if (v3_tuid_match(id, info->id)) return info;
  }
  return nullptr;
}

namespace {

// The factory is one constant object: counting references to it is not needed.
struct Factory {
  const v3_plugin_factory_cpp* table;
};

v3_result V3_API QueryFactory(void* self, const v3_tuid iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_factory_iid) ||
      v3_tuid_match(iid, v3_plugin_factory_2_iid) || v3_tuid_match(iid, v3_plugin_factory_3_iid)) {
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32_t V3_API KeepFactory(void*) { return 1; }

v3_result V3_API FactoryInfo(void*, v3_factory_info* info) {
  if (info == nullptr) return kInvalidArgument;
  *info = v3_factory_info{};
  CopyTo8(kVendor, info->vendor, sizeof info->vendor);
  info->flags = 0x10;  // texts in UTF-16
  return kResultOk;
}

int32_t V3_API ClassCount(void*) { return kClassCount; }

v3_result V3_API ClassInfo1(void*, int32_t index, v3_class_info* info) {
  if (info == nullptr || index < 0 || index >= kClassCount) return kInvalidArgument;
  const ClassInfo& kind = *kClasses[index];
  *info = v3_class_info{};
  std::memcpy(info->class_id, kind.id, sizeof(v3_tuid));
  info->cardinality = 0x7FFFFFFF;  // any number of instances
  CopyTo8(kCategory, info->category, sizeof info->category);
  CopyTo8(kind.name, info->name, sizeof info->name);
  return kResultOk;
}

v3_result V3_API ClassInfo2(void*, int32_t index, v3_class_info_2* info) {
  if (info == nullptr || index < 0 || index >= kClassCount) return kInvalidArgument;
  const ClassInfo& kind = *kClasses[index];
  *info = v3_class_info_2{};
  std::memcpy(info->class_id, kind.id, sizeof(v3_tuid));
  info->cardinality = 0x7FFFFFFF;
  CopyTo8(kCategory, info->category, sizeof info->category);
  CopyTo8(kind.name, info->name, sizeof info->name);
  info->class_flags = 0;  // processor and controller are one object: not distributable
  CopyTo8(kSubCategories, info->sub_categories, sizeof info->sub_categories);
  CopyTo8(kVendor, info->vendor, sizeof info->vendor);
  CopyTo8(SPARVELUNE_VERSION, info->version, sizeof info->version);
  CopyTo8(kInterfaceVersion, info->sdk_version, sizeof info->sdk_version);
  return kResultOk;
}

v3_result V3_API ClassInfo3(void*, int32_t index, v3_class_info_3* info) {
  if (info == nullptr || index < 0 || index >= kClassCount) return kInvalidArgument;
  const ClassInfo& kind = *kClasses[index];
  *info = v3_class_info_3{};
  std::memcpy(info->class_id, kind.id, sizeof(v3_tuid));
  info->cardinality = 0x7FFFFFFF;
  CopyTo8(kCategory, info->category, sizeof info->category);
  CopyTo16(kind.name, info->name, std::size(info->name));
  info->class_flags = 0;
  CopyTo8(kSubCategories, info->sub_categories, sizeof info->sub_categories);
  CopyTo16(kVendor, info->vendor, std::size(info->vendor));
  CopyTo16(SPARVELUNE_VERSION, info->version, std::size(info->version));
  CopyTo16(kInterfaceVersion, info->sdk_version, std::size(info->sdk_version));
  return kResultOk;
}

v3_result V3_API CreateInstance(void*, const v3_tuid classId, const v3_tuid iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  const ClassInfo* kind = FindClass(classId);
  if (kind == nullptr) return kNoInterface;
  Component* component = Component::Create(*kind);
  if (component == nullptr) return kOutOfMemory;
  // The new object holds one reference; the interface asked for takes it over.
  const v3_result result = component->QueryInterface(iid, obj);
  component->Unref();
  return result;
}

v3_result V3_API SetHostContext(void*, v3_funknown**) { return kResultOk; }

const v3_plugin_factory_cpp kFactoryTable = {
    {QueryFactory, KeepFactory, KeepFactory},
    {FactoryInfo, ClassCount, ClassInfo1, CreateInstance},
    {ClassInfo2},
    {ClassInfo3, SetHostContext},
};

Factory factory = {&kFactoryTable};

}  // namespace
}  // namespace sparvelune::vst3

#if defined(_WIN32)
#define SPARVELUNE_VST3_EXPORT extern "C" __declspec(dllexport)
#else
#define SPARVELUNE_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

SPARVELUNE_VST3_EXPORT void* GetPluginFactory() { return &sparvelune::vst3::factory; }

#if defined(_WIN32)
SPARVELUNE_VST3_EXPORT bool InitDll() { return true; }
SPARVELUNE_VST3_EXPORT bool ExitDll() { return true; }
#else
SPARVELUNE_VST3_EXPORT bool ModuleEntry(void*) { return true; }
SPARVELUNE_VST3_EXPORT bool ModuleExit() { return true; }
#endif
