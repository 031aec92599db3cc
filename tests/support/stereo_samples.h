// Left and right samples as a plug-in test host renders them, or as read back from a file.
#pragma once

#include <vector>

namespace sparvelune::testing {

struct StereoSamples {
  std::vector<float> left, right;
};

}  // namespace sparvelune::testing
