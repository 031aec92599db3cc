// What the editor asks of the plug-in format that embeds it: the format's gestures for an
// edit of a value (LV2 ui:touch and port writes, CLAP parameter gestures, VST3
// beginEdit/performEdit/endEdit), and the host's own presets where the format offers them.
//
// Values are addressed by their position in host::kValues (host/plugin_values.h) and carried
// in their own units (ms, dB, semitones, ...), the same in every format.
//
// Thread: the editor calls these on its own thread (the host's main or UI thread), from inside
// the calls the format makes into the editor (its idle or timer callback, or an event).
#pragma once

#include <cstddef>
#include <string>

namespace sparvelune::editor {

class EditorHost {
 public:
  virtual ~EditorHost() = default;

  // One edit: BeginEdit, any number of Edit, EndEdit, for one value at a time or for several
  // overlapping (a range drags both its bounds).
  virtual void BeginEdit(size_t position) = 0;
  virtual void Edit(size_t position, double value) = 0;
  virtual void EndEdit(size_t position) = 0;

  // Whether the format offers the value at all (LV2 has no tempo ports): controls for values
  // it does not offer are not shown.
  virtual bool Offers(size_t) const { return true; }

  // The host's own presets or programs, listed in the editor's preset menu after the
  // built-in ones. Formats with none return 0.
  virtual size_t HostPresetCount() const { return 0; }
  virtual std::string HostPresetName(size_t) const { return {}; }
  virtual void LoadHostPreset(size_t) {}

  // The editor wants another size (logical pixels times the scale: the window's pixels). The
  // format asks its host; true when the host agreed, and the editor then resizes itself.
  virtual bool RequestSize(unsigned, unsigned) { return false; }
};

}  // namespace sparvelune::editor
