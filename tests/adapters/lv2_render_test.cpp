// lv2apply renders a generated file through the bundle, with control values set by symbol.
// With a seed given, the render is the sparvelune command's render of the same settings and
// seed (or, in builds without the tools, the render made through our host library), sample for
// sample. With the default settings the plug-in's grain energy and timing agree with the
// reference's statistically: the reference is rendered with several other seeds and the
// plug-in's figures must lie within their spread. The plug-in's own seed is fixed, so that the
// outcome does not change from run to run; that seed 0 draws a seed of its own is shown apart.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "effect/plug_in.h"
#include "host/host.h"
#include "host/instance_seed.h"
#include "host/pin_buffer.h"
#include "presets/apply_preset.h"
#include "presets/preset.h"
#include "sdk/exports.h"
#include "sdk/parameters.h"
#include "tests/support/linked_module.h"

namespace sparvelune::testing {
namespace {

constexpr int kRate = 44100;
constexpr double kMix = 0.5;

// Silence, half a second of noise from 0.5 s on, silence: grains carry the burst later, by
// their delay.
std::vector<float> MakeInput() {
  std::vector<float> samples(size_t(2 * kRate), 0.0f);
  uint32_t state = 12345;
  for (size_t i = size_t(kRate / 2); i < size_t(kRate); ++i) {
    state = state * 1664525u + 1013904223u;
    samples[i] = 0.3f * (float(state >> 8) / float(1u << 24) * 2.0f - 1.0f);
  }
  return samples;
}

// The settings, by preset name (the port symbols are the same with _low and _high).
presets::Preset Settings() {
  const auto parsed = presets::ParsePresets(
      "[render-test]\n"
      "delay = 100:300\n"
      "duration = 30:30\n"
      "gain = -6:-6\n"
      "grains-per-second = 300\n"
      "max-grains = 40\n"
      "mix = 0.5\n");
  return parsed.front();
}

// Settings whose every draw shows in the output, with the smoothing towards the previous
// grain's draws (which the start of a run sets from the values) in play. Control ports carry
// 32-bit floats, so every value here is one a float holds exactly (0.6 would reach the plug-in
// as 0.60000002384 and the renderer as 0.6).
presets::Preset SeededSettings() {
  const auto parsed = presets::ParsePresets(
      "[seed-test]\n"
      "delay = 60:250\n"
      "duration = 10:35\n"
      "gain = -18:0\n"
      "pan = -100:100\n"
      "pitch = -7:5\n"
      "sustain = 20:80\n"
      "attack-release = 10:60\n"
      "grains-per-second = 250\n"
      "max-grains = 30\n"
      "correlation = 0.625\n"
      "feedback = 0.375\n"
      "mix = 0.25\n");
  return parsed.front();
}

struct Stereo {
  std::vector<float> left, right;
};

// The grain figures of a render: the grain part of each output is the output less the dry
// share mix / (mix + 1) of the input.
struct GrainFigures {
  double energy = 0.0;    // of both channels
  double centroid = 0.0;  // energy-weighted mean time, s
  double onset = 0.0;     // first 10 ms window above 1% of the loudest one, s
};

GrainFigures Measure(const std::vector<float>& input, const Stereo& output) {
  GrainFigures figures;
  const size_t window = kRate / 100;
  std::vector<double> windows(input.size() / window + 1, 0.0);
  double weighted = 0.0;
  for (size_t i = 0; i < input.size(); ++i) {
    const double dry = kMix / (kMix + 1.0) * input[i];
    const double l = output.left[i] - dry, r = output.right[i] - dry;
    const double e = l * l + r * r;
    figures.energy += e;
    weighted += e * double(i) / kRate;
    windows[i / window] += e;
  }
  if (figures.energy > 0.0) figures.centroid = weighted / figures.energy;
  double loudest = 0.0;
  for (double w : windows) loudest = std::max(loudest, w);
  for (size_t k = 0; k < windows.size(); ++k) {
    if (loudest > 0.0 && windows[k] > 0.01 * loudest) {
      figures.onset = double(k * window) / kRate;
      break;
    }
  }
  return figures;
}

// The same settings through our host library, with 32-bit float pins and 512-sample frames.
[[maybe_unused]] Stereo RenderThroughHostLibrary(const std::vector<float>& input, uint32_t seed,
                                                 const presets::Preset& settings) {
  const host::Module module = LinkedModule();
  host::HostConfig config;
  config.sampleRate = kRate;
  config.frameSize = 512;
  config.streamFrameLength = 512;
  config.record = false;
  host::Host host(module, config);
  host::Instance instance(host);
  StreamFormat format{};
  format.formatFlags = FormatQualifierA | SampleFloat32;
  format.frameLength = 512;
  instance->SetParameter(ParamPinType, &format, 0);
  presets::ApplyPreset(*instance.get(), settings);
  instance->Start();
  host::SeedInstance(*instance.get(), seed);

  Stereo output{std::vector<float>(input.size()), std::vector<float>(input.size())};
  host::Frame frame(host::SampleFormat::Float32, host::SampleFormat::Float32, 512);
  for (size_t offset = 0; offset < input.size(); offset += 512) {
    const auto n = int32_t(std::min<size_t>(512, input.size() - offset));
    for (int32_t i = 0; i < n; ++i) frame.input.Set(i, input[offset + size_t(i)]);
    frame.Process(instance.get(), n);
    for (int32_t i = 0; i < n; ++i) {
      output.left[offset + size_t(i)] = float(frame.left.Get(i));
      output.right[offset + size_t(i)] = float(frame.right.Get(i));
    }
  }
  return output;
}

// A mono file, or with channels 2 a stereo one carrying the samples on both channels.
void WriteWav(const std::string& path, const std::vector<float>& samples, int channels = 1) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<float> frames;
  for (float sample : samples) frames.insert(frames.end(), size_t(channels), sample);
  sf_writef_float(file, frames.data(), sf_count_t(samples.size()));
  sf_close(file);
}

// Reads a stereo file; channels() tells what was found.
Stereo ReadWav(const std::string& path, int* channels) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  Stereo output;
  *channels = 0;
  if (file == nullptr) return output;
  *channels = info.channels;
  std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
  sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  if (info.channels != 2) return output;
  for (sf_count_t i = 0; i < info.frames; ++i) {
    output.left.push_back(interleaved[size_t(2 * i)]);
    output.right.push_back(interleaved[size_t(2 * i + 1)]);
  }
  return output;
}

std::string FormatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// lv2apply's -c options for the settings, by port symbol.
std::string Lv2applyControls(const presets::Preset& preset) {
  std::string options;
  for (int32_t index = 1; index < kParameterCount; ++index) {
    std::string symbol = Parameter(index).shortName;
    for (char& c : symbol) c = c == '-' ? '_' : c;
    const auto i = size_t(index);
    if (kParameters[i].kind == KindRange) {
      options += " -c " + symbol + "_low " + FormatNumber(preset.low[i]);
      options += " -c " + symbol + "_high " + FormatNumber(preset.high[i]);
    } else {
      options += " -c " + symbol + " " + FormatNumber(preset.low[i]);
    }
  }
  return options;
}

// The renderer's --set options for the settings, by parameter name.
[[maybe_unused]] std::string RendererSettings(const presets::Preset& preset) {
  std::string options;
  for (int32_t index = 1; index < kParameterCount; ++index) {
    const auto i = size_t(index);
    options +=
        std::string(" --set ") + kParameters[i].shortName + "=" + FormatNumber(preset.low[i]);
    if (kParameters[i].kind == KindRange) options += ":" + FormatNumber(preset.high[i]);
  }
  return options;
}

// Per process, so that test runs of several builds at once do not share files.
// Every path handed out is removed once all tests of the program have run, so that repeated
// runs leave nothing behind in the temporary folder.
std::vector<std::string>& TempPaths() {
  static std::vector<std::string> paths;
  return paths;
}

class RemoveTempFiles : public ::testing::Environment {
 public:
  void TearDown() override {
    for (const std::string& path : TempPaths()) std::remove(path.c_str());
  }
};

[[maybe_unused]] ::testing::Environment* const kRemoveTempFiles =
    ::testing::AddGlobalTestEnvironment(new RemoveTempFiles);

std::string TempPath(const std::string& name) {
  std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
  std::vector<std::string>& paths = TempPaths();
  if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  return path;
}

#if defined(SPARVELUNE_RENDERER)
// The sparvelune command's render of the same settings, with 32-bit float pins.
Stereo RenderReference(const std::vector<float>&, uint32_t seed,
                       const presets::Preset& settings = Settings()) {
  const std::string out = TempPath("sparvelune_lv2_reference.wav");
  const std::string command = std::string(SPARVELUNE_RENDERER) + " render " +
                              TempPath("sparvelune_lv2_in.wav") + " -o " + out +
                              " --pin-format float32 --bits float --tail 0 -f -q --seed " +
                              std::to_string(seed) + RendererSettings(settings);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  int channels = 0;
  Stereo output = ReadWav(out, &channels);
  EXPECT_EQ(channels, 2);
  return output;
}
#else
Stereo RenderReference(const std::vector<float>& input, uint32_t seed,
                       const presets::Preset& settings = Settings()) {
  return RenderThroughHostLibrary(input, seed, settings);
}
#endif

// lv2apply's render of the input file (the stereo one for the stereo plug-in) with the
// settings and seed, read back.
Stereo Lv2apply(const presets::Preset& settings, uint32_t seed, const std::string& uri) {
  const bool stereo = uri.find("stereo") != std::string::npos;
  const std::string in = TempPath(stereo ? "sparvelune_lv2_in2.wav" : "sparvelune_lv2_in.wav");
  const std::string out = TempPath("sparvelune_lv2_out.wav");
  std::remove(out.c_str());
  const std::string bundle = SPARVELUNE_LV2_BUNDLE;
  std::string command = "LV2_PATH=" + bundle.substr(0, bundle.rfind('/'));
  if (std::string(SPARVELUNE_PRELOAD).size() > 0) {
    command += std::string(" LD_PRELOAD=") + SPARVELUNE_PRELOAD + " ASAN_OPTIONS=detect_leaks=0";
  }
  command += std::string(" ") + SPARVELUNE_LV2APPLY + " -i " + in + " -o " + out +
             Lv2applyControls(settings) + " -c seed " + std::to_string(seed) + " " + uri;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  int channels = 0;
  Stereo rendered = ReadWav(out, &channels);
  EXPECT_EQ(channels, 2);
  return rendered;
}

struct Spread {
  double mean = 0.0, deviation = 0.0;
};

template <typename Get>
Spread SpreadOf(const std::vector<GrainFigures>& figures, Get get) {
  Spread spread;
  for (const auto& f : figures) spread.mean += get(f);
  spread.mean /= double(figures.size());
  for (const auto& f : figures) spread.deviation += std::pow(get(f) - spread.mean, 2.0);
  spread.deviation = std::sqrt(spread.deviation / double(figures.size() - 1));
  return spread;
}

TEST(Lv2Render, Lv2applyAgreesWithTheReferenceRenderStatistically) {
  const std::vector<float> input = MakeInput();
  WriteWav(TempPath("sparvelune_lv2_in.wav"), input);
  constexpr uint32_t kPluginSeed = 977u;  // none of the reference's seeds
  const Stereo rendered = Lv2apply(Settings(), kPluginSeed, "urn:sparvelune:lv2");
  ASSERT_EQ(rendered.left.size(), input.size());
  double peak = 0.0;
  for (size_t i = 0; i < input.size(); ++i) {
    peak =
        std::max({peak, double(std::fabs(rendered.left[i])), double(std::fabs(rendered.right[i]))});
  }
  EXPECT_GT(peak, 0.01);  // not silent

  // Seeds spread over the generator's states: neighbouring seeds would start with nearly
  // equal draws and understate the spread.
  std::vector<GrainFigures> reference;
  for (uint32_t k = 1; k <= 16; ++k) {
    reference.push_back(Measure(input, RenderReference(input, k * 2654435761u)));
  }
  const GrainFigures plugin = Measure(input, rendered);
  const Spread energy = SpreadOf(reference, [](const GrainFigures& f) { return f.energy; });
  const Spread centroid = SpreadOf(reference, [](const GrainFigures& f) { return f.centroid; });
  const Spread onset = SpreadOf(reference, [](const GrainFigures& f) { return f.onset; });
  std::printf("grain energy: plug-in %.4g, reference %.4g +- %.3g\n", plugin.energy, energy.mean,
              energy.deviation);
  std::printf("grain centroid: plug-in %.4f s, reference %.4f +- %.4f s\n", plugin.centroid,
              centroid.mean, centroid.deviation);
  std::printf("grain onset: plug-in %.4f s, reference %.4f +- %.4f s\n", plugin.onset, onset.mean,
              onset.deviation);

  // Tolerance: five standard deviations of the reference's spread over seeds, and at least
  // 15% of the energy and 15 ms of time, since a spread measured on sixteen renders is itself
  // rough (the energy's spread is about 7% of it). A parameter that did not arrive (a gain
  // 6 dB off, a missing delay bound, no grains) lies far outside.
  EXPECT_NEAR(plugin.energy, energy.mean,
              std::max(5.0 * energy.deviation, 0.15 * energy.mean + 1e-9));
  if (energy.mean > 1e-6) {
    EXPECT_NEAR(plugin.centroid, centroid.mean, std::max(5.0 * centroid.deviation, 0.015));
    EXPECT_NEAR(plugin.onset, onset.mean, std::max(5.0 * onset.deviation, 0.015));
  }
}

// The seed port gives the renderer's --seed sequence: the same input, settings and seed give
// the same output, sample for sample, in both plug-ins (the stereo one fed the file's one
// channel on both inputs by lv2apply); seed 0 gives each run a seed of its own.
TEST(Lv2Render, ASeedGivesTheRenderersOutputSampleForSample) {
  const std::vector<float> input = MakeInput();
  WriteWav(TempPath("sparvelune_lv2_in.wav"), input);
  WriteWav(TempPath("sparvelune_lv2_in2.wav"), input, 2);
  const presets::Preset settings = SeededSettings();
  for (uint32_t seed : {1u, 4242u, 16777215u}) {
    SCOPED_TRACE(seed);
    const Stereo reference = RenderReference(input, seed, settings);
    ASSERT_EQ(reference.left.size(), input.size());
    for (const char* uri : {"urn:sparvelune:lv2", "urn:sparvelune:lv2:stereo"}) {
      const Stereo rendered = Lv2apply(settings, seed, uri);
      size_t differing = 0;
      for (size_t i = 0; i < input.size() && i < rendered.left.size(); ++i) {
        differing +=
            rendered.left[i] != reference.left[i] || rendered.right[i] != reference.right[i];
      }
      EXPECT_EQ(rendered.left.size(), input.size()) << uri;
      EXPECT_EQ(differing, 0u) << uri << ": samples differ from the reference";
      std::printf("seed %u, %s: %zu of %zu sample pairs differ from the renderer's\n", seed, uri,
                  differing, input.size());
    }
  }
  const Stereo first = Lv2apply(settings, 0, "urn:sparvelune:lv2");
  const Stereo second = Lv2apply(settings, 0, "urn:sparvelune:lv2");
  EXPECT_NE(first.left, second.left);
}

}  // namespace
}  // namespace sparvelune::testing
