/*
 * Opens a shared library, or takes functions already linked in, and presents both as the same
 * function pointers. Load goes through a thin per-platform layer and checks each lookup, so a
 * Module it returns has its three exports set. The library handle has one owner at a time: moves
 * pass it on, and the last owner closes it.
 */
#include "host/module.h"

#include <stdexcept>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace sparvelune::host {
namespace {

#if defined(_WIN32)
void* OpenLibrary(const std::string& path) { return LoadLibraryA(path.c_str()); }
void* FindSymbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
std::string LastError() { return "error " + std::to_string(GetLastError()); }
#else
// RTLD_NOW makes an unresolved symbol fail here rather than at a later call; RTLD_LOCAL keeps the
// module's exports from resolving symbols of libraries loaded afterwards.
void* OpenLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* FindSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void CloseLibrary(void* handle) { dlclose(handle); }
std::string LastError() {
  // dlerror gives null when no error is pending, and a std::string must not be built from null.
  const char* message = dlerror();
  return message != nullptr ? message : "unknown error";
}
#endif

// The cast is unchecked: the caller must pair the name with its true function type.
template <typename Function>
Function Export(void* handle, const char* name, const std::string& path) {
  void* symbol = FindSymbol(handle, name);
  if (symbol == nullptr) {
    throw std::runtime_error(path + ": the module has no export named " + name);
  }
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

Module Module::Load(const std::string& path) {
  Module module;
  module.handle = OpenLibrary(path);
  if (module.handle == nullptr) {
    throw std::runtime_error(path + ": cannot load the module: " + LastError());
  }
  // The handle is already stored, so if a lookup throws, the destructor of the local module closes
  // the library.
  module.defProps = Export<DefPropsFunction>(module.handle, "VXZOLKDefProps", path);
  module.loadEffect = Export<LoadEffectFunction>(module.handle, "LoadEffect", path);
  module.unLoadEffect = Export<UnLoadEffectFunction>(module.handle, "UnLoadEffect", path);
  return module;
}

Module Module::Linked(DefPropsFunction defProps, LoadEffectFunction load,
                      UnLoadEffectFunction unload, LoadEffectExtendedFunction loadExtended) {
  Module module;
  module.defProps = defProps;
  module.loadEffect = load;
  module.unLoadEffect = unload;
  module.loadEffectExtended = loadExtended;
  return module;
}

// Only the handle is cleared in the source; its copied function pointers remain but no longer keep
// the library loaded.
Module::Module(Module&& other) noexcept
    : defProps(other.defProps),
      loadEffect(other.loadEffect),
      unLoadEffect(other.unLoadEffect),
      loadEffectExtended(other.loadEffectExtended),
      handle(std::exchange(other.handle, nullptr)) {}

Module& Module::operator=(Module&& other) noexcept {
  if (this != &other) {
    // The self-move test matters here: without it the object would close its library and keep the
    // stale handle.
    if (handle != nullptr) CloseLibrary(handle);
    defProps = other.defProps;
    loadEffect = other.loadEffect;
    unLoadEffect = other.unLoadEffect;
    loadEffectExtended = other.loadEffectExtended;
    handle = std::exchange(other.handle, nullptr);
  }
  return *this;
}

Module::~Module() {
  if (handle != nullptr) CloseLibrary(handle);
}

}  // namespace sparvelune::host
