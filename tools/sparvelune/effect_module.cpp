// The linked effect and the seeding of its random generator.
#include "tools/sparvelune/effect_module.h"

#include "engine/plug_in.h"
#include "sdk/exports.h"

namespace sparvelune::tools {

const host::Module& EffectModule() {
  static const host::Module module =
      host::Module::Linked(&VXZOLKDefProps, &LoadEffect, &UnLoadEffect);
  return module;
}

// Every instance comes from LoadEffect, so it is a PlugIn.
void SeedEffect(VXEffect* effect, uint32_t seed) {
  static_cast<PlugIn*>(effect)->SetRandomState(seed);
}

}  // namespace sparvelune::tools
