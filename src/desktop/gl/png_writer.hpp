#pragma once
// PNG files of rendered frames (libpng's simplified API).
#include <cstdint>
#include <filesystem>
#include <span>

namespace desktop::gl {

// Writes `width` x `height` 8-bit RGBA pixels, top row first, to `path` through a temporary file
// renamed into place, so a reader never sees half a picture. Throws std::runtime_error saying
// what failed and where.
void WritePng(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgba);

}  // namespace desktop::gl
