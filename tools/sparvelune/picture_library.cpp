// Loading cairo by its soname, and fontconfig with it.
#include "tools/sparvelune/picture_library.h"

#include <dlfcn.h>

#include <atomic>
#include <string>

#include "tools/sparvelune/errors.h"

namespace sparvelune::tools {
namespace {

constexpr const char* kCairo = "libcairo.so.2";

std::atomic<void*> loaded{nullptr};  // cairo's handle, once loaded

void* Open(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    throw Failure(std::string("cannot draw pictures: ") + (reason ? reason : soname));
  }
  return handle;
}

template <typename Function>
void Find(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (function == nullptr) throw Failure(std::string("cannot draw pictures: no ") + name);
}

PictureLibrary Load() {
  void* cairo = Open(kCairo);
  PictureLibrary library{};
  Find(cairo, "cairo_create", library.create);
  Find(cairo, "cairo_destroy", library.destroy);
  Find(cairo, "cairo_fill", library.fill);
  Find(cairo, "cairo_image_surface_create", library.image_surface_create);
  Find(cairo, "cairo_image_surface_get_data", library.image_surface_get_data);
  Find(cairo, "cairo_image_surface_get_stride", library.image_surface_get_stride);
  Find(cairo, "cairo_line_to", library.line_to);
  Find(cairo, "cairo_move_to", library.move_to);
  Find(cairo, "cairo_paint", library.paint);
  Find(cairo, "cairo_rectangle", library.rectangle);
  Find(cairo, "cairo_restore", library.restore);
  Find(cairo, "cairo_rotate", library.rotate);
  Find(cairo, "cairo_save", library.save);
  Find(cairo, "cairo_select_font_face", library.select_font_face);
  Find(cairo, "cairo_set_font_size", library.set_font_size);
  Find(cairo, "cairo_set_line_width", library.set_line_width);
  Find(cairo, "cairo_set_source_rgb", library.set_source_rgb);
  Find(cairo, "cairo_set_source_surface", library.set_source_surface);
  Find(cairo, "cairo_show_text", library.show_text);
  Find(cairo, "cairo_stroke", library.stroke);
  Find(cairo, "cairo_surface_destroy", library.surface_destroy);
  Find(cairo, "cairo_surface_mark_dirty", library.surface_mark_dirty);
  Find(cairo, "cairo_surface_write_to_png_stream", library.surface_write_to_png_stream);
  Find(cairo, "cairo_text_extents", library.text_extents);
  loaded.store(cairo);
  return library;
}

}  // namespace

const PictureLibrary& Cairo() {
  static const PictureLibrary library = Load();
  return library;
}

// fontconfig came with cairo, as its dependency: a lookup through cairo's handle finds it.
// (Opening either again would do no harm but to glibc, which loses its record of cairo's
// dependencies when a library opened twice gets a dependency opened on its own: a leak.)
void ReleaseLoadedPictureLibraries() {
  void* cairo = loaded.load();
  if (cairo == nullptr) return;
  using Release = void (*)();
  Release resetCairo = nullptr;
  Release finishFonts = nullptr;
  Find(cairo, "cairo_debug_reset_static_data", resetCairo);
  Find(cairo, "FcFini", finishFonts);
  resetCairo();
  finishFonts();
}

}  // namespace sparvelune::tools
