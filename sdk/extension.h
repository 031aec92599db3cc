// The in-process interface of an effect instance: what a program that links the effect (a
// plug-in adapter, the renderer, tests, benchmarks) may ask of an instance beyond the host
// interface of VXEffect. It offers the random generator's state, the effect's dry mix, the
// grain feed (sdk/grain_feed.h), and the report of a parameter change that ran out of memory.
//
// How a program reaches it. The module that makes an instance hands out its extension with it:
// LoadEffectExtended creates the instance exactly as LoadEffect does (the same construction and
// the same host calls) and stores a pointer to the instance's EffectExtension beside it. The
// program keeps the pair; our host library does so for every instance it loads from a linked
// module (host::ExtensionOf in host/host.h).
//
// Why this is sound for any instance, of any module. Nothing converts a VXEffect to the class
// behind it: the extension pointer comes from the code that constructed the object, while it
// still knew the object's own type. An instance that was made another way (by a module loaded
// from a file, whose only exports are the three of sdk/exports.h, or by another module
// altogether) simply has no extension, and a lookup by its address finds none; its memory is
// never read. So a program can ask about any VXEffect it holds without knowing where it came
// from.
//
// The extension lives exactly as long as its instance (UnLoadEffect ends both). It is not a
// host interface: LoadEffectExtended is an ordinary function of the linked effect, kept out of
// the shared module's export table.
//
// Threads: like every operation of an instance, one call at a time, and never while Process
// runs on another thread, except DryMix, which reads no state of the instance.
//
// The C++ standard library only, like the rest of the host interface.
#pragma once

#include <cstdint>

#include "sdk/host_callback.h"
#include "sdk/vx_effect.h"

namespace sparvelune {

class GrainFeed;

class EffectExtension {
 public:
  // The random generator's state. Start seeds it from the clock, so a reproducible run sets
  // it after Start; a run from a given state draws the same grains every time.
  virtual uint32_t RandomState() const noexcept = 0;
  virtual void SetRandomState(uint32_t state) noexcept = 0;

  // What the effect writes to each output for the dry sample dry while no grain sounds (bypass
  // and mute off), for mix in 0 .. 1 as the mix parameter stores it: mix × dry / (mix + 1),
  // computed as Process computes it (subnormal values flushed to zero; a dry sample or a
  // result that is not finite gives 0), before the conversion into the output's format.
  // Reads no state of the instance, so it may be called on any thread at any time, also while
  // the instance is busy elsewhere (a plug-in writing the dry signal while it applies values
  // that reallocate).
  virtual double DryMix(double dry, double mix) const noexcept = 0;

  // Attaches feed (null detaches): from the next Process on, the instance pushes its grain
  // events and delay-line peaks into it (sdk/grain_feed.h). The feed must outlive the
  // attachment. Allocates nothing and never throws. Setup operation: not on the audio thread
  // while Process may run. With no feed attached the instance does no work for one.
  virtual void AttachGrainFeed(GrainFeed* feed) noexcept = 0;

  // Whether a parameter change ran out of memory since the last call: true once after a
  // SetParameter that could not build the buffers its value sizes (the delay's or the grain
  // duration's high bound, the maximum grains), then false until another one fails. The host
  // interface lets no exception out, so this is how an in-process caller learns that the
  // change did not happen: the instance keeps the old value with its old buffers, consistent,
  // and plays on. Allocates nothing.
  virtual bool TakeAllocationFailure() noexcept = 0;

 protected:
  ~EffectExtension() = default;  // the instance owns and ends its extension
};

// The factory of LoadEffectExtended below.
using LoadEffectExtendedFunction = VXEffect* (*)(HostCallback callback, int32_t valueA,
                                                 int32_t valueB, EffectExtension** extension);

// Creates one instance exactly as LoadEffect does; unless extension is null, *extension then
// points to the instance's extension. Null when memory runs out, as from LoadEffect;
// *extension is then left untouched.
// Destroy the instance with UnLoadEffect.
VXEffect* LoadEffectExtended(HostCallback callback, int32_t valueA, int32_t valueB,
                             EffectExtension** extension);

}  // namespace sparvelune
