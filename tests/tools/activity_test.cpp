// An allocation failure says what the command was doing: the innermost step that the
// exception left, once, on the thread that caught it; steps left without an exception leave
// nothing behind.
#include "tools/sparvelune/activity.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <thread>

namespace sparvelune::tools {
namespace {

void FailInside() {
  const Activity outer("rendering in.wav into out.wav");
  { const Activity done("reading the preset file p.txt"); }
  const Activity inner("holding the samples of in.wav for its picture");
  throw std::bad_alloc();
}

TEST(ActivityTest, AFailedAllocationNamesTheInnermostStepItLeft) {
  try {
    FailInside();
  } catch (const std::bad_alloc&) {
    EXPECT_EQ(OutOfMemoryMessage(),
              "out of memory while holding the samples of in.wav for its picture");
  }
  EXPECT_EQ(OutOfMemoryMessage(), "out of memory");  // taken once
  { const Activity done("describing in.wav"); }
  EXPECT_EQ(OutOfMemoryMessage(), "out of memory");
  // Another thread's failure is its own.
  std::string other;
  std::thread worker([&] {
    try {
      const Activity step("drawing the picture x.png");
      throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
      other = OutOfMemoryMessage();
    }
  });
  worker.join();
  EXPECT_EQ(other, "out of memory while drawing the picture x.png");
  EXPECT_EQ(OutOfMemoryMessage(), "out of memory");
}

}  // namespace
}  // namespace sparvelune::tools
