// Reading and writing audio files with libsndfile.
#include "tools/sparvelune/audio_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/output_target.h"
#include "tools/sparvelune/pcm_bytes.h"
#include "tools/sparvelune/riff_check.h"
#include "tools/sparvelune/standard_input.h"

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

const ExtensionFormat* FindType(const std::string& extension) {
  for (const ExtensionFormat& candidate : kExtensions) {
    if (extension == candidate.extension) return &candidate;
  }
  return nullptr;
}

std::string KnownTypes() {
  std::string known;
  for (const ExtensionFormat& candidate : kExtensions)
    known += std::string(" ") + candidate.extension;
  return known;
}

bool Compressed(int subtype) {
  return subtype == SF_FORMAT_VORBIS || subtype == SF_FORMAT_OPUS ||
         subtype == SF_FORMAT_MPEG_LAYER_III;
}

// The rates the Opus and MP3 encoders take; libsndfile's format check passes them at any.
bool OneOf(int32_t rate, std::initializer_list<int32_t> rates) {
  return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

// rate unset: the input's rate will decide, and CheckOutputRate checks it then.
int FormatOf(const ExtensionFormat& type, const std::string& what, const std::string& bits,
             std::optional<int32_t> rate) {
  int subtype = type.usualSubtype;
  if (!bits.empty()) {
    subtype = 0;
    for (const BitsSubtype& candidate : kBits) {
      if (bits == candidate.name) subtype = candidate.subtype;
    }
    if (subtype == 0) throw UsageError("--bits " + bits + ": expected 16, 24, 32, float or double");
    if (Compressed(type.usualSubtype)) {
      throw UsageError(what +
                       " holds compressed audio, not samples of a size: --bits does not "
                       "apply to it; leave --bits out");
    }
  }
  const int format = type.major | subtype;
  if (rate) {
    CheckOutputRate(format, *rate, what);
    return format;
  }
  SF_INFO info{};
  info.samplerate = 48000;  // a rate every type takes
  info.channels = 2;
  info.format = format;
  if (!sf_format_check(&info)) {
    const std::string held = bits.empty()                            ? "stereo"
                             : (bits == "float" || bits == "double") ? bits + " samples"
                                                                     : bits + "-bit samples";
    throw UsageError(what + " cannot hold " + held);
  }
  return format;
}

// A data chunk that libsndfile found shorter than its header says: "data : 352800 (should be
// 198778)" in its log (WAV and its relatives; "SSND" in AIFF).
bool LogShowsShortData(SNDFILE* file) {
  std::string log(16384, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  std::istringstream lines(log.c_str());
  std::string line;
  while (std::getline(lines, line)) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    const std::string chunk = line.substr(start, 4);
    if ((chunk == "data" || chunk == "SSND") && line.find("(should be ") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The walk of riff_check.h over the file open on fd from its current offset on: a regular
// file by its bytes, a pipe by the first bytes waiting in it (start).
RiffFindings CheckRiff(int fd, const std::string& start) {
  struct stat about {};
  if (fstat(fd, &about) != 0) return {};
  if (!S_ISREG(about.st_mode)) {
    return WalkRiffChunks(
        [&](int64_t offset, unsigned char* to, int64_t count) -> int64_t {
          const int64_t held = static_cast<int64_t>(start.size());
          if (offset >= held) return 0;
          const int64_t n = std::min(count, held - offset);
          std::memcpy(to, start.data() + offset, static_cast<size_t>(n));
          return n;
        },
        static_cast<int64_t>(start.size()));
  }
  const off_t base = lseek(fd, 0, SEEK_CUR);
  if (base < 0) return {};
  return WalkRiffChunks(
      [&](int64_t offset, unsigned char* to, int64_t count) -> int64_t {
        const ssize_t got = pread(fd, to, static_cast<size_t>(count), base + offset);
        return got > 0 ? got : 0;
      },
      static_cast<int64_t>(about.st_size) - base);
}

// Refuses a file that would make libsndfile read forever (riff_check.h).
void RefuseEndlessFile(const RiffFindings& found, const std::string& name) {
  if (!found.endlessList) return;
  throw Failure(name + ": damaged: a part of the LIST chunk at byte " +
                std::to_string(found.listOffset) +
                " claims 2 GiB or more, which libsndfile would read in an endless loop; not read");
}

// The first bytes of a WAV file's header, as much as a pipe always holds (one page).
constexpr size_t kPipeHeaderBytes = 4096;

}  // namespace

InputFile::InputFile(const std::string& path) : filePath(path) {
  if (path == "-") {
    filePath = "standard input";
    const InputDescriptor input = OpenStandardInput();
    if (input.owned) copyDescriptor = input.fd;
    try {
      RefuseEndlessFile(
          CheckRiff(input.fd, input.owned ? "" : PeekPipe(input.fd, kPipeHeaderBytes)), filePath);
    } catch (...) {
      if (copyDescriptor >= 0) close(copyDescriptor);
      throw;
    }
    file = sf_open_fd(input.fd, SFM_READ, &info, SF_FALSE);
  } else {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) throw Failure(path + ": no such file");
    if (std::filesystem::is_directory(path, error)) throw Failure(path + ": is a folder");
    // A regular file is walked through a descriptor of its own; a FIFO is opened once (a
    // second opening could miss what its writer sends meanwhile) and its first page walked.
    struct stat about {};
    const bool regular = stat(path.c_str(), &about) == 0 && S_ISREG(about.st_mode);
    const bool fifo = !regular && S_ISFIFO(about.st_mode);
    const int fd = regular || fifo ? open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd >= 0 && regular) {
      const RiffFindings walked = CheckRiff(fd, "");
      close(fd);
      RefuseEndlessFile(walked, path);
      cutInDataSize = walked.cutInDataSize;
    }
    if (fd >= 0 && fifo) {
      try {
        RefuseEndlessFile(CheckRiff(fd, PeekPipe(fd, kPipeHeaderBytes)), path);
      } catch (...) {
        close(fd);
        throw;
      }
      file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
      if (file == nullptr) close(fd);
    } else {
      file = sf_open(path.c_str(), SFM_READ, &info);
    }
  }
  if (file == nullptr) {
    const std::string reason = sf_strerror(nullptr);
    if (copyDescriptor >= 0) close(copyDescriptor);
    throw Failure(filePath + ": cannot read it as audio: " + reason);
  }
  if (info.channels < 1 || info.samplerate < 1) {
    sf_close(file);
    if (copyDescriptor >= 0) close(copyDescriptor);
    throw Failure(filePath + ": has no audio channels");
  }
  found.channelEnergy.assign(static_cast<size_t>(info.channels), 0.0);
  pcm = PcmLayoutOf(file, info.format);
}

bool InputFile::EndedEarly() const {
  const bool lengthKnown = info.frames >= 0 && info.frames < (int64_t{1} << 40);
  return (lengthKnown && framesRead < info.frames) || cutInDataSize || LogShowsShortData(file);
}

InputFile::~InputFile() {
  if (file != nullptr) sf_close(file);
  if (copyDescriptor >= 0) close(copyDescriptor);
}

int64_t InputFile::ReadMono(double* out, int64_t count, int32_t channel) {
  const auto channelCount = static_cast<size_t>(info.channels);
  interleaved.resize(static_cast<size_t>(count) * channelCount);
  const sf_count_t read =
      pcm ? ReadPcmFrames(count) : sf_readf_double(file, interleaved.data(), count);
  if (read < 0 || (read < count && sf_error(file) != SF_ERR_NO_ERROR)) {
    throw Failure(filePath + ": read error: " + sf_strerror(file));
  }
  framesRead += read;
  if (channelCount == 1 && channel <= 1) {
    ReadMonoFrames(out, read, channel);
    return read;
  }
  for (sf_count_t i = 0; i < read; ++i) {
    double* frame = interleaved.data() + static_cast<size_t>(i) * channelCount;
    for (size_t c = 0; c < channelCount; ++c) {
      if (!std::isfinite(frame[c])) {
        frame[c] = 0.0;
        ++found.nonFinite;
      }
      found.channelEnergy[c] += frame[c] * frame[c];
    }
    if (channel > 0) {
      out[i] = frame[channel - 1];
    } else {
      double sum = 0.0;
      for (size_t c = 0; c < channelCount; ++c) sum += frame[c];
      out[i] = sum / static_cast<double>(channelCount);
      // Finite samples near the largest double can add up beyond it: their mean is finite,
      // taken then as the sum of each one's share.
      if (!std::isfinite(out[i])) {
        out[i] = 0.0;
        for (size_t c = 0; c < channelCount; ++c) {
          out[i] += frame[c] / static_cast<double>(channelCount);
        }
        const double largest = std::numeric_limits<double>::max();
        out[i] = std::clamp(out[i], -largest, largest);  // rounding of the shares aside
      }
    }
    found.mixEnergy += out[i] * out[i];
    found.peak = std::max(found.peak, std::fabs(out[i]));
  }
  return read;
}

// Integer PCM read as its bytes and made doubles here: a whole block in one read, where
// libsndfile would read and convert a few kilobytes at a time. The doubles are exact (an
// integer times a power of two), so they are those libsndfile gives.
sf_count_t InputFile::ReadPcmFrames(int64_t count) {
  const auto frameBytes = static_cast<sf_count_t>(info.channels) * pcm->bytes;
  bytes.resize(static_cast<size_t>(count * frameBytes));
  const sf_count_t got = sf_read_raw(file, bytes.data(), count * frameBytes);
  if (got < 0) return got;
  const sf_count_t frames = got / frameBytes;
  PcmDoubles(bytes.data(), static_cast<size_t>(frames) * static_cast<size_t>(info.channels), *pcm,
             interleaved.data());
  return frames;
}

// A mono file: the general loop of ReadMono for one channel, with the sums held in locals. A
// mix-down of the one channel is its sample plus 0.0 divided by 1, as there (-0.0 enters as
// 0.0). The mono signal is the channel, so one sum of squares is both energies. It and the peak
// run in four lanes, so that the loop does not wait on one addition per sample: a maximum is
// the same in any order, and the energies only decide the warning for a mixdown of channels.
void InputFile::ReadMonoFrames(double* out, int64_t read, int32_t channel) {
  constexpr int64_t kLanes = 4;
  int64_t nonFinite = 0;
  double energy[kLanes] = {found.mixEnergy, 0.0, 0.0, 0.0};
  double peak[kLanes] = {found.peak, found.peak, found.peak, found.peak};
  const auto take = [&](int64_t i, int64_t lane) {
    double sample = interleaved[static_cast<size_t>(i)];
    if (!std::isfinite(sample)) {
      sample = 0.0;
      ++nonFinite;
    }
    out[i] = channel > 0 ? sample : (0.0 + sample) / 1.0;
    energy[lane] += out[i] * out[i];
    peak[lane] = std::max(peak[lane], std::fabs(out[i]));
  };
  int64_t i = 0;
#if defined(__SSE2__)
  // The same four lanes in two vectors. A sample is finite when taking it from itself gives
  // zero (infinities and NaN give NaN); the others are masked to 0.
  const double* in = interleaved.data();
  const __m128d zero = _mm_setzero_pd();
  const __m128d sign = _mm_set1_pd(-0.0);
  __m128d energies[2] = {_mm_loadu_pd(energy), _mm_loadu_pd(energy + 2)};
  __m128d peaks[2] = {_mm_loadu_pd(peak), _mm_loadu_pd(peak + 2)};
  __m128i damaged = _mm_setzero_si128();
  for (; i + kLanes <= read; i += kLanes) {
    for (int half = 0; half < 2; ++half) {
      __m128d sample = _mm_loadu_pd(in + i + 2 * half);
      const __m128d difference = _mm_sub_pd(sample, sample);
      const __m128d finite = _mm_cmpeq_pd(difference, zero);
      // A comparison that holds is all ones, -1 as an integer.
      damaged = _mm_sub_epi64(damaged, _mm_castpd_si128(_mm_cmpneq_pd(difference, zero)));
      sample = _mm_and_pd(sample, finite);
      if (channel <= 0) sample = _mm_add_pd(zero, sample);
      _mm_storeu_pd(out + i + 2 * half, sample);
      energies[half] = _mm_add_pd(energies[half], _mm_mul_pd(sample, sample));
      peaks[half] = _mm_max_pd(_mm_andnot_pd(sign, sample), peaks[half]);
    }
  }
  _mm_storeu_pd(energy, energies[0]);
  _mm_storeu_pd(energy + 2, energies[1]);
  _mm_storeu_pd(peak, peaks[0]);
  _mm_storeu_pd(peak + 2, peaks[1]);
  int64_t counts[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(counts), damaged);
  nonFinite += counts[0] + counts[1];
#endif
  for (; i + kLanes <= read; i += kLanes) {
    for (int64_t lane = 0; lane < kLanes; ++lane) take(i + lane, lane);
  }
  for (; i < read; ++i) take(i, 0);
  found.nonFinite += nonFinite;
  found.mixEnergy = (energy[0] + energy[1]) + (energy[2] + energy[3]);
  found.channelEnergy[0] = found.mixEnergy;
  found.peak = std::max(std::max(peak[0], peak[1]), std::max(peak[2], peak[3]));
}

void CheckOutputRate(int format, int32_t rate, const std::string& what) {
  const std::string hz = std::to_string(rate) + " Hz";
  const int subtype = format & SF_FORMAT_SUBMASK;
  if (subtype == SF_FORMAT_OPUS && !OneOf(rate, {8000, 12000, 16000, 24000, 48000})) {
    throw UsageError(what + " holds 8000, 12000, 16000, 24000 or 48000 Hz only, not " + hz +
                     "; choose one with --rate");
  }
  if (subtype == SF_FORMAT_MPEG_LAYER_III &&
      !OneOf(rate, {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})) {
    throw UsageError(what + " holds 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or " +
                     "48000 Hz only, not " + hz + "; resample with --rate 48000 (or --rate 44100)");
  }
  // The FLAC encoder takes any rate up to 65535 Hz and multiples of 10 Hz up to 655350 Hz (what
  // its frame headers can state); libsndfile's format check passes the others.
  if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC &&
      (rate > 655350 || (rate > 65535 && rate % 10 != 0))) {
    throw UsageError(what + " holds rates up to 65535 Hz and multiples of 10 Hz up to 655350 Hz, " +
                     "not " + hz + "; choose another rate with --rate");
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = format;
  if (!sf_format_check(&info)) {
    const std::string bits = BitsOf(format);
    const std::string held = bits.empty()                            ? "stereo"
                             : (bits == "float" || bits == "double") ? bits + " samples"
                                                                     : bits + "-bit samples";
    throw UsageError(what + " cannot hold " + held + " at " + hz +
                     "; choose another rate with --rate, or another type");
  }
}

int OutputFormat(const std::string& path, const std::string& bits,
                 std::optional<int32_t> sampleRate) {
  const std::string extension = LowerExtension(path);
  const ExtensionFormat* type = FindType(extension);
  if (type == nullptr) {
    throw UsageError(path + ": unknown output type \"." + extension +
                     "\"; known types:" + KnownTypes());
  }
  return FormatOf(*type, path + ": a ." + extension + " file", bits, sampleRate);
}

int OutputFormatOfType(const std::string& name, const std::string& bits,
                       std::optional<int32_t> sampleRate) {
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const ExtensionFormat* type = FindType(lower);
  if (type == nullptr) {
    throw UsageError("-t " + name + ": unknown output type; known types:" + KnownTypes());
  }
  return FormatOf(*type, "-t " + name + ": a ." + lower + " file", bits, sampleRate);
}

std::string BitsOf(int format) {
  for (const BitsSubtype& candidate : kBits) {
    if ((format & SF_FORMAT_SUBMASK) == candidate.subtype) return candidate.name;
  }
  return "";
}

bool HoldsFloats(int format) {
  const int subtype = format & SF_FORMAT_SUBMASK;
  return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

bool Streams(int format) {
  const int major = format & SF_FORMAT_TYPEMASK;
  return major == SF_FORMAT_AU || major == SF_FORMAT_OGG;
}

bool HasStrings(int format) {
  const int major = format & SF_FORMAT_TYPEMASK;
  return major != SF_FORMAT_AU && major != SF_FORMAT_W64 && major != SF_FORMAT_MPEG;
}

FileSummary SummariseFile(const std::string& path) {
  InputFile probe(path);  // the same checks and messages as an input
  FileSummary summary;
  summary.info.frames = probe.frames();
  summary.info.samplerate = probe.sampleRate();
  summary.info.channels = probe.channels();
  summary.info.format = probe.format();
  for (const auto& [format, name] :
       {std::pair{summary.info.format & SF_FORMAT_TYPEMASK, &summary.typeName},
        std::pair{summary.info.format & SF_FORMAT_SUBMASK, &summary.subtypeName}}) {
    SF_FORMAT_INFO about{};
    about.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &about, sizeof about) == 0 &&
        about.name != nullptr) {
      *name = about.name;
    }
  }
  const std::pair<int, const char*> fields[] = {
      {SF_STR_TITLE, "title"},     {SF_STR_ARTIST, "artist"},     {SF_STR_ALBUM, "album"},
      {SF_STR_DATE, "date"},       {SF_STR_SOFTWARE, "software"}, {SF_STR_COPYRIGHT, "copyright"},
      {SF_STR_LICENSE, "license"}, {SF_STR_GENRE, "genre"},       {SF_STR_TRACKNUMBER, "track"}};
  for (const auto& [field, name] : fields) {
    const char* text = probe.String(field);
    if (text != nullptr && *text != '\0') summary.strings.emplace_back(name, text);
  }
  const char* comment = probe.String(SF_STR_COMMENT);
  if (comment != nullptr) summary.comment = comment;
  return summary;
}

OutputFile::OutputFile(const std::string& path, int format, int32_t sampleRate,
                       const OutputStrings& strings)
    : filePath(path == "-" ? "standard output" : path), fileFormat(format) {
  const bool stream = path != "-" && TargetOf(path) == OutputTarget::Stream;
  if (path != "-" && !stream) temporary = std::make_unique<TempFile>(path);
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = format;
  if (temporary) {
    blocks = std::make_unique<BlockWriter>(temporary->fd());
    file = sf_open_virtual(BlockWriter::io(), SFM_WRITE, &info, blocks.get());
  } else if (stream) {
    // A device or FIFO is written to as it is, never created or replaced (no O_CREAT).
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw Failure(filePath + ": cannot write: " + std::strerror(errno));
    if (isatty(fd) == 1) {
      close(fd);
      throw Failure(filePath + ": is a terminal; send the output to a pipe or a file");
    }
    file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file == nullptr) close(fd);
  } else {
    file = sf_open_fd(STDOUT_FILENO, SFM_WRITE, &info, SF_FALSE);
  }
  if (file == nullptr) throw Failure(filePath + ": cannot write: " + sf_strerror(nullptr));
  // Integer outputs clip grain peaks above full scale instead of wrapping them.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  pcm = PcmLayoutOf(file, format);
  // A float WAV's peak chunk carries the time of writing; without it the same render gives
  // the same bytes.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  if (HasStrings(format)) {
    const std::pair<int, const std::string*> fields[] = {{SF_STR_SOFTWARE, &strings.software},
                                                         {SF_STR_TITLE, &strings.title},
                                                         {SF_STR_COMMENT, &strings.comment}};
    for (const auto& [field, text] : fields) {
      if (!text->empty()) sf_set_string(file, field, text->c_str());
    }
  }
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
  WriteInterleaved(interleaved.data(), count);
}

void OutputFile::WriteInterleaved(const double* frames, int64_t count) {
  if (pcm) {
    const auto samples = static_cast<size_t>(count) * 2;
    bytes.resize(samples * static_cast<size_t>(pcm->bytes));
    PcmBytes(frames, samples, *pcm, bytes.data());
    const auto size = static_cast<sf_count_t>(bytes.size());
    if (sf_write_raw(file, bytes.data(), size) != size) {
      throw Failure(filePath + ": cannot write: " + WriteError(sf_strerror(file)));
    }
    return;
  }
  if (sf_writef_double(file, frames, count) != count) {
    throw Failure(filePath + ": cannot write: " + WriteError(sf_strerror(file)));
  }
}

std::string OutputFile::WriteError(const char* libraryReason) const {
  return blocks && blocks->error() != 0 ? std::strerror(blocks->error()) : libraryReason;
}

void OutputFile::Commit() {
  const int closed = sf_close(file);
  file = nullptr;
  if (closed != 0) {
    throw Failure(filePath + ": cannot finish writing: " + WriteError(sf_strerror(nullptr)));
  }
  if (blocks && !blocks->Flush()) {
    throw Failure(filePath + ": cannot write: " + WriteError(""));
  }
  if (temporary) temporary->Commit();
}

}  // namespace sparvelune::tools
