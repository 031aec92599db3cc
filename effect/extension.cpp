// The in-process interface of an instance (sdk/extension.h) and the factory that hands it out.
// An ordinary function of the linked effect: the module's objects are compiled with hidden
// visibility, so the shared module's export table keeps its three exports only.
#include "sdk/extension.h"

#include <new>

#include "effect/plug_in.h"
#include "engine/denormal_guard.h"
#include "engine/output_mix.h"

namespace sparvelune {

// The extension is taken while the object's type is still known, so nothing ever converts a
// VXEffect back to a PlugIn.
VXEffect* LoadEffectExtended(HostCallback callback, int32_t valueA, int32_t valueB,
                             EffectExtension** extension) {
  PlugIn* plugIn = nullptr;
  try {
    plugIn = new PlugIn(callback, valueA, valueB);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (extension != nullptr) *extension = &plugIn->extension();
  return plugIn;
}

uint32_t PlugIn::InProcess::RandomState() const noexcept { return plugIn.RandomState(); }

void PlugIn::InProcess::SetRandomState(uint32_t state) noexcept { plugIn.SetRandomState(state); }

// Under the floating-point state Process works in, so that subnormal values flush alike.
double PlugIn::InProcess::DryMix(double dry, double mix) const noexcept {
  const DenormalGuard flushSubnormals;
  return DryOutput(dry, mix);
}

void PlugIn::InProcess::AttachGrainFeed(GrainFeed* feed) noexcept {
  plugIn.engine.AttachGrainFeed(feed);
}

bool PlugIn::InProcess::TakeAllocationFailure() noexcept {
  const bool failed = plugIn.allocationFailed;
  plugIn.allocationFailed = false;
  return failed;
}

}  // namespace sparvelune
