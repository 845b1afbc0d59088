#include "desktop/gl/png_writer.hpp"

#include <png.h>

#include <cstring>
#include <fmt/format.h>
#include <stdexcept>
#include <system_error>

namespace desktop::gl {

void WritePng(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgba,
              RowOrder order) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    throw std::runtime_error(fmt::format("PNG {}: {} bytes do not make a {}x{} RGBA picture", path.string(),
                                         rgba.size(), width, height));
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;

  std::filesystem::path partial = path;
  partial += ".partial";
  // A negative stride makes libpng start at the buffer's last row: no flipped copy is needed.
  const png_int_32 stride = (order == RowOrder::TopDown ? 1 : -1) * width * 4;
  if (!png_image_write_to_file(&image, partial.c_str(), 0, rgba.data(), stride, nullptr)) {
    std::string reason = image.message;
    png_image_free(&image);
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    throw std::runtime_error(fmt::format("PNG {}: {}", path.string(), reason));
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) throw std::runtime_error(fmt::format("PNG {}: {}", path.string(), error.message()));
}

}  // namespace desktop::gl
