// Audio files through libsndfile: an input read as mono frames (mixed down, or one channel),
// and a stereo output written to a temporary file and renamed into place when complete. "-"
// stands for standard input and standard output.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/sparvelune/block_writer.h"
#include "tools/sparvelune/pcm_bytes.h"
#include "tools/sparvelune/temp_file.h"

namespace sparvelune::tools {

// What reading an input found, for the warnings: samples that were not numbers, and the
// energy of each channel and of their mixdown.
struct InputStats {
  int64_t nonFinite = 0;              // NaN or infinite samples, read as 0
  std::vector<double> channelEnergy;  // sum of squares, per channel
  double mixEnergy = 0.0;             // sum of squares of the mono signal
  double peak = 0.0;                  // of the mono signal
};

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
  int format() const { return info.format; }
  // A text field of the file's metadata (SF_STR_...), or null.
  const char* String(int field) const { return sf_get_string(file, field); }

  // Reads up to count frames as mono into out: channel 1 .. channels() picks one, 0 mixes
  // every channel down (their mean). A sample that is not a finite number is damage, not
  // signal: it is read as 0 and counted. Returns the frames read; 0 at the end.
  int64_t ReadMono(double* out, int64_t count, int32_t channel);
  const InputStats& stats() const { return found; }
  // After the last read: whether the file held fewer frames than its header promised.
  bool EndedEarly() const;

 private:
  // Reads up to count frames of integer PCM into interleaved; returns the frames read, or
  // libsndfile's negative answer.
  sf_count_t ReadPcmFrames(int64_t count);
  // ReadMono's loop for a file of one channel, over the read frames in interleaved.
  void ReadMonoFrames(double* out, int64_t read, int32_t channel);

  std::string filePath;
  InputStats found;
  int64_t framesRead = 0;
  SF_INFO info{};
  SNDFILE* file = nullptr;
  int copyDescriptor = -1;     // standard input's FLAC stream, copied to a file (standard_input.h)
  bool cutInDataSize = false;  // the file ends inside its data chunk's size (riff_check.h)
  std::optional<PcmLayout> pcm;  // set: read as bytes and made doubles here
  std::vector<unsigned char> bytes;
  std::vector<double> interleaved;
};

// The libsndfile format for path's extension and a sample type ("" picks the type's usual
// one: 24-bit for PCM files), e.g. SF_FORMAT_WAV | SF_FORMAT_PCM_24. Throws UsageError for an
// extension or sample type the writer does not know, a sample type given to a compressed type,
// or a pair it cannot store; with sampleRate, also for a rate the type cannot hold.
int OutputFormat(const std::string& path, const std::string& bits,
                 std::optional<int32_t> sampleRate);
// The same for a type named as -t takes it ("au", "wav", "flac", ...).
int OutputFormatOfType(const std::string& type, const std::string& bits,
                       std::optional<int32_t> sampleRate);
// Throws UsageError, beginning with what and ending with a --rate hint, when files of format
// cannot hold stereo at rate (the Opus and MP3 encoders take a few rates only).
void CheckOutputRate(int format, int32_t rate, const std::string& what);

// The sample type of format as --bits names it ("16", "float", ...); "" for compressed types.
std::string BitsOf(int format);
// Whether files of format hold float samples, which keep values beyond full scale.
bool HoldsFloats(int format);
// Whether format can be written to a pipe (its header does not need the length).
bool Streams(int format);
// Whether the command stores text metadata, and so the render record, in files of format
// (libsndfile keeps none in .au and .w64 files; .mp3 files are left without).
bool HasStrings(int format);
// What a render to a type without text metadata lacks, for notes and messages.
inline constexpr const char* kNoRecord =
    "this file type carries no render record (only .wav, .flac, .aiff, .ogg, .opus, .caf and "
    ".rf64 files do), so `sparvelune render --from` cannot repeat it";

// Text stored in the output's metadata, where its type has such fields.
struct OutputStrings {
  std::string software;
  std::string title;
  std::string comment;
};

// A file's format and text metadata, as `sparvelune info` shows them. Throws Failure naming
// path when it is not audio libsndfile reads.
struct FileSummary {
  SF_INFO info{};
  std::string typeName;                                      // "WAV (Microsoft)", ...
  std::string subtypeName;                                   // "Signed 24 bit PCM", ...
  std::vector<std::pair<std::string, std::string>> strings;  // field name, text
  std::string comment;
};
FileSummary SummariseFile(const std::string& path);

class OutputFile {
 public:
  // "-" writes to standard output, directly and without a temporary file.
  OutputFile(const std::string& path, int format, int32_t sampleRate,
             const OutputStrings& strings = {});
  ~OutputFile();  // an output not committed leaves nothing behind
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const double* left, const double* right, int64_t count);
  void WriteInterleaved(const double* frames, int64_t count);
  const std::string& path() const { return filePath; }
  int format() const { return fileFormat; }
  // Finishes the file and renames it onto path.
  void Commit();

 private:
  std::string filePath;
  int fileFormat;
  // The reason a write failed: the kernel's, when the block writer met it, else libsndfile's.
  std::string WriteError(const char* libraryReason) const;

  std::unique_ptr<TempFile> temporary;  // null for standard output
  std::unique_ptr<BlockWriter> blocks;  // writes into temporary
  SNDFILE* file = nullptr;
  int copyDescriptor = -1;     // standard input's FLAC stream, copied to a file (standard_input.h)
  bool cutInDataSize = false;  // the file ends inside its data chunk's size (riff_check.h)
  std::optional<PcmLayout> pcm;  // set: the samples go in as the bytes libsndfile makes of them
  std::vector<double> interleaved;
  std::vector<unsigned char> bytes;
};

}  // namespace sparvelune::tools
