// The values as the editor's controls print them: short enough for a narrow column, with the
// unit once for a range ("-7.00 – +7.00 st", "500 ms – 2.00 s", "L 100 – R 100"), and the
// typed text read back in the same terms ("2 s", "50 %" for a share shown in percent).
// Formats still give the host its own longer texts (host::ValueToText).
#pragma once

#include <cstddef>
#include <string>

namespace sparvelune::editor {

std::string ShortText(size_t position, double value);
std::string RangeText(size_t lowPosition, double low, size_t highPosition, double high);
// Reads a typed value for a position of host::kValues; false when the text holds none.
bool ParseTyped(size_t position, const std::string& text, double* value);

}  // namespace sparvelune::editor
