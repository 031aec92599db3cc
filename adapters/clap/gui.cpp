/*
 * Embeds the editor in the host's window and keeps editor, core and host in step. An edit goes to
 * the core at once and into the gesture queue for the host; changes from elsewhere are found on
 * each timer call by comparing the core's values with shown, the copy of what the editor displays.
 * Until SetParent has created the view, size calls work on width and height alone.
 */
#include "adapters/clap/gui.h"

#include <clap/events.h>

#include <algorithm>
#include <cstring>

namespace sparvelune::clap {
namespace {

#if defined(_WIN32)
constexpr const char* kApi = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* kApi = CLAP_WINDOW_API_X11;
#endif

// The cast is unchecked: Extension must be the struct that belongs to id. Null means the extension
// is not available, so each use tests its pointer.
template <typename Extension>
const Extension* HostExtension(const clap_host_t* host, const char* id) {
  if (host == nullptr || host->get_extension == nullptr) return nullptr;
  return static_cast<const Extension*>(host->get_extension(host, id));
}

}  // namespace

Gui::Gui(const clap_host_t* clapHost, host::PlugInCore& pluginCore, GrainFeed& feed,
         GestureQueue& gestures, size_t offered)
    : host(clapHost), core(pluginCore), grainFeed(feed), queue(gestures), offeredCount(offered) {
  timers = HostExtension<clap_host_timer_support_t>(host, CLAP_EXT_TIMER_SUPPORT);
  hostParams = HostExtension<clap_host_params_t>(host, CLAP_EXT_PARAMS);
  hostGui = HostExtension<clap_host_gui_t>(host, CLAP_EXT_GUI);
  editor::DefaultSize(1.0, &width, &height);
  for (size_t i = 0; i < shown.size(); ++i) shown[i] = core.Value(i);
}

Gui::~Gui() {
  // The timer first: no callback may reach an editor that is being freed.
  if (timers != nullptr && timer != CLAP_INVALID_ID) timers->unregister_timer(host, timer);
  timer = CLAP_INVALID_ID;
  core.AttachGrainFeed(nullptr);
  view.reset();
}

bool Gui::ApiSupported(const char* api, bool floating) {
  return api != nullptr && !floating && std::strcmp(api, kApi) == 0;
}

const char* Gui::PreferredApi() { return kApi; }

bool Gui::SetScale(double next) {
  if (!(next > 0.0)) return false;
  const bool first = scale == 0.0;
  scale = next;
  if (view) {
    view->SetScale(next);
  } else if (first) {
    // Only the first scale sets the default size; a later one must not overwrite a size chosen
    // since.
    editor::DefaultSize(next, &width, &height);
  }
  return true;
}

bool Gui::GetSize(uint32_t* outWidth, uint32_t* outHeight) const {
  if (outWidth == nullptr || outHeight == nullptr) return false;
  unsigned w = width, h = height;
  if (view) view->GetSize(&w, &h);
  *outWidth = w;
  *outHeight = h;
  return true;
}

bool Gui::AdjustSize(uint32_t* outWidth, uint32_t* outHeight) const {
  if (outWidth == nullptr || outHeight == nullptr) return false;
  unsigned w = *outWidth, h = *outHeight;
  if (view) {
    view->Constrain(&w, &h);
  } else {
    // No editor to ask yet, so fixed minimums apply: 300 x 400 becomes 380 x 400.
    w = std::max(w, 380u);
    h = std::max(h, 250u);
  }
  *outWidth = w;
  *outHeight = h;
  return true;
}

bool Gui::SetSize(uint32_t w, uint32_t h) {
  AdjustSize(&w, &h);
  width = w;
  height = h;
  if (view) view->SetSize(w, h);
  return true;
}

bool Gui::SetParent(const clap_window_t* window) {
  if (window == nullptr || window->api == nullptr || std::strcmp(window->api, kApi) != 0) {
    return false;
  }
  // A second call moves the existing editor to the new window and keeps its feed and timer.
  if (view) {
    view->SetParent(window->uptr);
    return true;
  }
  editor::EditorOptions options;
  options.parent = window->uptr;
  options.scale = scale;
  options.width = width;
  options.height = height;
  try {
    view = editor::Editor::Create(*this, options);
  } catch (...) {
    view.reset();
  }
  if (!view) return false;
  view->UseFeed(&grainFeed);
  // Records left from an earlier editor are stale.
  GrainEvent event;
  DelayPeak peak;
  // Emptied before the feed is attached below, so no record meant for this editor is thrown away.
  while (grainFeed.events.Pop(event)) {
  }
  while (grainFeed.peaks.Pop(peak)) {
  }
  core.AttachGrainFeed(&grainFeed);
  if (core.active()) view->SetSampleRate(core.sampleRate());
  for (size_t i = 0; i < shown.size(); ++i) {
    shown[i] = core.Value(i);
    view->SetValue(i, shown[i]);
  }
  // Without a timer the editor still opens, but OnTimer matches no id and FollowHost never runs.
  if (timers != nullptr && timers->register_timer != nullptr &&
      !timers->register_timer(host, editor::kFramePeriodMs, &timer)) {
    timer = CLAP_INVALID_ID;
  }
  return true;
}

bool Gui::Show() {
  if (!view) return false;
  view->Show();
  return true;
}

bool Gui::Hide() {
  if (!view) return false;
  view->Hide();
  return true;
}

bool Gui::OnTimer(clap_id id) {
  // timer itself is CLAP_INVALID_ID when none is registered, so that id must not match.
  if (id == CLAP_INVALID_ID || id != timer) return false;
  if (view) {
    FollowHost();
    view->Idle();
  }
  return true;
}

void Gui::FollowHost() {
  if (core.active()) view->SetSampleRate(core.sampleRate());
  for (size_t i = 0; i < offeredCount && i < shown.size(); ++i) {
    const double value = core.Value(i);
    if (value != shown[i]) {
      shown[i] = value;
      view->SetValue(i, value);
    }
  }
}

void Gui::Queue(uint16_t type, size_t position, double value) {
  // position is not checked here; the callers test Offers first.
  queue.Push(type, host::kValues[position].id, value);
  // The request lets the host collect the gesture even when it is not processing audio.
  if (hostParams != nullptr && hostParams->request_flush != nullptr) {
    hostParams->request_flush(host);
  }
}

void Gui::BeginEdit(size_t position) {
  if (Offers(position)) Queue(CLAP_EVENT_PARAM_GESTURE_BEGIN, position, 0.0);
}

void Gui::Edit(size_t position, double value) {
  if (!Offers(position)) return;
  core.SetValue(position, value);
  // Read back from the core, which may have adjusted the value. It also keeps FollowHost from
  // sending the editor its own edit on the next timer call.
  shown[position] = core.Value(position);
  Queue(CLAP_EVENT_PARAM_VALUE, position, value);
}

void Gui::EndEdit(size_t position) {
  if (Offers(position)) Queue(CLAP_EVENT_PARAM_GESTURE_END, position, 0.0);
}

bool Gui::RequestSize(unsigned w, unsigned h) {
  if (hostGui == nullptr || hostGui->request_resize == nullptr) return false;
  // Accepted: the editor resizes its own window.
  if (!hostGui->request_resize(host, w, h)) return false;
  // Kept only after the host agreed, so a refusal leaves the old size in place.
  width = w;
  height = h;
  return true;
}

}  // namespace sparvelune::clap
