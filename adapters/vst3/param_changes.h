// The host's IParameterChanges of one process call as one list of value changes in time
// order, for host::PlugInCore::Process. Each queue holds one parameter's points in time
// order, values normalised; the queues are merged (a point that goes back in time is taken at
// its queue's previous offset, ties in queue order), every point of a known id kept and turned
// into its plain value. A point of the program-change parameter (programs.h) becomes a change
// of every value the program sets, at its offset. Queues of unknown ids are skipped.
//
// Merge runs on the audio thread and allocates nothing: the list and the queues' cursors are
// sized at construction. Points beyond kChangeCapacity are not rendered at their offsets; the
// last of each such queue is kept in overflow, for the caller to set after the block.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "adapters/vst3/travesty.h"
#include "host/plugin_core.h"

namespace sparvelune::vst3 {

inline constexpr uint32_t kChangeCapacity = 4096;
inline constexpr uint32_t kQueueCapacity = 128;

class ChangeMerger {
 public:
  ChangeMerger();

  // Reads every queue of changes (null: none) for a block of frames samples; offsets are
  // clamped to 0 .. frames.
  void Merge(v3_param_changes** changes, uint32_t frames) noexcept;

  // The merged changes, valid until the next Merge.
  host::ChangeList List() const noexcept;
  uint32_t size() const noexcept { return count; }
  const host::ValueChange& operator[](uint32_t index) const noexcept { return merged[index]; }

  // The last change of each queue whose points did not all fit (position, plain value).
  struct Overflow {
    size_t position;
    double value;
  };
  uint32_t overflowCount() const noexcept { return overflows; }
  const Overflow& overflow(uint32_t index) const noexcept { return overflowed[index]; }
  // The last program chosen in the block (-1: none), and one whose values did not fit (they
  // come after the overflowing values).
  int32_t lastProgram() const noexcept { return chosenProgram; }
  int32_t overflowProgram() const noexcept { return programOverflow; }

 private:
  struct Cursor {
    v3_param_value_queue** queue = nullptr;
    size_t position = 0;  // in host::kValues (unused for the program)
    bool program = false;
    int32_t next = 0;  // the next point to read
    int32_t points = 0;
    int32_t offset = 0;  // the next point's offset and plain value, while next <= points
    double value = 0.0;
  };
  bool Load(Cursor& cursor, int32_t floor) noexcept;
  void Emit(const Cursor& cursor, uint32_t offset) noexcept;

  std::vector<host::ValueChange> merged;  // kChangeCapacity entries
  uint32_t count = 0;
  std::array<Cursor, kQueueCapacity> cursors{};
  std::array<Overflow, kQueueCapacity> overflowed{};
  uint32_t overflows = 0;
  int32_t chosenProgram = -1;
  int32_t programOverflow = -1;
};

}  // namespace sparvelune::vst3
