/*
 * Converts between RGBA bytes, top row first, and cairo's 32-bit pixels, and leaves the PNG coding
 * to cairo. Both directions step through the rows by cairo's stride and report failure by
 * returning false. Alpha is not carried: writing and reading both set it to opaque, so only
 * colours survive a round trip.
 */
#include "png_file.h"

#include <cairo.h>

namespace sparvelune::test {

bool WritePng(const std::string& path, const Picture& picture) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(picture.width), int(picture.height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (unsigned y = 0; y < picture.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    for (unsigned x = 0; x < picture.width; ++x) {
      const uint8_t* p = &picture.rgba[(size_t(y) * picture.width + x) * 4];
      // Cairo's pixel is one word in the machine's byte order, so it is built by shifts: bytes 12
      // 34 56 (hex) become ff123456.
      row[x] = 0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  }
  // Cairo has to be told that its pixels were changed directly before it uses the surface again.
  cairo_surface_mark_dirty(surface);
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

bool ReadPng(const std::string& path, Picture* picture) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  // Cairo reports a failed load through the status of the surface, not a null pointer. The
  // caller's picture is still untouched here.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  picture->width = unsigned(cairo_image_surface_get_width(surface));
  picture->height = unsigned(cairo_image_surface_get_height(surface));
  picture->rgba.assign(size_t(picture->width) * picture->height * 4, 0);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (unsigned y = 0; y < picture->height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (unsigned x = 0; x < picture->width; ++x) {
      uint8_t* p = &picture->rgba[(size_t(y) * picture->width + x) * 4];
      p[0] = uint8_t(row[x] >> 16);
      p[1] = uint8_t(row[x] >> 8);
      p[2] = uint8_t(row[x]);
      p[3] = 255;
    }
  }
  cairo_surface_destroy(surface);
  return true;
}

}  // namespace sparvelune::test
