// One block of audio wired for PlugInCore::Process: an input signal that one or two input
// channels both read, and a left and a right output of the same length.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/plugin_core.h"

namespace sparvelune::testing {

class CoreBlock {
 public:
  explicit CoreBlock(std::vector<float> signal, uint32_t inputs = 1)
      : input(std::move(signal)), left(input.size()), right(input.size()) {
    in[0] = in[1] = input.data();
    out[0] = left.data();
    out[1] = right.data();
    block.input32 = in;
    block.inputChannels = inputs;
    block.output32 = out;
    block.outputChannels = 2;
  }
  // The block points into this object.
  CoreBlock(const CoreBlock&) = delete;
  CoreBlock& operator=(const CoreBlock&) = delete;

  std::vector<float> input, left, right;
  host::AudioBlock block;

 private:
  const float* in[2];
  float* out[2];
};

}  // namespace sparvelune::testing
