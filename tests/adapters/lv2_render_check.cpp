// For the LV2 test step, which renders through hosts we did not write (ecasound, ffmpeg):
//   lv2_render_check input FILE.wav          writes 3 s of mono noise at 44100 Hz
//   lv2_render_check output FILE.wav SILENT_UNTIL SOUND_FROM
// checks a render of it: two channels that differ (the grains are panned), every sample
// finite, silence (exact zeros, with the dry mix at 0) before SILENT_UNTIL seconds, and grain
// energy from SOUND_FROM seconds on, in at least 90 % of its 50 ms windows;
//   lv2_render_check silent FILE.wav
// checks that a render (a muted plug-in) has two channels of exact zeros;
//   lv2_render_check onsets FILE.wav
// prints, for a render with some dry signal (the same on both channels) and panned grains,
// the seconds from the first sample the dry signal sounds (left + right not 0) to the first
// a grain sounds (left - right not 0): the delay with which the grains follow the input;
//   lv2_render_check same FILE.wav REFERENCE.wav
// checks that a render holds the reference's samples exactly: the same channels, at least
// its length (a host may pad the end), and every sample of that length equal. Prints what it
// found; exits 0 when all holds, 1 when not, 2 on a usage error.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;

int WriteInput(const char* path) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path, SFM_WRITE, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "lv2_render_check: cannot write %s\n", path);
    return 1;
  }
  std::vector<float> samples(size_t(3 * kRate));
  uint32_t state = 2024;
  for (float& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = 0.3f * (float(state >> 8) / float(1u << 24) * 2.0f - 1.0f);
  }
  sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
  sf_close(file);
  return 0;
}

// The file's samples, interleaved, and its channels and rate (false if it cannot be read).
bool ReadSamples(const char* path, std::vector<float>* samples, SF_INFO* info) {
  SNDFILE* file = sf_open(path, SFM_READ, info);
  if (file == nullptr) {
    std::fprintf(stderr, "lv2_render_check: cannot read %s\n", path);
    return false;
  }
  samples->assign(size_t(info->frames) * size_t(info->channels), 0.0f);
  sf_readf_float(file, samples->data(), info->frames);
  sf_close(file);
  return true;
}

int CheckOutput(const char* path, double silentUntil, double soundFrom) {
  SF_INFO info{};
  std::vector<float> frames;
  if (!ReadSamples(path, &frames, &info)) return 1;
  bool ok = true;
  if (info.channels != 2 || info.samplerate != kRate) {
    std::printf("%s: %d channels at %d Hz, not 2 at %d\n", path, info.channels, info.samplerate,
                kRate);
    return 1;
  }
  size_t nonFinite = 0, early = 0, differing = 0;
  const auto silentEnd = size_t(silentUntil * kRate);
  const auto soundStart = size_t(soundFrom * kRate);
  const size_t window = kRate / 20;
  size_t windows = 0, sounding = 0;
  double energy = 0.0;
  for (size_t start = 0; start < size_t(info.frames); start += window) {
    double windowEnergy = 0.0;
    const size_t end = std::min(start + window, size_t(info.frames));
    for (size_t i = start; i < end; ++i) {
      const float l = frames[2 * i], r = frames[2 * i + 1];
      if (!std::isfinite(l) || !std::isfinite(r)) {
        ++nonFinite;
        continue;
      }
      if (i < silentEnd && (l != 0.0f || r != 0.0f)) ++early;
      if (l != r) ++differing;
      if (i >= soundStart) windowEnergy += double(l) * l + double(r) * r;
    }
    if (start >= soundStart && end - start == window) {
      ++windows;
      sounding += std::sqrt(windowEnergy / double(2 * window)) > 1e-3 ? 1 : 0;
      energy += windowEnergy;
    }
  }
  const double share = windows > 0 ? double(sounding) / double(windows) : 0.0;
  std::printf(
      "%s: %zu non-finite samples, %zu sounding before %.3f s, grains in %.0f %% of the "
      "50 ms windows from %.3f s (energy %.4g), channels differ in %zu frames\n",
      path, nonFinite, early, silentUntil, 100.0 * share, soundFrom, energy, differing);
  ok = nonFinite == 0 && early == 0 && share >= 0.9 && differing > size_t(info.frames) / 4;
  return ok ? 0 : 1;
}

int CheckSame(const char* path, const char* referencePath) {
  std::vector<float> rendered, reference;
  SF_INFO info{}, referenceInfo{};
  if (!ReadSamples(path, &rendered, &info) ||
      !ReadSamples(referencePath, &reference, &referenceInfo)) {
    return 1;
  }
  if (info.channels != referenceInfo.channels || info.frames < referenceInfo.frames) {
    std::printf("%s: %d channels and %lld frames, the reference %d and %lld\n", path, info.channels,
                static_cast<long long>(info.frames), referenceInfo.channels,
                static_cast<long long>(referenceInfo.frames));
    return 1;
  }
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < reference.size(); ++i) {
    if (rendered[i] == reference[i]) continue;
    if (differing++ == 0) first = i;
  }
  std::printf("%s: %zu of %zu samples differ from %s", path, differing, reference.size(),
              referencePath);
  if (differing > 0) {
    std::printf(" (the first at frame %zu: %.9g, not %.9g)", first / size_t(info.channels),
                double(rendered[first]), double(reference[first]));
  }
  std::printf("\n");
  return differing == 0 ? 0 : 1;
}

int PrintOnsets(const char* path) {
  std::vector<float> frames;
  SF_INFO info{};
  if (!ReadSamples(path, &frames, &info)) return 1;
  if (info.channels != 2) return 1;
  size_t dry = 0, grain = 0;
  bool dryFound = false, grainFound = false;
  for (size_t i = 0; i < size_t(info.frames) && !grainFound; ++i) {
    const float l = frames[2 * i], r = frames[2 * i + 1];
    if (!dryFound && l + r != 0.0f) dry = i, dryFound = true;
    if (dryFound && l != r) grain = i, grainFound = true;
  }
  if (!grainFound) {
    std::printf("%s: no dry signal or no grain\n", path);
    return 1;
  }
  std::printf("%.4f\n", double(grain - dry) / double(info.samplerate));
  return 0;
}

int CheckSilent(const char* path) {
  SF_INFO info{};
  std::vector<float> frames;
  if (!ReadSamples(path, &frames, &info)) return 1;
  const auto sounding = size_t(
      std::count_if(frames.begin(), frames.end(), [](float sample) { return sample != 0.0f; }));
  std::printf("%s: %d channels, %zu of %zu samples not 0\n", path, info.channels, sounding,
              frames.size());
  return info.channels == 2 && info.frames > 0 && sounding == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "input" && argc == 3) return WriteInput(argv[2]);
  if (command == "silent" && argc == 3) return CheckSilent(argv[2]);
  if (command == "onsets" && argc == 3) return PrintOnsets(argv[2]);
  if (command == "same" && argc == 4) return CheckSame(argv[2], argv[3]);
  if (command == "output" && argc == 5) {
    return CheckOutput(argv[2], std::atof(argv[3]), std::atof(argv[4]));
  }
  std::fprintf(stderr,
               "usage: lv2_render_check input FILE.wav\n"
               "       lv2_render_check output FILE.wav SILENT_UNTIL SOUND_FROM\n"
               "       lv2_render_check silent FILE.wav\n"
               "       lv2_render_check onsets FILE.wav\n"
               "       lv2_render_check same FILE.wav REFERENCE.wav\n");
  return 2;
}
