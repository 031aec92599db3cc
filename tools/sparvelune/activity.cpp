// The steps of the command on each thread (see activity.h).
#include "tools/sparvelune/activity.h"

#include <exception>
#include <utility>
#include <vector>

namespace sparvelune::tools {
namespace {

thread_local std::vector<std::string> steps;
thread_local std::string failed;

}  // namespace

Activity::Activity(std::string what) : exceptionsAtStart(std::uncaught_exceptions()) {
  steps.push_back(std::move(what));
}

// Moving the step's text allocates nothing, so this is safe while an allocation failure
// unwinds.
Activity::~Activity() {
  if (std::uncaught_exceptions() > exceptionsAtStart && failed.empty()) {
    failed = std::move(steps.back());
  }
  steps.pop_back();
}

std::string Activity::TakeFailed() { return std::exchange(failed, std::string()); }

std::string OutOfMemoryMessage() {
  const std::string step = Activity::TakeFailed();
  return step.empty() ? "out of memory" : "out of memory while " + step;
}

}  // namespace sparvelune::tools
