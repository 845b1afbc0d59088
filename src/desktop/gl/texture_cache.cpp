#include "desktop/gl/texture_cache.hpp"

#include "vorn/render/render_texture.hpp"

namespace desktop::gl {
namespace {

Texture OnePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  Texture texture = MakeTexture();
  const std::uint8_t pixel[4] = {r, g, b, a};
  glBindTexture(GL_TEXTURE_2D, texture.get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return texture;
}

GLint GlFilter(vorn::FilterMode mode) { return mode == vorn::FilterMode::Point ? GL_NEAREST : GL_LINEAR; }

// Pictures the program writes now and then (glyph atlases) get mipmaps, so small text stays
// smooth; render textures change every frame (movies) and are sampled near their own size.
bool Mipmapped(const vorn::Texture& texture) {
  return texture.filterMode() == vorn::FilterMode::Bilinear && !dynamic_cast<const vorn::RenderTexture*>(&texture);
}

}  // namespace

TextureCache::TextureCache() : white_(OnePixel(255, 255, 255, 255)), black_(OnePixel(0, 0, 0, 0)) {}

TextureCache::Entry& TextureCache::EntryFor(const vorn::Texture& texture) {
  auto [it, added] = entries_.try_emplace(&texture);
  Entry& entry = it->second;
  // Another texture created where a destroyed one lived.
  if (!added && entry.handle.get() != &texture) entry = Entry{};
  if (!entry.texture) {
    entry.handle = vorn::Handle<const vorn::Texture>(&texture);
    entry.texture = MakeTexture();
  }
  return entry;
}

void TextureCache::Allocate(Entry& entry, const vorn::Texture& texture, const void* pixels) {
  glBindTexture(GL_TEXTURE_2D, entry.texture.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (entry.width != texture.width() || entry.height != texture.height()) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    entry.width = texture.width();
    entry.height = texture.height();
    entry.filterSet = false;
  } else if (pixels) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width(), texture.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
  const bool mipmapped = Mipmapped(texture);
  if (mipmapped && pixels) glGenerateMipmap(GL_TEXTURE_2D);
  if (!entry.filterSet || entry.filter != texture.filterMode()) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GlFilter(texture.filterMode()));
    // Glyphs sit a texel or two apart: coarser levels would blend neighbours into each other.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mipmapped ? 2 : 1000);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GlFilter(texture.filterMode()));
    entry.filter = texture.filterMode();
    entry.filterSet = true;
  }
}

GLuint TextureCache::Get(const vorn::Texture& texture) {
  Entry& entry = EntryFor(texture);
  const bool stale = !entry.uploaded || entry.version != texture.version();
  if (stale && !texture.pixels().empty()) {
    Allocate(entry, texture, texture.pixels().data());
    entry.uploaded = true;
    entry.version = texture.version();
  } else if (entry.width == 0) {
    return 0;
  } else if (entry.filter != texture.filterMode()) {
    Allocate(entry, texture, nullptr);
  }
  return entry.texture.get();
}

GLuint TextureCache::Target(const vorn::Texture& texture) {
  Entry& entry = EntryFor(texture);
  Allocate(entry, texture, nullptr);
  return entry.texture.get();
}

void TextureCache::MarkWrittenOnGpu(const vorn::Texture& texture) {
  Entry& entry = EntryFor(texture);
  entry.uploaded = true;
  entry.version = texture.version();
}

void TextureCache::Prune() {
  std::erase_if(entries_, [](const auto& item) { return item.second.handle.get() == nullptr; });
}

}  // namespace desktop::gl
