// A mono file reads as its samples: a sample that is not a number enters as 0 and is counted,
// -0.0 enters as 0.0 in a mixdown and as itself when the channel is picked, and the peak and
// energy cover every sample, wherever it falls in a block. Integer PCM, which the reader
// converts itself, reads as libsndfile reads it, in every width and byte order.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tools/sparvelune/audio_file.h"

namespace sparvelune::tools {
namespace {

// Writes one damaged mono file and reads it twice, as the mixdown (channel 0) and as the picked
// channel 1, each time through a fresh InputFile so that the counts in stats() start over.
TEST(InputFileTest, MonoSamplesWithDamageCountedAndSignedZeros) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> samples(1003);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(0.01 * static_cast<double>(i));
  for (size_t at : {0, 5, 998, 1002}) samples[at] = nan;
  for (size_t at : {2, 1001}) samples[at] = inf;
  samples[7] = -inf;
  for (size_t at : {3, 10, 1000}) samples[at] = -0.0;
  samples[500] = -1.5;  // the peak

  const std::string path = (std::filesystem::temp_directory_path() /
                            ("input_file_test." + std::to_string(getpid()) + ".wav"))
                               .string();
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  // libsndfile adds a PEAK chunk to a float WAV by default; without one, the peak checked below
  // can only come from the samples.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  ASSERT_EQ(sf_writef_double(file, samples.data(), static_cast<sf_count_t>(samples.size())),
            static_cast<sf_count_t>(samples.size()));
  sf_close(file);

  for (int32_t channel : {0, 1}) {
    SCOPED_TRACE(channel);
    InputFile input(path);
    std::vector<double> out(samples.size());
    // Blocks of uneven lengths, so that damage falls at every position of a block.
    size_t done = 0;
    // The lengths add up to 1003 and the blocks start at samples 0, 1, 7 and 408: the NaN at 0 is
    // a block by itself, the -inf at 7 opens one and the NaN at 1002 closes the last.
    for (int64_t block : {1, 6, 401, 595}) {
      ASSERT_EQ(input.ReadMono(out.data() + done, block, channel), block);
      done += static_cast<size_t>(block);
    }
    // A read at the end returns 0 frames. It is aimed at the start of out, so silence written
    // there would fail the comparison below.
    EXPECT_EQ(input.ReadMono(out.data(), 10, channel), 0);
    double energy = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
      // By IEEE rules 0.0 + -0.0 is 0.0, so samples 3, 10 and 1000 lose their sign in the mixdown
      // and keep it when the channel is picked.
      const double expected = !std::isfinite(samples[i]) ? 0.0
                              : channel == 0             ? 0.0 + samples[i]
                                                         : samples[i];
      // Compared as bytes, because == holds 0.0 and -0.0 to be equal.
      EXPECT_EQ(std::memcmp(&out[i], &expected, sizeof expected), 0) << i << ": " << out[i];
      energy += expected * expected;
    }
    // Four NaN, two +inf and one -inf; the negative zeros are not damage.
    EXPECT_EQ(input.stats().nonFinite, 7);
    EXPECT_EQ(input.stats().peak, 1.5);
    EXPECT_NEAR(input.stats().mixEnergy, energy, 1e-12 * energy);
    EXPECT_EQ(input.stats().channelEnergy.at(0), input.stats().mixEnergy);
  }
  std::filesystem::remove(path);
}

// Writes each container, width and channel count with libsndfile, decodes the file through
// libsndfile as the reference, then demands the very same doubles from ReadMono.
TEST(InputFileTest, IntegerPcmReadsAsLibsndfileReadsIt) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("input_file_test." + std::to_string(getpid()) + ".pcm"))
                               .string();
  std::vector<double> samples(2 * 3001);  // both extremes, every bit pattern's neighbourhood
  // Every seventh sample is scaled by 1.5 and can pass full scale: sample 14 is about -1.34,
  // sample 21 about 1.49.
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = std::sin(0.37 * static_cast<double>(i)) * (i % 7 == 0 ? 1.5 : 1.0);
  }
  for (int major : {SF_FORMAT_WAV, SF_FORMAT_AIFF, SF_FORMAT_CAF, SF_FORMAT_W64, SF_FORMAT_RF64,
                    SF_FORMAT_AU}) {
    for (int subtype : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32}) {
      for (int32_t channels : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "format 0x" << std::hex << (major | subtype)
                                          << std::dec << ", " << channels << " channel(s)");
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = channels;
        info.format = major | subtype;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        // Makes the samples past full scale stick at the integer extremes instead of wrapping
        // round.
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        const auto frames = static_cast<sf_count_t>(samples.size()) / channels;
        ASSERT_EQ(sf_writef_double(file, samples.data(), frames), frames);
        sf_close(file);

        // The reference is the decoded file and not samples, whose values rounding and clipping
        // have changed on the way.
        SF_INFO readInfo{};
        file = sf_open(path.c_str(), SFM_READ, &readInfo);
        ASSERT_NE(file, nullptr);
        std::vector<double> decoded(samples.size());
        ASSERT_EQ(sf_readf_double(file, decoded.data(), frames), frames);
        sf_close(file);

        for (int32_t channel = 0; channel <= channels; ++channel) {
          InputFile input(path);
          std::vector<double> out(static_cast<size_t>(frames));
          int64_t done = 0;
          // In stereo these reads take 1, 1000 and 2000 of the 3001 frames; min keeps the last one
          // within out.
          for (int64_t block : {int64_t{1}, int64_t{1000}, frames}) {
            done += input.ReadMono(out.data() + done, std::min(block, frames - done), channel);
          }
          ASSERT_EQ(done, frames);
          for (sf_count_t i = 0; i < frames; ++i) {
            const double* frame = decoded.data() + i * channels;
            double expected = 0.0;
            if (channel > 0) {
              expected = frame[channel - 1];
            } else {
              // The mixdown is the mean of the channels. Integers of at most 32 bits add and halve
              // exactly in a double, so the check can ask for equality.
              for (int32_t c = 0; c < channels; ++c) expected += frame[c];
              expected /= channels;
            }
            ASSERT_EQ(out[static_cast<size_t>(i)], expected) << "channel " << channel << ", " << i;
          }
          EXPECT_FALSE(input.EndedEarly());
        }
      }
    }
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace sparvelune::tools
