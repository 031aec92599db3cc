// Module: an effect module's three exports, found by name in a module loaded from a path
// (dlopen, or LoadLibrary on Windows) or taken from an effect linked into the program. A linked
// effect may also bring its extended factory (sdk/extension.h), through which the host hands
// out each instance's in-process interface (ExtensionOf in host/host.h).
#pragma once

#include <string>

#include "sdk/exports.h"
#include "sdk/extension.h"

namespace sparvelune::host {

class Module {
 public:
  // Loads the module at path and looks up the three exports; throws std::runtime_error
  // naming the path and what failed.
  static Module Load(const std::string& path);
  // The exports of an effect linked into this program, and its extended factory if it has one
  // (null: none). A module loaded from a path never has one.
  static Module Linked(DefPropsFunction defProps, LoadEffectFunction load,
                       UnLoadEffectFunction unload,
                       LoadEffectExtendedFunction loadExtended = nullptr);

  Module(Module&& other) noexcept;
  Module& operator=(Module&& other) noexcept;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module();

  DefPropsFunction defProps = nullptr;
  LoadEffectFunction loadEffect = nullptr;
  UnLoadEffectFunction unLoadEffect = nullptr;
  LoadEffectExtendedFunction loadEffectExtended = nullptr;  // used in place of loadEffect

 private:
  Module() = default;
  void* handle = nullptr;  // null for a linked effect
};

}  // namespace sparvelune::host
