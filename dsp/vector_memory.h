// Loads and stores of a whole vector of the compiler's vector extension at any address: a
// memcpy, which the compiler makes one unaligned move. For the kernels written once over a
// vector type and compiled for several instruction sets; everything has internal linkage, so
// those builds never share a definition.
#pragma once

#include <cstring>

namespace sparvelune::vectors {
namespace {

template <class V>
inline V LoadVector(const void* from) {
  V v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

template <class V>
inline void StoreVector(void* to, V v) {
  std::memcpy(to, &v, sizeof v);
}

}  // namespace
}  // namespace sparvelune::vectors
