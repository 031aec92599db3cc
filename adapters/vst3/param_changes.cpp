/*
 * Merges the host's queues by repeatedly taking the earliest pending point. Merge opens a cursor
 * per usable queue, Load keeps one decoded point ready in it, and Emit moves that point to the
 * list or, without room, to the overflow members. The list handed out reads this object through
 * its context pointer, so it must not outlive the merger.
 */
#include "adapters/vst3/param_changes.h"

#include <algorithm>

#include "adapters/vst3/programs.h"
#include "host/plugin_values.h"

namespace sparvelune::vst3 {
namespace {

v3_param_value_queue_cpp* Table(v3_param_value_queue** queue) {
  return reinterpret_cast<v3_param_value_queue_cpp*>(*queue);
}

bool GetChange(const void* context, uint32_t index, host::ValueChange* change) {
  const auto* merger = static_cast<const ChangeMerger*>(context);
  if (index >= merger->size()) return false;
  *change = (*merger)[index];
  return true;
}

}  // namespace

ChangeMerger::ChangeMerger() : merged(kChangeCapacity) {
  Programs();  // built here, so that process only reads the table
}

// Reads the cursor's next point, at floor or later; false when the queue has no more.
bool ChangeMerger::Load(Cursor& cursor, int32_t floor) noexcept {
  while (cursor.next < cursor.points) {
    int32_t offset = 0;
    double normalised = 0.0;
    const int32_t index = cursor.next++;
    if (Table(cursor.queue)->queue.get_point(cursor.queue, index, &offset, &normalised) !=
        kResultOk) {
      // A point the host fails to deliver is skipped; the rest of its queue still counts.
      continue;
    }
    // Offsets 64 then 32 in one queue come out as 64 and 64.
    cursor.offset = std::max(offset, floor);
    cursor.value = cursor.program
                       ? double(ProgramOf(normalised))
                       : host::FromNormalised(host::kValues[cursor.position], normalised);
    return true;
  }
  return false;
}

// One point: a value change, or every value of a program.
void ChangeMerger::Emit(const Cursor& cursor, uint32_t offset) noexcept {
  if (!cursor.program) {
    if (count < kChangeCapacity) {
      merged[count++] = {offset, cursor.position, cursor.value};
    } else {
      // Merge drains a queue before overflowing it and then retires it, so each adds at most one
      // entry and kQueueCapacity entries are enough.
      overflowed[overflows++] = {cursor.position, cursor.value};
    }
    return;
  }
  const auto index = static_cast<size_t>(cursor.value);
  if (index >= Programs().size()) return;
  chosenProgram = static_cast<int32_t>(index);
  // A program goes in whole or not at all; single values that come later may still use the room
  // left.
  if (count + host::kSeedPosition > kChangeCapacity) {
    programOverflow = chosenProgram;
    return;
  }
  const host::ValueSet& values = Programs()[index].values;
  for (size_t i = 0; i < host::kSeedPosition; ++i) merged[count++] = {offset, i, values[i]};
}

void ChangeMerger::Merge(v3_param_changes** changes, uint32_t frames) noexcept {
  count = 0;
  overflows = 0;
  chosenProgram = -1;
  programOverflow = -1;
  uint32_t live = 0;
  if (changes != nullptr && *changes != nullptr) {
    auto* table = reinterpret_cast<v3_param_changes_cpp*>(*changes);
    const int32_t queues = table->changes.get_param_count(changes);
    for (int32_t q = 0; q < queues && live < kQueueCapacity; ++q) {
      v3_param_value_queue** queue = table->changes.get_param_data(changes, q);
      if (queue == nullptr || *queue == nullptr) continue;
      const v3_param_id id = Table(queue)->queue.get_param_id(queue);
      const int32_t position = host::PositionOfId(id);
      if (position < 0 && id != kProgramId) continue;
      Cursor& cursor = cursors[live];
      cursor = Cursor{queue, position < 0 ? 0 : static_cast<size_t>(position), id == kProgramId, 0,
                      Table(queue)->queue.get_point_count(queue)};
      // A queue without a readable point does not advance live, so the next queue reuses its slot.
      if (Load(cursor, 0)) ++live;
    }
  }
  const auto limit = static_cast<int32_t>(std::min<uint32_t>(frames, INT32_MAX));
  while (live > 0) {
    uint32_t first = 0;
    for (uint32_t i = 1; i < live; ++i) {
      // Strictly less, so that at equal offsets the earlier queue wins.
      if (cursors[i].offset < cursors[first].offset) first = i;
    }
    Cursor& cursor = cursors[first];
    // In a block of 512, offset 600 is emitted as 512, while the cursor keeps 600 as the floor for
    // its next point.
    const auto offset = static_cast<uint32_t>(std::min(cursor.offset, limit));
    if (count < kChangeCapacity) {
      Emit(cursor, offset);
    } else {
      // Full: only where the queue ends up counts.
      Cursor last = cursor;
      // A failing Load leaves offset and value alone, so the copy ends on the last readable point.
      while (Load(last, last.offset)) {
      }
      Emit(last, offset);
      // Marks the queue as fully read, so that the Load below fails and the cursor is removed.
      cursor.next = cursor.points;
    }
    if (!Load(cursor, cursor.offset)) {
      // The queue is done; the others keep their order, so that changes at one offset come
      // in the order of their queues.
      std::copy(cursors.begin() + first + 1, cursors.begin() + live, cursors.begin() + first);
      --live;
    }
  }
}

host::ChangeList ChangeMerger::List() const noexcept {
  host::ChangeList list;
  list.get = &GetChange;
  list.context = this;
  list.count = count;
  return list;
}

}  // namespace sparvelune::vst3
