// Printing the parameters and the presets.
#include "tools/sparvelune/listing.h"

#include <algorithm>

#include "sdk/records.h"
#include "tools/sparvelune/presets.h"

namespace sparvelune::tools {
namespace {

std::string Limits(const ParameterInfo& info) {
  if (info.kind == KindSwitch) return "on|off";
  if (info.kind == KindPinType) return "int16|int32|float32|float64";
  if (!info.hasLimits) return "";
  return FormatNumber(info.minimum) + " .. " + FormatNumber(info.maximum);
}

std::string Default(const ParameterInfo& info) {
  return info.kind == KindPinType ? "host's" : FormatValue(info, info.defaultValue);
}

std::string Pad(const std::string& text, size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string JsonString(const std::string& text) {
  std::string quoted(1, '"');
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string JsonValue(const ParameterInfo& info, const ParameterValue& value) {
  switch (info.kind) {
    case KindRange:
      return std::string(1, '[')
          .append(FormatNumber(value.low))
          .append(", ")
          .append(FormatNumber(value.high))
          .append("]");
    case KindSwitch:
      return value.integer != 0 ? "true" : "false";
    case KindInteger:
      return std::to_string(value.integer);
    case KindDouble:
      return FormatNumber(value.low);
    default:
      return "null";
  }
}

}  // namespace

std::string ParametersTable(const ParameterCatalog& catalog) {
  const std::vector<std::string> heading = {"index", "name",   "short name",
                                            "kind",  "limits", "default"};
  std::vector<std::vector<std::string>> rows = {heading};
  for (const ParameterInfo& info : catalog.parameters()) {
    rows.push_back({std::to_string(info.index), info.name, info.shortName, KindName(info.kind),
                    Limits(info), Default(info)});
  }
  std::vector<size_t> widths(heading.size(), 0);
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string table;
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += i + 1 < row.size() ? Pad(row[i], widths[i] + 2) : row[i];
    }
    table += line + "\n";
  }
  table +=
      "\nRanges are set as LOW:HIGH, switches as on|off. The high bound of the grain duration\n"
      "is also kept at or below the low bound of the input delay.\n";
  return table;
}

std::string ParametersJson(const ParameterCatalog& catalog) {
  std::string json = "[\n";
  for (size_t i = 0; i < catalog.parameters().size(); ++i) {
    const ParameterInfo& info = catalog.parameters()[i];
    json += "  {\"index\": " + std::to_string(info.index) + ", \"name\": " + JsonString(info.name) +
            ", \"short\": " + JsonString(info.shortName) +
            ", \"kind\": " + JsonString(KindName(info.kind));
    if (info.hasLimits) {
      json +=
          ", \"min\": " + FormatNumber(info.minimum) + ", \"max\": " + FormatNumber(info.maximum);
    }
    json += ", \"default\": " + JsonValue(info, info.defaultValue) + "}";
    json += i + 1 < catalog.parameters().size() ? ",\n" : "\n";
  }
  return json + "]\n";
}

std::string PresetsListing() {
  std::string listing;
  for (const BuiltinPreset& preset : BuiltinPresets()) {
    listing +=
        "# " + std::string(preset.name) + ": " + preset.description + "\n" + preset.text + "\n";
  }
  return listing;
}

}  // namespace sparvelune::tools
