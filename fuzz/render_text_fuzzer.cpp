// Fuzz target: the renderer's two text formats from outside, an automation file ("TIME
// NAME=VALUE" lines) and the render record that an output's metadata carries (read back by
// `sparvelune info` and `render --from`). The first byte picks the format. Each text is either
// refused with a UsageError or read; an automation setting resolves to a parameter and value
// or is refused the same way, with every time finite and within a day; a record written back
// out reads again as the same text.
#include <cmath>
#include <string>

#include "fuzz/fuzz_input.h"
#include "tools/sparvelune/automation.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/parameter_catalog.h"
#include "tools/sparvelune/parameter_value.h"
#include "tools/sparvelune/render_record.h"

namespace sparvelune::fuzz {
namespace {

const tools::ParameterCatalog& Catalog() {
  static const tools::ParameterCatalog catalog = tools::ParameterCatalog::Discover();
  return catalog;
}

void ReadAutomation(const std::string& text) {
  std::vector<tools::TimedSetting> timed;
  try {
    timed = tools::ParseAutomation(text, "fuzz");
  } catch (const tools::UsageError&) {
    return;
  }
  for (const tools::TimedSetting& entry : timed) {
    Check(std::isfinite(entry.seconds) && entry.seconds >= 0.0 && entry.seconds <= 86400.0,
          "an automation time is finite and within a day");
    try {
      const tools::ParameterInfo& info = Catalog().Find(entry.setting.name);
      const tools::ParameterValue value = tools::ParseValue(info, entry.setting.value);
      // What the value's own text reads back as is the value itself.
      Check(tools::ParseValue(info, tools::FormatValue(info, value)) == value,
            "a value reads back as itself");
    } catch (const tools::UsageError&) {
    }
  }
}

void ReadRecord(const std::string& text) {
  tools::RenderRecord record;
  try {
    record = tools::ParseRenderRecord(text, "fuzz");
  } catch (const tools::UsageError&) {
    return;
  }
  const std::string written = tools::FormatRenderRecord(record);
  Check(tools::IsRenderRecord(written), "a written record is a record");
  try {
    Check(tools::FormatRenderRecord(tools::ParseRenderRecord(written, "again")) == written,
          "a written record reads back as itself");
  } catch (const tools::UsageError&) {
    Check(false, "a written record reads again");
  }
}

}  // namespace
}  // namespace sparvelune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    sparvelune::fuzz::ReadAutomation(text);
  } else {
    sparvelune::fuzz::ReadRecord(text);
  }
  return 0;
}
