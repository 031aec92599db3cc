// VocoderVoice: allocation and reset of one voice's running state.
#include "pitch/vocoder_voice.h"

#include <algorithm>

namespace sparvelune {

VocoderVoice::VocoderVoice()
    : history(SampleBuffer::Zeroed(kVocoderFrameLength)),
      sums(SampleBuffer::Zeroed(kVocoderFrameLength)),
      previousPhase(SampleBuffer::Zeroed(kVocoderBinCount)),
      synthesisPhase(SampleBuffer::Zeroed(kVocoderBinCount)),
      targets(kVocoderBinCount) {}

void VocoderVoice::Clear() noexcept {
  for (SampleBuffer* state : {&history, &sums, &previousPhase, &synthesisPhase}) {
    std::fill(state->begin(), state->end(), 0.0);
  }
  unitRatio = {};
  start = 0;
}

void VocoderVoice::ClearSamples() noexcept {
  std::fill(history.begin(), history.end(), 0.0);
  unitRatio = {};
  start = 0;
}

}  // namespace sparvelune
