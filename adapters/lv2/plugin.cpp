// The LV2 entry points: the two plug-ins' descriptors, instantiation with the host's features,
// and the worker interface. Everything else happens in Adapter.
//
// No feature is required. Without a maximum block length (bufsz:maxBlockLength among the
// options, found through urid:map) the effect is sized for 4096 samples and longer runs are
// cut into pieces; without work:schedule the changes that reallocate are applied inside run.
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "adapters/lv2/adapter.h"
#include "adapters/lv2/feed_atoms.h"

namespace sparvelune::lv2 {
namespace {

// Used when the host gives no maximum block length (offline hosts that pass no features);
// longer runs are cut into pieces of this length.
constexpr int32_t kFallbackMaxBlock = 4096;

const void* FindFeature(const LV2_Feature* const* features, const char* uri) {
  for (; features != nullptr && *features != nullptr; ++features) {
    if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
  }
  return nullptr;
}

// bufsz:maxBlockLength from the host's options, or the fallback.
int32_t MaxBlockLength(const LV2_Feature* const* features) {
  const auto* map = static_cast<const LV2_URID_Map*>(FindFeature(features, LV2_URID__map));
  const auto* options =
      static_cast<const LV2_Options_Option*>(FindFeature(features, LV2_OPTIONS__options));
  if (map == nullptr || options == nullptr) return kFallbackMaxBlock;
  const LV2_URID maxBlockLength = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID atomInt = map->map(map->handle, "http://lv2plug.in/ns/ext/atom#Int");
  for (const LV2_Options_Option* option = options; option->key != 0; ++option) {
    if (option->key == maxBlockLength && option->type == atomInt &&
        option->size == sizeof(int32_t) && option->value != nullptr) {
      int32_t value = 0;
      std::memcpy(&value, option->value, sizeof value);
      if (value > 0) return value;
    }
  }
  return kFallbackMaxBlock;
}

Adapter* Of(LV2_Handle instance) { return static_cast<Adapter*>(instance); }

LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char*,
                       const LV2_Feature* const* features) {
  const bool stereo = descriptor != nullptr && std::strcmp(descriptor->URI, kStereoPlugInUri) == 0;
  const PortLayout layout = stereo ? kStereo.layout : kMono.layout;
  WorkerLink worker;
  if (const auto* schedule =
          static_cast<const LV2_Worker_Schedule*>(FindFeature(features, LV2_WORKER__schedule))) {
    worker.schedule = [](void* handle, uint32_t size, const void* data) {
      const auto* link = static_cast<const LV2_Worker_Schedule*>(handle);
      return static_cast<int>(link->schedule_work(link->handle, size, data));
    };
    worker.handle = const_cast<LV2_Worker_Schedule*>(schedule);
  }
  FeedUrids urids;
  PositionUrids position;
  if (const auto* map = static_cast<const LV2_URID_Map*>(FindFeature(features, LV2_URID__map))) {
    urids.sequence = map->map(map->handle, LV2_ATOM__Sequence);
    urids.feed = map->map(map->handle, kFeedUri);
    urids.editorOpen = map->map(map->handle, kEditorOpenUri);
    position.atomObject = map->map(map->handle, LV2_ATOM__Object);
    position.atomBlank = map->map(map->handle, LV2_ATOM__Blank);
    position.atomFloat = map->map(map->handle, LV2_ATOM__Float);
    position.atomDouble = map->map(map->handle, LV2_ATOM__Double);
    position.timePosition = map->map(map->handle, LV2_TIME__Position);
    position.beatsPerMinute = map->map(map->handle, LV2_TIME__beatsPerMinute);
  }
  try {
    return new Adapter(layout, rate, MaxBlockLength(features), worker, urids, position);
  } catch (...) {
    return nullptr;  // no exception may cross the C interface
  }
}

void ConnectPort(LV2_Handle instance, uint32_t port, void* data) {
  Of(instance)->ConnectPort(port, data);
}

void Activate(LV2_Handle instance) {
  try {
    Of(instance)->Activate();
  } catch (...) {
    // A setter or Start failed to allocate: silence until an activation succeeds.
  }
}

void Run(LV2_Handle instance, uint32_t sampleCount) { Of(instance)->Run(sampleCount); }

void Cleanup(LV2_Handle instance) { delete Of(instance); }

// Worker thread. The effect returns to the audio thread with the next run that sees the
// request done, so the answer carries nothing.
LV2_Worker_Status Work(LV2_Handle instance, LV2_Worker_Respond_Function respond,
                       LV2_Worker_Respond_Handle handle, uint32_t, const void*) {
  Of(instance)->Work();
  const uint8_t done = 1;
  return respond(handle, sizeof done, &done);
}

LV2_Worker_Status WorkResponse(LV2_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

const LV2_Worker_Interface kWorkerInterface = {Work, WorkResponse, nullptr};

const void* ExtensionData(const char* uri) {
  return std::strcmp(uri, LV2_WORKER__interface) == 0 ? &kWorkerInterface : nullptr;
}

const LV2_Descriptor kDescriptors[] = {
    {kPlugInUri, Instantiate, ConnectPort, Activate, Run, nullptr, Cleanup, ExtensionData},
    {kStereoPlugInUri, Instantiate, ConnectPort, Activate, Run, nullptr, Cleanup, ExtensionData},
};

}  // namespace
}  // namespace sparvelune::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  const auto& descriptors = sparvelune::lv2::kDescriptors;
  return index < std::size(descriptors) ? &descriptors[index] : nullptr;
}
