// The LV2 editor: a ui:X11UI in a binary of its own (sparvelune_ui.so), so the plug-in's
// binary links nothing of the editor's. It embeds the editor (editor/editor.h) in the host's
// window (ui:parent), draws from the host's idle calls (ui:idleInterface, about 30 a second in
// jalv), and talks to the plug-in only through its ports:
//   - every edit is a ui:touch gesture around port writes of the new value;
//   - the host's port notifications move the controls (automation, presets, another UI);
//   - the grain feed arrives on the notify atom port (adapters/lv2/feed_atoms.h), and the
//     editor tells the plug-in through the control atom port when it opens and closes.
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>
#include <new>

#include "adapters/lv2/feed_atoms.h"
#include "adapters/lv2/ports.h"
#include "editor/editor.h"
#include "host/plugin_values.h"

namespace sparvelune::lv2 {
namespace {

const void* Feature(const LV2_Feature* const* features, const char* uri) {
  for (; features && *features; ++features) {
    if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
  }
  return nullptr;
}

class Ui final : public editor::EditorHost {
 public:
  Ui(PortLayout ports, LV2UI_Write_Function writeFunction, LV2UI_Controller controllerHandle,
     LV2_URID_Map* map, const LV2UI_Touch* touchFeature, const LV2UI_Resize* resizeFeature)
      : layout(ports),
        write(writeFunction),
        controller(controllerHandle),
        touch(touchFeature),
        resize(resizeFeature) {
    eventTransfer = map->map(map->handle, LV2_ATOM__eventTransfer);
    feedType = map->map(map->handle, kFeedUri);
    editorOpenType = map->map(map->handle, kEditorOpenUri);
    scaleFactorKey = map->map(map->handle, LV2_UI__scaleFactor);
  }

  bool Open(uintptr_t parent, const LV2_Feature* const* features) {
    editor::EditorOptions options;
    options.parent = parent;
    if (const auto* list =
            static_cast<const LV2_Options_Option*>(Feature(features, LV2_OPTIONS__options))) {
      for (; list->key != 0; ++list) {
        if (list->key == scaleFactorKey && list->size == sizeof(float) && list->value) {
          float scale = 0;
          std::memcpy(&scale, list->value, sizeof scale);
          options.scale = scale;
        }
      }
    }
    view = editor::Editor::Create(*this, options);
    if (!view) return false;
    unsigned width = 0, height = 0;
    view->GetSize(&width, &height);
    if (resize) resize->ui_resize(resize->handle, int(width), int(height));
    view->Show();
    TellPlugIn(1);
    return true;
  }

  ~Ui() override {
    if (view) TellPlugIn(0);
  }

  uintptr_t widget() const { return view->nativeWindow(); }

  void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (format == 0 && size == sizeof(float)) {
      size_t position = 0;
      if (!PositionOfPort(port, &position)) return;
      float value = 0;
      std::memcpy(&value, buffer, sizeof value);
      view->SetValue(position, value);
      return;
    }
    if (format == eventTransfer && port == layout.notify()) TakeFeed(buffer, size);
  }

  int Idle() {
    view->Idle();
    return 0;
  }

  // EditorHost: positions 0 .. kSeedPosition are the control ports in order.
  void BeginEdit(size_t position) override {
    if (touch && HasPort(position)) touch->touch(touch->handle, PortOf(position), true);
  }
  void Edit(size_t position, double value) override {
    if (!HasPort(position)) return;
    const float sent = static_cast<float>(value);
    write(controller, PortOf(position), sizeof sent, 0, &sent);
  }
  void EndEdit(size_t position) override {
    if (touch && HasPort(position)) touch->touch(touch->handle, PortOf(position), false);
  }
  bool Offers(size_t position) const override { return HasPort(position); }
  bool RequestSize(unsigned width, unsigned height) override {
    return resize != nullptr && resize->ui_resize(resize->handle, int(width), int(height)) == 0;
  }

 private:
  // Every value has a port: the effect's values and the seed from the first control port on,
  // the tempo values from the first tempo port on (ports.h).
  static bool HasPort(size_t position) { return position < host::kValueCount; }
  uint32_t PortOf(size_t position) const {
    if (position <= host::kSeedPosition) {
      return layout.firstControl() + static_cast<uint32_t>(position);
    }
    return layout.firstTempo() + static_cast<uint32_t>(position - host::kSeedPosition - 1);
  }
  bool PositionOfPort(uint32_t port, size_t* position) const {
    if (port >= layout.firstControl() && port <= layout.seed()) {
      *position = port - layout.firstControl();
      return true;
    }
    if (port >= layout.firstTempo() && port < layout.firstTempo() + kTempoPortCount) {
      *position = host::kSeedPosition + 1 + (port - layout.firstTempo());
      return true;
    }
    return false;  // the audio and atom ports, and the host's bypass (enabled)
  }

  void TellPlugIn(int32_t open) {
    struct {
      LV2_Atom atom;
      int32_t body;
    } message = {{sizeof(int32_t), editorOpenType}, open};
    write(controller, layout.control(), sizeof message, eventTransfer, &message);
  }

  void TakeFeed(const void* buffer, uint32_t size) {
    const auto* atom = static_cast<const LV2_Atom*>(buffer);
    if (size < sizeof(LV2_Atom) || atom->type != feedType) return;
    if (atom->size < sizeof(FeedHeader) || atom->size > size - sizeof(LV2_Atom)) return;
    const auto* body = reinterpret_cast<const uint8_t*>(atom + 1);
    FeedHeader header;
    std::memcpy(&header, body, sizeof header);
    const uint64_t needed = sizeof header + uint64_t(header.eventCount) * sizeof(GrainEvent) +
                            uint64_t(header.peakCount) * sizeof(DelayPeak);
    if (needed > atom->size || header.samplesPerPeak <= 0) return;
    if (header.sampleRate != rate) {
      rate = header.sampleRate;
      view->SetSampleRate(rate);
    }
    const uint8_t* next = body + sizeof header;
    GrainEvent event;
    DelayPeak peak;
    const uint8_t* peaks = next + size_t(header.eventCount) * sizeof(GrainEvent);
    // The two lists are each in sample order; merged, the editor sees them as they happened.
    uint32_t e = 0, p = 0;
    while (e < header.eventCount || p < header.peakCount) {
      if (e < header.eventCount) std::memcpy(&event, next + size_t(e) * sizeof event, sizeof event);
      if (p < header.peakCount) std::memcpy(&peak, peaks + size_t(p) * sizeof peak, sizeof peak);
      if (p == header.peakCount || (e < header.eventCount && event.sample <= peak.sample)) {
        view->Take(event);
        ++e;
      } else {
        view->Take(peak, header.samplesPerPeak);
        ++p;
      }
    }
  }

  PortLayout layout;
  LV2UI_Write_Function write;
  LV2UI_Controller controller;
  const LV2UI_Touch* touch;
  const LV2UI_Resize* resize;
  LV2_URID eventTransfer = 0, feedType = 0, editorOpenType = 0, scaleFactorKey = 0;
  double rate = 0.0;
  std::unique_ptr<editor::Editor> view;
};

static_assert(host::kSeedPosition + 1 + kTempoPortCount == host::kValueCount,
              "every value of the table has a port");

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
  const Variant* variant = nullptr;
  for (const Variant& v : kVariants) {
    if (std::strcmp(v.uri, pluginUri) == 0) variant = &v;
  }
  auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(Feature(features, LV2_URID__map)));
  const void* parent = Feature(features, LV2_UI__parent);
  if (!variant || !map || !write) return nullptr;
  try {
    auto ui =
        std::make_unique<Ui>(variant->layout, write, controller, map,
                             static_cast<const LV2UI_Touch*>(Feature(features, LV2_UI__touch)),
                             static_cast<const LV2UI_Resize*>(Feature(features, LV2_UI__resize)));
    if (!ui->Open(reinterpret_cast<uintptr_t>(parent), features)) return nullptr;
    *widget = reinterpret_cast<LV2UI_Widget>(ui->widget());
    return ui.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

Ui* Of(LV2UI_Handle handle) { return static_cast<Ui*>(handle); }

void Cleanup(LV2UI_Handle handle) { delete Of(handle); }

void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
  Of(handle)->PortEvent(port, size, format, buffer);
}

int Idle(LV2UI_Handle handle) { return Of(handle)->Idle(); }

const LV2UI_Idle_Interface kIdle = {Idle};

const void* ExtensionData(const char* uri) {
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
  return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kUiUri, Instantiate, Cleanup, PortEvent, ExtensionData};

}  // namespace
}  // namespace sparvelune::lv2

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(
    uint32_t index) {
  return index == 0 ? &sparvelune::lv2::kDescriptor : nullptr;
}
