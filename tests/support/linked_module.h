// The effect linked into the test program, as a host Module.
#pragma once

#include "effect/exports.h"
#include "host/module.h"

namespace sparvelune::testing {

inline host::Module LinkedModule() {
  return host::Module::Linked(&VXZOLKDefProps, &LoadEffect, &UnLoadEffect);
}

}  // namespace sparvelune::testing
