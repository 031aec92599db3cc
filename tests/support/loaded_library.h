// Opening a plug-in's shared library by path, as a host does (dlopen, or LoadLibrary on
// Windows), for the test hosts. Only their sources include this: it brings the platform's
// headers with it.
#pragma once

#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace sparvelune::testing {

// The library's handle, or null.
inline void* OpenLibrary(const std::string& path) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
#else
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

// The address of an exported function or datum, or null.
inline void* FindSymbol(void* handle, const char* name) {
#if defined(_WIN32)
  // GetProcAddress hands out every export, data as well, as a function pointer.
  const FARPROC address = GetProcAddress(static_cast<HMODULE>(handle), name);
  void* symbol = nullptr;
  std::memcpy(&symbol, &address, sizeof symbol);
  return symbol;
#else
  return dlsym(handle, name);
#endif
}

// An exported function as the type it has, or null.
template <class Function>
Function FindFunction(void* handle, const char* name) {
  void* address = FindSymbol(handle, name);
  Function function = nullptr;
  std::memcpy(&function, &address, sizeof function);
  return function;
}

inline void CloseLibrary(void* handle) {
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(handle));
#else
  dlclose(handle);
#endif
}

}  // namespace sparvelune::testing
