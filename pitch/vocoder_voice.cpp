// VocoderVoice: allocation and reset of one voice's running state.
#include "pitch/vocoder_voice.h"

#include <algorithm>

namespace sparvelune {

VocoderVoice::VocoderVoice()
    : history(SampleBuffer::ZeroedOnPage(kVocoderFrameLength)),
      sums(SampleBuffer::ZeroedOnPage(kVocoderFrameLength)),
      previousPhase(SampleBuffer::ZeroedOnPage(kVocoderBinCount)),
      lastSpectrum(SampleBuffer::ZeroedOnPage(kVocoderFrameLength)),
      synthesisPhase(SampleBuffer::ZeroedOnPage(kVocoderBinCount)),
      targets(kVocoderBinCount) {}

// Leaves lastSpectrum and targets as they are: phasesRatio at 0 marks the zeroed previousPhase as
// holding for any ratio.
void VocoderVoice::Clear() noexcept {
  for (SampleBuffer* state : {&history, &sums, &previousPhase, &synthesisPhase}) {
    std::fill(state->begin(), state->end(), 0.0);
  }
  phasesRatio = 0.0;
  leadingPhases = 0;
  unitRatio = {};
  start = 0;
}

// sums and both phase arrays still belong to the old signal afterwards, so a voice that may go on
// to hops at another ratio needs Clear instead.
void VocoderVoice::ClearSamples() noexcept {
  std::fill(history.begin(), history.end(), 0.0);
  unitRatio = {};
  start = 0;
}

}  // namespace sparvelune
