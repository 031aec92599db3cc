// The built-in presets (presets/builtin.txt) as the root unit's program list, chosen through a
// program-change parameter of their own. A program sets every value of the effect (the seed
// and the tempo values stay as they are). The table is built at the first call of Programs(),
// which a component makes at construction; process only reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/plugin_values.h"

namespace sparvelune::vst3 {

// The program-change parameter's id, after the values' ids; and the program list's id.
inline constexpr uint32_t kProgramId = 3000;
inline constexpr int32_t kProgramListId = 1;

struct Program {
  std::string name;  // "Murmuration"
  host::ValueSet values;
};

const std::vector<Program>& Programs();

// The program a normalised value of the program-change parameter selects, and back.
size_t ProgramOf(double normalised) noexcept;
double NormalisedOfProgram(size_t program) noexcept;

// Sets the values a program holds: every position before the seed's.
void ApplyProgram(const Program& program, host::ValueSet& values) noexcept;

}  // namespace sparvelune::vst3
