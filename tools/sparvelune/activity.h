// What the command is doing on this thread, so that a failed allocation can say so: an
// Activity names a step for as long as it lives, innermost last. When an exception leaves
// a step, the innermost step it leaves is kept for the handler that catches it (Failed).
#pragma once

#include <string>

namespace sparvelune::tools {

class Activity {
 public:
  // what: a phrase after "while", e.g. "reading the preset file x.txt".
  explicit Activity(std::string what);
  ~Activity();
  Activity(const Activity&) = delete;
  Activity& operator=(const Activity&) = delete;

  // The innermost step that the exception being handled left on this thread ("" when it
  // left none), taken: the next call gives "" until another exception leaves a step.
  static std::string TakeFailed();

 private:
  int exceptionsAtStart;
};

// "out of memory while STEP", or "out of memory" when no step was named.
std::string OutOfMemoryMessage();

}  // namespace sparvelune::tools
