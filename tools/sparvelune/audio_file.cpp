// Reading and writing audio files with libsndfile.
#include "tools/sparvelune/audio_file.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tools/sparvelune/errors.h"

namespace sparvelune::tools {
namespace {

struct ExtensionFormat {
  const char* extension;
  int major;
  int usualSubtype;
};

// The file types the writer knows, by extension.
constexpr ExtensionFormat kExtensions[] = {
    {"wav", SF_FORMAT_WAV, SF_FORMAT_PCM_24},
    {"wave", SF_FORMAT_WAV, SF_FORMAT_PCM_24},
    {"aif", SF_FORMAT_AIFF, SF_FORMAT_PCM_24},
    {"aiff", SF_FORMAT_AIFF, SF_FORMAT_PCM_24},
    {"aifc", SF_FORMAT_AIFF, SF_FORMAT_PCM_24},
    {"flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_24},
    {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {"oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
    {"caf", SF_FORMAT_CAF, SF_FORMAT_PCM_24},
    {"w64", SF_FORMAT_W64, SF_FORMAT_PCM_24},
    {"rf64", SF_FORMAT_RF64, SF_FORMAT_PCM_24},
    {"au", SF_FORMAT_AU, SF_FORMAT_PCM_24},
    {"snd", SF_FORMAT_AU, SF_FORMAT_PCM_24},
    {"mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
};

struct BitsSubtype {
  const char* name;
  int subtype;
};

constexpr BitsSubtype kBits[] = {
    {"16", SF_FORMAT_PCM_16},   {"24", SF_FORMAT_PCM_24},     {"32", SF_FORMAT_PCM_32},
    {"float", SF_FORMAT_FLOAT}, {"double", SF_FORMAT_DOUBLE},
};

std::string LowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

InputFile::InputFile(const std::string& path) : filePath(path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) throw Failure(path + ": no such file");
  if (std::filesystem::is_directory(path, error)) throw Failure(path + ": is a folder");
  file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    throw Failure(path + ": cannot read it as audio: " + sf_strerror(nullptr));
  }
  if (info.channels < 1 || info.samplerate < 1) {
    sf_close(file);
    throw Failure(path + ": has no audio channels");
  }
}

InputFile::~InputFile() {
  if (file != nullptr) sf_close(file);
}

int64_t InputFile::ReadMono(double* out, int64_t count, int32_t channel) {
  const auto channelCount = static_cast<size_t>(info.channels);
  interleaved.resize(static_cast<size_t>(count) * channelCount);
  const sf_count_t read = sf_readf_double(file, interleaved.data(), count);
  if (read < 0 || (read < count && sf_error(file) != SF_ERR_NO_ERROR)) {
    throw Failure(filePath + ": read error: " + sf_strerror(file));
  }
  for (sf_count_t i = 0; i < read; ++i) {
    const double* frame = interleaved.data() + static_cast<size_t>(i) * channelCount;
    if (channel > 0) {
      out[i] = frame[channel - 1];
    } else {
      double sum = 0.0;
      for (size_t c = 0; c < channelCount; ++c) sum += frame[c];
      out[i] = sum / static_cast<double>(channelCount);
    }
  }
  return read;
}

int OutputFormat(const std::string& path, const std::string& bits, int32_t sampleRate) {
  const std::string extension = LowerExtension(path);
  const ExtensionFormat* type = nullptr;
  for (const ExtensionFormat& candidate : kExtensions) {
    if (extension == candidate.extension) type = &candidate;
  }
  if (type == nullptr) {
    std::string known;
    for (const ExtensionFormat& candidate : kExtensions)
      known += std::string(" .") + candidate.extension;
    throw UsageError(path + ": unknown output type \"." + extension + "\"; known types:" + known);
  }
  int subtype = type->usualSubtype;
  if (!bits.empty()) {
    subtype = 0;
    for (const BitsSubtype& candidate : kBits) {
      if (bits == candidate.name) subtype = candidate.subtype;
    }
    if (subtype == 0) throw UsageError("--bits " + bits + ": expected 16, 24, 32, float or double");
  }
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = type->major | subtype;
  if (!sf_format_check(&info)) {
    const std::string what = bits.empty() ? "stereo at this sampling rate"
                             : (bits == "float" || bits == "double") ? bits + " samples"
                                                                     : bits + "-bit samples";
    throw UsageError(path + ": a ." + extension + " file cannot hold " + what + " (" +
                     std::to_string(sampleRate) + " Hz)");
  }
  return info.format;
}

OutputFile::OutputFile(const std::string& path, int format, int32_t sampleRate)
    : filePath(path), temporary(path) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = format;
  file = sf_open_fd(temporary.fd(), SFM_WRITE, &info, SF_FALSE);
  if (file == nullptr) throw Failure(path + ": cannot write: " + sf_strerror(nullptr));
  // Integer outputs clip grain peaks above full scale instead of wrapping them.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

OutputFile::~OutputFile() {
  if (file != nullptr) sf_close(file);
}

void OutputFile::Write(const double* left, const double* right, int64_t count) {
  interleaved.resize(static_cast<size_t>(count) * 2);
  for (int64_t i = 0; i < count; ++i) {
    interleaved[static_cast<size_t>(2 * i)] = left[i];
    interleaved[static_cast<size_t>(2 * i + 1)] = right[i];
  }
  if (sf_writef_double(file, interleaved.data(), count) != count) {
    throw Failure(filePath + ": cannot write: " + sf_strerror(file));
  }
}

void OutputFile::Commit() {
  const int closed = sf_close(file);
  file = nullptr;
  if (closed != 0) throw Failure(filePath + ": cannot finish writing: " + sf_strerror(nullptr));
  temporary.Commit();
}

}  // namespace sparvelune::tools
