// The linked effect and the seeding of its random generator.
#include "tools/sparvelune/effect_module.h"

#include "host/instance_seed.h"
#include "host/linked_effect.h"
#include "sdk/exports.h"

namespace sparvelune::tools {

const host::Module& EffectModule() {
  static const host::Module module = host::LinkedEffect();
  return module;
}

void SeedEffect(VXEffect* effect, uint32_t seed) { host::SeedInstance(*effect, seed); }

}  // namespace sparvelune::tools
