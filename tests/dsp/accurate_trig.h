// Accurate sine and cosine for judging the fast versions. With glibc these are std::sin and
// std::cos themselves. MinGW links its own x87 versions, whose argument reduction loses
// accuracy for large arguments and next to multiples of pi/2 (thousands of ulp and more); on
// Windows the system C runtime's functions (msvcrt.dll), which reduce correctly, serve instead.
#pragma once

#include <cmath>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace sparvelune::testing_support {

#if defined(_WIN32)
using TrigFunction = double (*)(double);

inline TrigFunction RuntimeFunction(const char* name) {
  HMODULE runtime = GetModuleHandleA("msvcrt.dll");
  if (runtime == nullptr) runtime = LoadLibraryA("msvcrt.dll");
  FARPROC function = runtime != nullptr ? GetProcAddress(runtime, name) : nullptr;
  return function != nullptr ? reinterpret_cast<TrigFunction>(reinterpret_cast<void*>(function))
                             : nullptr;
}

inline double AccurateSin(double x) {
  static const TrigFunction function = RuntimeFunction("sin");
  return function != nullptr ? function(x) : std::sin(x);
}
inline double AccurateCos(double x) {
  static const TrigFunction function = RuntimeFunction("cos");
  return function != nullptr ? function(x) : std::cos(x);
}
#else
inline double AccurateSin(double x) { return std::sin(x); }
inline double AccurateCos(double x) { return std::cos(x); }
#endif

}  // namespace sparvelune::testing_support
