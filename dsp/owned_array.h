// OwnedArray: a heap array that is allocated zeroed, replaced as a whole and never copied.
// Setup code builds a new array and moves it in; the audio path only indexes into arrays that
// exist, so no resize can happen there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace sparvelune {

template <typename T>
class OwnedArray {
 public:
  OwnedArray() = default;
  OwnedArray(OwnedArray&& other) noexcept
      : items(std::move(other.items)), count(std::exchange(other.count, 0)) {}
  OwnedArray& operator=(OwnedArray&& other) noexcept {
    items = std::move(other.items);
    count = std::exchange(other.count, 0);
    return *this;
  }
  OwnedArray(const OwnedArray&) = delete;
  OwnedArray& operator=(const OwnedArray&) = delete;

  // count value-initialised elements (zeros for numbers); throws std::bad_alloc.
  static OwnedArray Zeroed(int32_t size) {
    OwnedArray array;
    if (size > 0) {
      array.items.reset(new T[static_cast<size_t>(size)]());
      array.count = size;
    }
    return array;
  }

  void Release() noexcept {
    items.reset();
    count = 0;
  }

  int32_t size() const noexcept { return count; }
  T* data() noexcept { return items.get(); }
  const T* data() const noexcept { return items.get(); }
  T& operator[](int32_t i) noexcept { return items[static_cast<size_t>(i)]; }
  const T& operator[](int32_t i) const noexcept { return items[static_cast<size_t>(i)]; }
  T* begin() noexcept { return items.get(); }
  T* end() noexcept { return items.get() + count; }
  const T* begin() const noexcept { return items.get(); }
  const T* end() const noexcept { return items.get() + count; }

 private:
  std::unique_ptr<T[]> items;
  int32_t count = 0;
};

using SampleBuffer = OwnedArray<double>;

}  // namespace sparvelune
