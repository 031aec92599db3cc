// The block writer under libsndfile: a file written through it holds the bytes libsndfile
// writes to a descriptor itself, for every file type the command writes, and a write the
// kernel refuses comes back as a failure with its reason.
#include "tools/sparvelune/block_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sparvelune::tools {
namespace {

// Over a megabyte of PCM (more than a block in every type but MP3), written in uneven pieces.
constexpr sf_count_t kFrames = 150001;
constexpr sf_count_t kPieces[] = {1, 4096, 8191, 60000};

std::vector<double> Stereo() {
  std::vector<double> samples(static_cast<size_t>(2 * kFrames));
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = 0.9 * std::sin(0.001 * static_cast<double>(i * i % 100003));
  }
  return samples;
}

// Writes the samples into path, through the block writer or through libsndfile's own writes
// to the descriptor.
void WriteFile(const std::string& path, int format, bool blocks) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = format;
  BlockWriter writer(fd);
  SNDFILE* file = blocks ? sf_open_virtual(BlockWriter::io(), SFM_WRITE, &info, &writer)
                         : sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // A float WAV's PEAK chunk carries the time of writing: the two files of a pair are written
  // one after the other and would differ whenever a second boundary falls between them.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_AU) sf_set_string(file, SF_STR_COMMENT, "notes");
  const std::vector<double> samples = Stereo();
  sf_count_t done = 0;
  for (size_t piece = 0; done < kFrames; ++piece) {
    const sf_count_t n = std::min(kPieces[piece % std::size(kPieces)], kFrames - done);
    ASSERT_EQ(sf_writef_double(file, samples.data() + 2 * done, n), n);
    done += n;
  }
  EXPECT_EQ(sf_close(file), 0);
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(writer.error(), 0);
  close(fd);
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BlockWriterTest, FilesHoldTheBytesLibsndfileWritesToADescriptor) {
  const int formats[] = {
      SF_FORMAT_WAV | SF_FORMAT_PCM_24,  SF_FORMAT_WAV | SF_FORMAT_PCM_16,
      SF_FORMAT_WAV | SF_FORMAT_FLOAT,   SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
      SF_FORMAT_FLAC | SF_FORMAT_PCM_24, SF_FORMAT_CAF | SF_FORMAT_PCM_24,
      SF_FORMAT_W64 | SF_FORMAT_PCM_32,  SF_FORMAT_RF64 | SF_FORMAT_DOUBLE,
      SF_FORMAT_AU | SF_FORMAT_PCM_24,   SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
  };
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("block_writer_test." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (int format : formats) {
    SCOPED_TRACE(::testing::Message() << "format 0x" << std::hex << format);
    const std::string own = (folder / "own").string(), blocked = (folder / "blocked").string();
    WriteFile(own, format, false);
    WriteFile(blocked, format, true);
    const std::string expected = Bytes(own);
    EXPECT_GT(expected.size(), size_t{100000});
    EXPECT_TRUE(Bytes(blocked) == expected)
        << "sizes " << Bytes(blocked).size() << " and " << expected.size();
  }
  std::filesystem::remove_all(folder);
}

TEST(BlockWriterTest, RefusedWritesFailWithTheKernelsReason) {
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  BlockWriter writer(fd);
  SNDFILE* file = sf_open_virtual(BlockWriter::io(), SFM_WRITE, &info, &writer);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  const std::vector<double> samples = Stereo();
  // The header and the first samples are held, then the first block meets the full device.
  sf_count_t written = 0;
  for (sf_count_t done = 0; done < kFrames && written == done; done += 8192) {
    written += sf_writef_double(file, samples.data() + 2 * done,
                                std::min<sf_count_t>(8192, kFrames - done));
  }
  EXPECT_LT(written, kFrames);
  sf_close(file);
  EXPECT_FALSE(writer.Flush());
  EXPECT_EQ(writer.error(), ENOSPC);
  close(fd);
}

}  // namespace
}  // namespace sparvelune::tools
