// OwnedArray::ZeroedOnPage: zeroed arrays on a 4096-byte boundary, freed the way they were
// allocated when replaced, moved or destroyed (the sanitizer build checks the pairing).
#include "dsp/owned_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace sparvelune {
namespace {

TEST(OwnedArray, ZeroedOnPageStartsOnAPageAndMovesAndFreesLikeAnyOther) {
  for (const int32_t size : {1, 513, 1024, 100000}) {
    SampleBuffer array = SampleBuffer::ZeroedOnPage(size);
    ASSERT_EQ(array.size(), size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array.data()) % 4096, 0u) << size;
    for (double x : array) ASSERT_EQ(x, 0.0);
    array[size - 1] = 1.0;  // the sanitizer checks the extent

    SampleBuffer moved = std::move(array);
    EXPECT_EQ(array.size(), 0);
    EXPECT_EQ(moved[size - 1], 1.0);
    moved = SampleBuffer::Zeroed(size);  // an array of the other kind takes its place
    array = SampleBuffer::ZeroedOnPage(size);
    array.Release();
    EXPECT_EQ(array.data(), nullptr);
  }
  EXPECT_EQ(SampleBuffer::ZeroedOnPage(0).data(), nullptr);
  const auto bytes = OwnedArray<uint8_t>::ZeroedOnPage(3);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.data()) % 4096, 0u);
}

}  // namespace
}  // namespace sparvelune
