/*
 * Turns SVG text into PNG bytes. librsvg parses the text and reports its pixel size, cairo draws
 * it onto an ARGB surface of that size rounded up, and the surface is streamed out as PNG into a
 * string. The RAII aliases free the handle, surface and context on every return path, and every
 * failure yields the same Korean message with GError details dropped.
 */
#include "authoring/sheet_picture.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>

namespace tovek {
namespace {

// Turns a free function into a deleter type so unique_ptr can own C library objects.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* value) const {
    Free(value);
  }
};

using Handle = std::unique_ptr<RsvgHandle, Deleter<g_object_unref>>;
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Deleter<cairo_destroy>>;

// Cairo's PNG write callback: closure is the std::string being filled, and each chunk is appended
// to it.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::expected<std::string, std::string> render_png(std::string_view svg) {
  const std::string failed = "개요 그림을 그리지 못했습니다.";
  GError* error = nullptr;
  Handle handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (!handle) {
    g_clear_error(&error);
    return std::unexpected(failed);
  }
  gdouble width = 0, height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) {
    return std::unexpected(failed);
  }
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                             static_cast<int>(std::ceil(width)),
                                             static_cast<int>(std::ceil(height))));
  Context cairo(cairo_create(surface.get()));
  RsvgRectangle viewport{0, 0, width, height};
  bool drawn = rsvg_handle_render_document(handle.get(), cairo.get(), &viewport, &error);
  g_clear_error(&error);
  if (!drawn || cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS) return std::unexpected(failed);
  // Pending drawing is flushed to the surface before its pixels are read for the PNG.
  cairo_surface_flush(surface.get());
  std::string png;
  if (cairo_surface_write_to_png_stream(surface.get(), append_bytes, &png) !=
      CAIRO_STATUS_SUCCESS) {
    return std::unexpected(failed);
  }
  return png;
}

}  // namespace tovek
