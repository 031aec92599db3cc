// The effect linked into this program, as a host Module with its extended factory, so that the
// Host hands out each instance's in-process interface (ExtensionOf in host/host.h). Header
// only: a program that includes it links the effect (sparvelune_core or sparvelune_core_linked).
#pragma once

#include "host/module.h"
#include "sdk/exports.h"
#include "sdk/extension.h"

namespace sparvelune::host {

inline Module LinkedEffect() {
  return Module::Linked(&VXZOLKDefProps, &LoadEffect, &UnLoadEffect, &LoadEffectExtended);
}

}  // namespace sparvelune::host
