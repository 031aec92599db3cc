// The `params` and `presets` commands: what the effect registers, and the built-in presets.
#pragma once

#include <string>

#include "tools/sparvelune/parameter_catalog.h"

namespace sparvelune::tools {

// A table: index, name, short name, kind, limits, default.
std::string ParametersTable(const ParameterCatalog& catalog);
// The same as a JSON array, for scripts.
std::string ParametersJson(const ParameterCatalog& catalog);
// Every built-in preset with its description, in the preset file format.
std::string PresetsListing();

}  // namespace sparvelune::tools
