#pragma once
// A cairo drawing read back pixel by pixel: a transparent picture `scale` pixels per point
// with room of `margin` points on every side, so that what strays outside a figure's box
// shows.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "report/plot.hpp"

namespace vantrel::report::testing {

class FigurePixels {
 public:
  FigurePixels(double width, double height, const std::function<void(cairo_t*)>& draw, double scale = 1,
               double margin = 0)
      : scale_(scale), margin_(margin) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil((width + 2 * margin) * scale)),
                                          static_cast<int>(std::ceil((height + 2 * margin) * scale)));
    cairo_t* cr = cairo_create(surface_);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, margin, margin);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
  }
  ~FigurePixels() { cairo_surface_destroy(surface_); }
  FigurePixels(const FigurePixels&) = delete;
  FigurePixels& operator=(const FigurePixels&) = delete;

  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  // The pixel of a point of the drawing (its own coordinates, before the margin).
  int Column(double x) const { return static_cast<int>((x + margin_) * scale_); }
  int Row(double y) const { return static_cast<int>((y + margin_) * scale_); }

  double Alpha(int column, int row) const { return static_cast<double>(Pixel(column, row) >> 24) / 255; }
  // Whether the pixel is drawn nearly opaque in `c`.
  bool Is(int column, int row, const Color& c, double tolerance = 0.08) const {
    const std::uint32_t p = Pixel(column, row);
    const double a = static_cast<double>(p >> 24) / 255;
    if (a < 0.7) return false;
    const auto channel = [&](int shift) { return static_cast<double>((p >> shift) & 0xff) / 255 / a; };
    return std::abs(channel(16) - c.r) < tolerance && std::abs(channel(8) - c.g) < tolerance &&
           std::abs(channel(0) - c.b) < tolerance;
  }

 private:
  std::uint32_t Pixel(int column, int row) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    return reinterpret_cast<const std::uint32_t*>(data + row * cairo_image_surface_get_stride(surface_))[column];
  }

  cairo_surface_t* surface_ = nullptr;
  double scale_;
  double margin_;
};

}  // namespace vantrel::report::testing
