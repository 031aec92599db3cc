// The effect's parameters as it registers them (index, name, kind, bounds), with the limits
// that SetParameter applies to the ranges and the defaults a fresh instance reports, all as
// the effect's parameter table publishes them. Names are looked up here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/sparvelune/parameter_value.h"

namespace sparvelune::tools {

struct ParameterInfo {
  int32_t index = 0;
  std::string name;       // as registered, e.g. "Grain per second"
  std::string shortName;  // kebab-case, e.g. "grains-per-second"
  int32_t kind = 0;       // ParameterKind
  bool hasLimits = false;
  double minimum = 0.0;  // the lowest value SetParameter keeps (a range's low bound)
  double maximum = 0.0;  // the highest value SetParameter keeps (a range's high bound)
  ParameterValue defaultValue;
  bool reallocates = false;  // a change makes the effect allocate buffers (drops grains)
};

// "double", "integer", "range", "switch" or "pin type".
const char* KindName(int32_t kind);

class ParameterCatalog {
 public:
  // From the parameter table (sdk/parameters.h), the one the effect registers: no instance.
  static ParameterCatalog Discover();

  const std::vector<ParameterInfo>& parameters() const { return entries; }
  // By registered name (case-insensitive), by short name or by either one's kebab-case form
  // ("grain-duration", "Grain Duration [ms]", "grain_duration"). Throws UsageError listing
  // every valid name when nothing matches.
  const ParameterInfo& Find(const std::string& name) const;

 private:
  std::vector<ParameterInfo> entries;  // by index
};

}  // namespace sparvelune::tools
