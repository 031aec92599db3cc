// The parameters as the effect publishes them, and name lookup.
#include "tools/sparvelune/parameter_catalog.h"

#include <cctype>

#include "sdk/parameters.h"
#include "tools/sparvelune/errors.h"

namespace sparvelune::tools {
namespace {

// Letters and digits only, lower case: "Grain Duration [ms]" and "grain-duration-ms" meet.
std::string Compact(const std::string& text) {
  std::string compact;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      compact += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return compact;
}

// The name without its bracketed unit: "Grain Duration [ms]" -> "Grain Duration ".
std::string WithoutUnit(const std::string& name) {
  const size_t bracket = name.find('[');
  return bracket == std::string::npos ? name : name.substr(0, bracket);
}

// A fresh instance's value, as GetParameter reports it in the parameter's kind: the table's
// construction default (nothing for the pin type, the host's).
ParameterValue DefaultValue(const ParameterEntry& entry) {
  ParameterValue value;
  switch (entry.kind) {
    case KindDouble:
      value.low = entry.defaultValue;
      break;
    case KindRange:
      value.low = entry.defaultValue;
      value.high = entry.defaultHigh;
      break;
    case KindInteger:
    case KindSwitch:
      value.integer = DefaultInteger(entry.index);
      break;
    case KindPinType:
      break;
  }
  return value;
}

}  // namespace

const char* KindName(int32_t kind) {
  switch (kind) {
    case KindDouble:
      return "double";
    case KindInteger:
      return "integer";
    case KindRange:
      return "range";
    case KindSwitch:
      return "switch";
    case KindPinType:
      return "pin type";
    default:
      return "unknown";
  }
}

// The effect registers each row of its table: the name the formatter makes of it, its kind and,
// for scalars, its limits as bounds; a range's setter clamps to the row's floor and ceiling; a
// fresh instance holds the row's defaults. So the table gives all of it without an instance,
// which would cost the command most of its start-up (buffers for seconds of input delay).
ParameterCatalog ParameterCatalog::Discover() {
  ParameterCatalog catalog;
  for (const ParameterEntry& entry : kParameters) {
    ParameterInfo info;
    info.index = entry.index;
    char name[kNameCapacity] = {};
    FormatParameterName(entry.nameFormat, name);
    info.name = name;
    // Short names for the command line: what users type, shorter than the registered names
    // and without their units.
    info.shortName = entry.shortName;
    info.kind = entry.kind;
    info.hasLimits =
        entry.kind == KindDouble || entry.kind == KindInteger || entry.kind == KindRange;
    if (info.hasLimits) {
      info.minimum = entry.lower;
      info.maximum = entry.upper;
    }
    info.defaultValue = DefaultValue(entry);
    // The input delay, the grain duration and the maximum number of grains size buffers.
    info.reallocates = entry.reallocates;
    catalog.entries.push_back(std::move(info));
  }
  return catalog;
}

const ParameterInfo& ParameterCatalog::Find(const std::string& name) const {
  const std::string wanted = Compact(name);
  for (const ParameterInfo& info : entries) {
    if (!wanted.empty() && (wanted == Compact(info.name) || wanted == Compact(info.shortName) ||
                            wanted == Compact(WithoutUnit(info.name)))) {
      return info;
    }
  }
  std::string valid;
  for (const ParameterInfo& info : entries) {
    valid += "\n  " + info.shortName + "  (\"" + info.name + "\")";
  }
  throw UsageError("unknown parameter \"" + name + "\"; valid names are:" + valid);
}

}  // namespace sparvelune::tools
