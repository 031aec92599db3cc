// The `params` and `presets` commands: what the effect registers, and the built-in presets.
#pragma once

#include <string>

#include "tools/sparvelune/parameter_catalog.h"

namespace sparvelune::tools {

// A table: index, name, short name, kind, limits, default, and under each row its description.
std::string ParametersTable(const ParameterCatalog& catalog);
// One parameter in full: what it does, how it is coupled with other values, the rules of its
// values and how to set it.
std::string ParameterExplanation(const ParameterInfo& info);
// The table as a JSON array, for scripts, with each description.
std::string ParametersJson(const ParameterCatalog& catalog);
// Every built-in preset with its description, in the preset file format.
std::string PresetsListing();

}  // namespace sparvelune::tools
