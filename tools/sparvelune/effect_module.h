// The effect, linked into the program, as a host module. Every instance the command makes
// comes from here and is driven only through the host interface.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "host/module.h"

namespace sparvelune::tools {

const host::Module& EffectModule();

// Makes a render reproducible: sets the effect's random generator, which Start seeds from the
// clock. The one call the command makes outside the host interface.
void SeedEffect(VXEffect* effect, uint32_t seed);

}  // namespace sparvelune::tools
