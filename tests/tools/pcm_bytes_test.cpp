// Integer PCM written as the bytes PcmBytes makes holds what libsndfile writes from the
// doubles themselves with clipping on, in every width and byte order, for samples at the
// limits, past them, at rounding ties, NaN and infinities.
#include "tools/sparvelune/pcm_bytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace sparvelune::tools {
namespace {

std::vector<double> Samples() {
  const double ulp = std::ldexp(1.0, -31);  // one step of the 32-bit integers
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> samples = {
      0.0,
      -0.0,
      1.0,
      -1.0,
      1.0 - ulp,
      1.0 - ulp / 2,
      1.0 - ulp / 4,
      -1.0 + ulp / 2,
      1.0000001,
      -1.0000001,
      2.0,
      -3.5,
      1e300,
      -1e300,
      inf,
      -inf,
      nan,
      -nan,
      1e-300,
      -1e-300,
      ulp / 2,
      -ulp / 2,
      1.5 * ulp,
      -1.5 * ulp,
      2.5 * ulp,
      -2.5 * ulp,
      std::ldexp(1.0, -15),
      std::ldexp(1.0, -16) * 0.999,
      -std::ldexp(1.0, -24),
      0.5,
      -0.25,
  };
  std::mt19937 random(7);
  std::uniform_real_distribution<double> level(-1.2, 1.2);
  for (int i = 0; i < 5000; ++i) samples.push_back(level(random));
  // Four copies, so that each sample falls at every position of a group of four (the copies
  // are 5031 apart), and one more for an odd count in all.
  std::vector<double> copies;
  for (int copy = 0; copy < 4; ++copy) copies.insert(copies.end(), samples.begin(), samples.end());
  copies.push_back(0.125);
  return copies;
}

// A new file of the format at 44.1 kHz, or null.
SNDFILE* OpenForWriting(const std::string& path, int format, int channels) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = channels;
  info.format = format;
  return sf_open(path.c_str(), SFM_WRITE, &info);
}

// The file's bytes, its samples written by libsndfile or as PcmBytes makes them.
std::string Written(const std::string& path, int format, bool raw) {
  const std::vector<double> samples = Samples();
  SNDFILE* file = OpenForWriting(path, format, 1);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (file == nullptr) return "";
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const auto count = static_cast<sf_count_t>(samples.size());
  if (raw) {
    const std::optional<PcmLayout> layout = PcmLayoutOf(file, format);
    EXPECT_TRUE(layout.has_value());
    if (!layout) return "";
    std::vector<unsigned char> bytes(samples.size() * static_cast<size_t>(layout->bytes));
    PcmBytes(samples.data(), samples.size(), *layout, bytes.data());
    const auto size = static_cast<sf_count_t>(bytes.size());
    EXPECT_EQ(sf_write_raw(file, bytes.data(), size), size);
  } else {
    EXPECT_EQ(sf_writef_double(file, samples.data(), count), count);
  }
  sf_close(file);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PcmBytesTest, FilesHoldTheBytesLibsndfileMakesOfTheDoubles) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pcm_bytes_test." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (int major : {SF_FORMAT_WAV, SF_FORMAT_AIFF, SF_FORMAT_CAF, SF_FORMAT_W64, SF_FORMAT_RF64,
                    SF_FORMAT_AU}) {
    for (int subtype : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32}) {
      const int format = major | subtype;
      SCOPED_TRACE(::testing::Message() << "format 0x" << std::hex << format);
      const std::string expected = Written((folder / "doubles").string(), format, false);
      EXPECT_GT(expected.size(), size_t{20000});
      EXPECT_TRUE(Written((folder / "raw").string(), format, true) == expected);
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(PcmBytesTest, OneAtATimeAsInBlocks) {
  const std::vector<double> samples = Samples();
  std::vector<int32_t> block(samples.size());
  ClippedPcmIntegers(samples.data(), block.data(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    int32_t alone = 0;
    ClippedPcmIntegers(&samples[i], &alone, 1);
    EXPECT_EQ(alone, block[i]) << samples[i];
  }
}

TEST(PcmBytesTest, OtherTypesKeepLibsndfilesOwnConversion) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("pcm_bytes_test." + std::to_string(getpid()));
  for (int format : {SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_WAV | SF_FORMAT_DOUBLE,
                     SF_FORMAT_WAV | SF_FORMAT_PCM_U8, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
                     SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SF_FORMAT_OGG | SF_FORMAT_VORBIS}) {
    SNDFILE* file = OpenForWriting(path.string(), format, 2);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_FALSE(PcmLayoutOf(file, format).has_value()) << std::hex << format;
    sf_close(file);
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace sparvelune::tools
