// Audio files through libsndfile: an input read as mono frames (mixed down, or one channel),
// and a stereo output written to a temporary file and renamed into place when complete.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/sparvelune/temp_file.h"

namespace sparvelune::tools {

class InputFile {
 public:
  // Throws Failure naming path and libsndfile's reason.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int64_t frames() const { return info.frames; }
  int32_t sampleRate() const { return info.samplerate; }
  int32_t channels() const { return info.channels; }

  // Reads up to count frames as mono into out: channel 1 .. channels() picks one, 0 mixes
  // every channel down (their mean). Returns the frames read; 0 at the end.
  int64_t ReadMono(double* out, int64_t count, int32_t channel);

 private:
  std::string filePath;
  SF_INFO info{};
  SNDFILE* file = nullptr;
  std::vector<double> interleaved;
};

// The libsndfile format for path's extension and a sample type ("" picks the type's usual
// one: 24-bit for PCM files), e.g. SF_FORMAT_WAV | SF_FORMAT_PCM_24. Throws UsageError for an
// extension or sample type the writer does not know, or a pair it cannot store.
int OutputFormat(const std::string& path, const std::string& bits, int32_t sampleRate);

class OutputFile {
 public:
  OutputFile(const std::string& path, int format, int32_t sampleRate);
  ~OutputFile();  // an output not committed leaves nothing behind
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const double* left, const double* right, int64_t count);
  // Finishes the file and renames it onto path.
  void Commit();

 private:
  std::string filePath;
  TempFile temporary;
  SNDFILE* file = nullptr;
  std::vector<double> interleaved;
};

}  // namespace sparvelune::tools
