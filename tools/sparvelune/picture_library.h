// cairo and its font library, loaded when the first picture is drawn. Linked in, they and the
// twenty-odd libraries they need are mapped and relocated at every start of the command, a
// few milliseconds that a render without a picture has no use for.
#pragma once

#include <cairo.h>

namespace sparvelune::tools {

// The functions the pictures use, by cairo's names without the prefix.
struct PictureLibrary {
  decltype(&::cairo_create) create;
  decltype(&::cairo_destroy) destroy;
  decltype(&::cairo_fill) fill;
  decltype(&::cairo_image_surface_create) image_surface_create;
  decltype(&::cairo_image_surface_get_data) image_surface_get_data;
  decltype(&::cairo_image_surface_get_stride) image_surface_get_stride;
  decltype(&::cairo_line_to) line_to;
  decltype(&::cairo_move_to) move_to;
  decltype(&::cairo_paint) paint;
  decltype(&::cairo_rectangle) rectangle;
  decltype(&::cairo_restore) restore;
  decltype(&::cairo_rotate) rotate;
  decltype(&::cairo_save) save;
  decltype(&::cairo_select_font_face) select_font_face;
  decltype(&::cairo_set_font_size) set_font_size;
  decltype(&::cairo_set_line_width) set_line_width;
  decltype(&::cairo_set_source_rgb) set_source_rgb;
  decltype(&::cairo_set_source_surface) set_source_surface;
  decltype(&::cairo_show_text) show_text;
  decltype(&::cairo_stroke) stroke;
  decltype(&::cairo_surface_destroy) surface_destroy;
  decltype(&::cairo_surface_mark_dirty) surface_mark_dirty;
  decltype(&::cairo_surface_write_to_png_stream) surface_write_to_png_stream;
  decltype(&::cairo_text_extents) text_extents;
};

// Loads the libraries on the first call (from any thread); throws Failure naming what is
// missing.
const PictureLibrary& Cairo();

// Releases the caches cairo and its font library keep for the life of the program, if they
// were loaded, so that leak checkers see a clean exit. Call once, after every picture.
void ReleaseLoadedPictureLibraries();

}  // namespace sparvelune::tools
