// Fuzz target: an audio file as a user hands it to the renderer, read through libsndfile and
// our own reading after it: what `sparvelune info` prints (the file's type and text fields,
// and the render record in its comment), the checks of InputFile, the mix-down or one channel
// in blocks of ReadMono, and the first samples then through an effect instance on float pins,
// as a render takes them. The input's bytes are the file; most seeds are WAV files, and
// libsndfile tells the type by the bytes. A file is refused with a Failure or a UsageError, or
// read to its end; every sample read is finite (ReadMono reads damage as 0), and so is every
// output sample of the effect.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "host/host.h"
#include "host/linked_effect.h"
#include "host/pin_buffer.h"
#include "sdk/exports.h"
#include "tools/sparvelune/audio_file.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/info_command.h"

namespace sparvelune::fuzz {
namespace {

constexpr int64_t kMaxFrames = 1 << 16;     // read per input
constexpr int64_t kProcessedFrames = 1024;  // of those, through the effect
constexpr int32_t kBlock = 512;

// The input as a file that has a path, in memory.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : descriptor(memfd_create("input", 0)) {
    Check(descriptor >= 0, "memfd_create works");
    for (size_t written = 0; written < size;) {
      const ssize_t n = write(descriptor, data + written, size - written);
      Check(n > 0, "the input is written");
      written += static_cast<size_t>(n);
    }
  }
  ~MemoryFile() { close(descriptor); }
  std::string path() const { return "/proc/self/fd/" + std::to_string(descriptor); }

 private:
  int descriptor;
};

void ProcessThroughEffect(const std::vector<double>& samples, int32_t rate) {
  host::HostConfig config;
  config.record = false;
  config.sampleRate = std::clamp(rate, 1, 48000);
  config.frameSize = 256;
  config.streamFrameLength = 256;
  const host::Module module = host::LinkedEffect();
  host::Host host(module, config);
  host::Instance effect(host);
  double feedback = 1.0;
  effect->SetParameter(12, &feedback, 0);
  double range[2] = {5.0, 20.0};
  effect->SetParameter(5, range, 0);
  effect->SetParameter(9, range, 0);
  double grains = 1000.0;
  effect->SetParameter(15, &grains, 0);
  effect->Start();
  host::Frame frame(host::SampleFormat::Float32, host::SampleFormat::Float32, 256);
  for (size_t offset = 0; offset < samples.size(); offset += 256) {
    const auto n = static_cast<int32_t>(std::min<size_t>(256, samples.size() - offset));
    for (int32_t i = 0; i < n; ++i) frame.input.Set(i, samples[offset + size_t(i)]);
    frame.Process(effect.get(), n);
    for (int32_t i = 0; i < n; ++i) {
      Check(std::isfinite(frame.left.Get(i)) && std::isfinite(frame.right.Get(i)),
            "the effect's output is finite");
    }
  }
}

}  // namespace
}  // namespace sparvelune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sparvelune;
  const fuzz::MemoryFile file(data, size);
  try {
    const std::string info = tools::FileInfo(file.path());
    fuzz::Check(!info.empty(), "a described file has a description");
  } catch (const tools::Failure&) {
  } catch (const tools::UsageError&) {
  }
  std::vector<double> kept;
  int32_t rate = 0;
  try {
    tools::InputFile input(file.path());
    rate = input.sampleRate();
    fuzz::Check(input.channels() >= 1 && rate >= 1, "an opened file has channels and a rate");
    // The mix-down, or one channel chosen by the file's size, as --channel picks it.
    const int32_t channel = static_cast<int32_t>(size % static_cast<size_t>(input.channels() + 1));
    std::vector<double> block(fuzz::kBlock);
    int64_t total = 0;
    while (total < fuzz::kMaxFrames) {
      const int64_t read = input.ReadMono(block.data(), fuzz::kBlock, channel);
      fuzz::Check(read >= 0 && read <= fuzz::kBlock, "a block reads at most its length");
      if (read == 0) break;
      for (int64_t i = 0; i < read; ++i) {
        fuzz::Check(std::isfinite(block[size_t(i)]), "every sample read is finite");
        if (int64_t(kept.size()) < fuzz::kProcessedFrames) kept.push_back(block[size_t(i)]);
      }
      total += read;
    }
  } catch (const tools::Failure&) {
    return 0;
  }
  fuzz::ProcessThroughEffect(kept, rate);
  return 0;
}
