/*
 * Expands the built-in presets into full value sets, once, and converts between a program's index
 * and the host's 0 to 1 scale.
 */
#include "adapters/vst3/programs.h"

#include <algorithm>
#include <cmath>

#include "presets/builtin_presets.h"

namespace sparvelune::vst3 {

const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = [] {
    std::vector<Program> made;
    for (const presets::Preset& preset : presets::BuiltinPresets()) {
      // Starting from the defaults fills the positions from the seed on, which the loop leaves
      // out.
      Program program{preset.Label(), host::DefaultValueSet()};
      for (size_t i = 0; i < host::kSeedPosition; ++i) {
        const host::ValueInfo& value = host::kValues[i];
        const auto parameter = static_cast<size_t>(value.parameter);
        program.values[i] =
            host::Sanitize(value, value.bound == host::Bound::High ? preset.high[parameter]
                                                                   : preset.low[parameter]);
      }
      made.push_back(std::move(program));
    }
    return made;
  }();
  return programs;
}

size_t ProgramOf(double normalised) noexcept {
  const size_t count = Programs().size();
  // Written as a negation so that NaN also selects program 0.
  if (count < 2 || !(normalised > 0.0)) return 0;
  // With 5 programs, 0.6 gives 2.4 and so index 2.
  const double step = std::round(std::min(normalised, 1.0) * double(count - 1));
  return static_cast<size_t>(step);
}

double NormalisedOfProgram(size_t program) noexcept {
  const size_t count = Programs().size();
  // Index 2 of 5 gives 0.5, which ProgramOf turns back into 2; fewer than two programs would
  // divide by zero or wrap.
  return count < 2 ? 0.0 : double(std::min(program, count - 1)) / double(count - 1);
}

void ApplyProgram(const Program& program, host::ValueSet& values) noexcept {
  std::copy_n(program.values.begin(), host::kSeedPosition, values.begin());
}

}  // namespace sparvelune::vst3
