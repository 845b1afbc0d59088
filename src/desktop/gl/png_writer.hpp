#pragma once
// PNG files of rendered frames (libpng's simplified API).
#include <cstdint>
#include <filesystem>
#include <span>

namespace desktop::gl {

// The order of the rows handed over: top row first, or bottom row first as OpenGL reads them.
enum class RowOrder { TopDown, BottomUp };

// Writes `width` x `height` 8-bit RGBA pixels to `path` through a temporary file renamed into
// place, so a reader never sees half a picture; the file's first row is the picture's top.
// Throws std::runtime_error saying what failed and where.
void WritePng(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgba,
              RowOrder order = RowOrder::TopDown);

}  // namespace desktop::gl
