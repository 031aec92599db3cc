// A picture of a render: spectrograms of the input and of the two output channels, stacked on
// a shared time axis, with labelled axes (seconds, Hz on a logarithmic scale) and a colour
// scale in dB, written as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sparvelune/temp_file.h"

namespace sparvelune::tools {

struct SpectrogramTrack {
  std::string title;
  const std::vector<float>* samples;  // full scale 1.0
};

// Writes the picture as PNG into file, the temporary file of path; the caller commits it. The
// title line heads the picture. Throws Failure naming path.
void WriteSpectrogram(TempFile& file, const std::string& path,
                      const std::vector<SpectrogramTrack>& tracks, int32_t sampleRate,
                      const std::string& title);

// Releases the caches cairo and its font library keep for the life of the program, so that
// leak checkers see a clean exit. Call once, after every picture is written.
void ReleasePictureLibraries();

}  // namespace sparvelune::tools
