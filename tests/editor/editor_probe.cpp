// Helper of the editor's CI step (scripts/test.d/65-editor.sh), for checks from the shell:
//   editor_probe check FILE MIN_COLOURS
//       a screenshot (PNG) must hold at least MIN_COLOURS distinct colours (a blank or
//       one-colour window holds one or two);
//   editor_probe point PARAMETER WIDTH HEIGHT SHARE
//       prints the window position "x y" (pixels, scale 1) of the place SHARE (0 .. 1) along
//       the bar of the control of the parameter with that short name (presets' names:
//       "feedback", "mix", ...), for a window of WIDTH × HEIGHT, so xdotool can drag it.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "editor/model/layout.h"
#include "host/plugin_values.h"
#include "png_file.h"

namespace {

int Check(const char* path, const char* minimum) {
  sparvelune::test::Picture picture;
  if (!sparvelune::test::ReadPng(path, &picture)) {
    std::fprintf(stderr, "editor_probe: cannot read %s\n", path);
    return 1;
  }
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
    colours.insert(uint32_t(picture.rgba[i]) << 16 | uint32_t(picture.rgba[i + 1]) << 8 |
                   picture.rgba[i + 2]);
  }
  std::printf("%s: %ux%u, %zu colours\n", path, picture.width, picture.height, colours.size());
  return colours.size() >= std::strtoul(minimum, nullptr, 10) ? 0 : 1;
}

int Filled(const char* path, int x, int y) {
  sparvelune::test::Picture picture;
  if (!sparvelune::test::ReadPng(path, &picture) || x < 0 || y < 0 ||
      unsigned(x) >= picture.width || unsigned(y) >= picture.height) {
    std::fprintf(stderr, "editor_probe: cannot read %s at %d, %d\n", path, x, y);
    return 2;
  }
  const uint8_t* p = &picture.rgba[(size_t(y) * picture.width + unsigned(x)) * 4];
  std::printf("%s at %d, %d: #%02x%02x%02x\n", path, x, y, p[0], p[1], p[2]);
  return p[0] > 0xc0 && p[1] > 0x80 && p[2] < 0x80 ? 0 : 1;
}

int Point(const std::string& name, float width, float height, float share) {
  using namespace sparvelune;
  const editor::Layout layout = editor::MakeLayout(width, height);
  for (const editor::ControlBox& box : layout.controls) {
    const int32_t parameter = host::kValues[box.control->position].parameter;
    if (parameter < 1 || parameter >= kParameterCount) continue;
    if (name != Parameter(parameter).shortName) continue;
    std::printf("%d %d\n", int(box.track.x + share * box.track.w),
                int(box.track.y + box.track.h * 0.5f));
    return 0;
  }
  std::fprintf(stderr, "editor_probe: no control for %s\n", name.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "check" && argc == 4) return Check(argv[2], argv[3]);
  if (what == "filled" && argc == 5) {
    return Filled(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (what == "point" && argc == 6) {
    return Point(argv[2], std::strtof(argv[3], nullptr), std::strtof(argv[4], nullptr),
                 std::strtof(argv[5], nullptr));
  }
  std::fprintf(stderr,
               "usage: editor_probe check FILE MIN_COLOURS\n"
               "       editor_probe point PARAMETER WIDTH HEIGHT SHARE\n"
               "       editor_probe filled FILE X Y\n");
  return 2;
}
