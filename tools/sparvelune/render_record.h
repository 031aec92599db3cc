// The record of a render that each output carries in its metadata (the comment field, where
// the file type has text fields): the command's version, the seed, the presets, every stored
// parameter value, the host settings, the level stages and the automation. `sparvelune info`
// prints it, and `sparvelune render IN --from OUT` renders the same bytes again from it.
//
//   sparvelune render
//   version = 0.1.0
//   seed = 2867511293
//   preset = halo
//   input = guitar.flac
//   frame = 512
//   ...
//   mix = 0.6
//   automate = 2.5 mix=0.4
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sparvelune::tools {

struct RenderRecord {
  std::string version;
  uint32_t seed = 0;
  std::string preset;  // the presets applied, in order, comma-separated; "" none
  std::string input;   // the input's file name
  int32_t frame = 512;
  std::string pinFormat = "float32";
  int32_t channel = 0;  // 0: the mixdown
  double tail = 0.0;
  double gainDb = 0.0;
  std::optional<double> normalizeDbfs;
  bool limit = false;
  int32_t rate = 0;  // 0: the input's
  std::string bits;  // the output's sample type as --bits takes it; "" the type's usual one
  std::vector<std::pair<std::string, std::string>> values;  // short name, value as --set takes
  std::vector<std::string> automation;                      // "TIME NAME=VALUE"
};

std::string FormatRenderRecord(const RenderRecord& record);

// Whether text is a render record (its first line).
bool IsRenderRecord(std::string_view text);

// Reads a record. origin names it in messages; throws UsageError naming the line and the
// value expected.
RenderRecord ParseRenderRecord(std::string_view text, const std::string& origin);

}  // namespace sparvelune::tools
