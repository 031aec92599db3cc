// Reading and writing the values the host exchanges through GetParameter and SetParameter.
// The host's pointer carries no alignment promise for the value's type, so every access
// copies bytes instead of dereferencing a typed pointer.
#pragma once

#include <cstddef>
#include <cstring>

namespace sparvelune {

template <typename T>
T ReadHostValue(const void* value, size_t element = 0) {
  T result;
  std::memcpy(&result, static_cast<const unsigned char*>(value) + element * sizeof(T), sizeof(T));
  return result;
}

template <typename T>
void WriteHostValue(void* value, T item, size_t element = 0) {
  std::memcpy(static_cast<unsigned char*>(value) + element * sizeof(T), &item, sizeof(T));
}

}  // namespace sparvelune
