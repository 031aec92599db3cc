// OwnedArray: a heap array that is allocated zeroed, replaced as a whole and never copied.
// Setup code builds a new array and moves it in; the audio path only indexes into arrays that
// exist, so no resize can happen there.
//
// An array of plain numbers may start on a 4096-byte boundary (ZeroedOnPage). Arrays that a
// loop reads and writes in step then share their offset modulo 4096, so that no load waits
// for a store to another array that only looks like the same place to the processor (the
// address bits below 4096 match), as it can for arrays the heap puts side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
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

  // The same on a 4096-byte boundary, for trivially copyable element types.
  static OwnedArray ZeroedOnPage(int32_t size) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    OwnedArray array;
    if (size > 0) {
      const size_t bytes = sizeof(T) * static_cast<size_t>(size);
      void* block = ::operator new(bytes, kPage);
      std::memset(block, 0, bytes);
      array.items = Items(static_cast<T*>(block), Free{true});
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
  static constexpr std::align_val_t kPage{4096};

  // Frees an array from either factory the way it was allocated.
  struct Free {
    bool onPage = false;
    void operator()(T* array) const noexcept {
      if (onPage) {
        ::operator delete(static_cast<void*>(array), kPage);
      } else {
        delete[] array;
      }
    }
  };
  using Items = std::unique_ptr<T[], Free>;

  Items items;
  int32_t count = 0;
};

using SampleBuffer = OwnedArray<double>;

}  // namespace sparvelune
