// What a plug-in test compares with `sparvelune render`: one set of settings (as the renderer's
// --set takes them and as the plug-ins' parameter ids), one seed, one input, and the renderer's
// output for them. Every plug-in format renders the same sound from the same values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/stereo_samples.h"

namespace sparvelune::testing {

constexpr int kComparisonRate = 44100;
constexpr uint32_t kComparisonSeed = 31337;
constexpr uint32_t kSeedParameterId = 1000;

struct RendererSetting {
  const char* key;     // as the renderer's --set takes it
  uint32_t low, high;  // the plug-in's parameter ids (high 0 for a single value)
  double lowValue, highValue;
};

inline constexpr RendererSetting kRendererSettings[] = {
    {"delay", 50, 51, 40.0, 400.0},    {"duration", 90, 91, 10.0, 35.0},
    {"pitch", 60, 61, -5.0, 7.0},      {"pan", 40, 41, -80.0, 60.0},
    {"gain", 30, 31, -9.0, -1.0},      {"grains-per-second", 150, 0, 350.0, 0.0},
    {"max-grains", 100, 0, 24.0, 0.0}, {"mix", 130, 0, 0.4, 0.0},
    {"feedback", 120, 0, 0.3, 0.0},    {"correlation", 110, 0, 0.25, 0.0},
};

// One second of sine plus noise per channel (channels 1 or 2), the same on every call.
std::vector<std::vector<float>> ComparisonInput(int channels);

// Writes input to folder/in.wav, runs renderer (the sparvelune command) on it with
// kRendererSettings and kComparisonSeed in frames of 512, and reads back folder/out.wav.
// Reports a failure and returns nothing when the renderer fails.
StereoSamples RendererOutput(const std::string& renderer, const std::filesystem::path& folder,
                             const std::vector<std::vector<float>>& input);

// Expects rendered to equal expected sample for sample, and expected to hold panned grains
// (channels that differ), so that silence on both sides does not pass.
void ExpectSameRender(const StereoSamples& rendered, const StereoSamples& expected);

}  // namespace sparvelune::testing
