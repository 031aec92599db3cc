// PNG files of RGBA pictures for the editor's tests, through cairo: written from a capture,
// read back for a comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sparvelune::test {

struct Picture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<uint8_t> rgba;  // top row first
};

bool WritePng(const std::string& path, const Picture& picture);
bool ReadPng(const std::string& path, Picture* picture);

}  // namespace sparvelune::test
