// The effect linked into the test program, as a host Module (with its extended factory, so
// that host::ExtensionOf answers for the instances a Host loads from it).
#pragma once

#include "host/linked_effect.h"

namespace sparvelune::testing {

inline host::Module LinkedModule() { return host::LinkedEffect(); }

}  // namespace sparvelune::testing
