// Discovery of the parameters through the host interface, and name lookup.
#include "tools/sparvelune/parameter_catalog.h"

#include <algorithm>
#include <cctype>

#include "sdk/parameters.h"
#include "tools/sparvelune/effect_module.h"
#include "tools/sparvelune/errors.h"

namespace sparvelune::tools {
namespace {

// Short names for the command line: what users type, shorter than the registered names and
// without their units. The table's for the effect's parameters.
std::string ShortName(int32_t index, const std::string& name) {
  if (IsParameterIndex(index)) return Parameter(index).shortName;
  std::string kebab;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      kebab += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!kebab.empty() && kebab.back() != '-') {
      kebab += '-';
    }
  }
  while (!kebab.empty() && kebab.back() == '-') kebab.pop_back();
  return kebab;
}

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

// The limits a range's setter applies: its floor for the low bound and its ceiling for the
// high bound, as the effect publishes them with its parameters. Asking a scratch instance
// instead (the widest pair leaves them stored) costs an instance for each range, one of them
// with the longest delay line: most of the command's start-up.
void SetRangeLimits(ParameterInfo& info) {
  if (!IsParameterIndex(info.index) || Parameter(info.index).kind != KindRange) return;
  info.hasLimits = true;
  info.minimum = Parameter(info.index).lower;
  info.maximum = Parameter(info.index).upper;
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

ParameterCatalog ParameterCatalog::Discover() {
  host::HostConfig config;
  config.record = false;
  host::Host host(EffectModule(), config);
  host::Instance instance(host);
  if (instance.get() == nullptr) throw Failure("the effect did not create an instance");
  instance->RegisterParameters();

  ParameterCatalog catalog;
  for (const host::RegisteredParameter& registered : host.parameters()) {
    ParameterInfo info;
    info.index = registered.descriptor.index;
    info.name = registered.name;
    info.shortName = ShortName(info.index, info.name);
    info.kind = registered.descriptor.kind;
    if (info.kind == KindDouble || info.kind == KindInteger) {
      info.hasLimits = true;
      info.minimum = registered.bounds.minimum;
      info.maximum = registered.bounds.maximum;
    } else if (info.kind == KindRange) {
      SetRangeLimits(info);
    }
    info.defaultValue = ReadValue(instance.get(), info);
    // The input delay, the grain duration and the maximum number of grains size buffers.
    info.reallocates = IsParameterIndex(info.index) && Parameter(info.index).reallocates;
    catalog.entries.push_back(std::move(info));
  }
  std::sort(catalog.entries.begin(), catalog.entries.end(),
            [](const ParameterInfo& a, const ParameterInfo& b) { return a.index < b.index; });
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
