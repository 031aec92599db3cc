// The effect linked into the test program, as a host Module.
#pragma once

#include "host/module.h"
#include "sdk/exports.h"

namespace sparvelune::testing {

inline host::Module LinkedModule() {
  return host::Module::Linked(&VXZOLKDefProps, &LoadEffect, &UnLoadEffect);
}

}  // namespace sparvelune::testing
