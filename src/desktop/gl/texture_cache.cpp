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

// Storage for one plane: 8- or 16-bit samples, one channel (or two for interleaved chroma).
void AllocatePlane(GLuint texture, int width, int height, int channels, int bytesPerSample) {
  static constexpr GLint kFormats[2][2] = {{GL_R8, GL_RG8}, {GL_R16, GL_RG16}};
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, kFormats[bytesPerSample - 1][channels - 1], width, height, 0, channels == 1 ? GL_RED : GL_RG,
               bytesPerSample == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

TextureCache::TextureCache(PlaneUploads& uploads, ScaledCopy& converter)
    : uploads_(uploads), converter_(converter), white_(OnePixel(255, 255, 255, 255)), black_(OnePixel(0, 0, 0, 0)) {}

TextureCache::Entry& TextureCache::EntryFor(const vorn::Texture& texture) {
  auto [it, added] = entries_.try_emplace(&texture);
  Entry& entry = it->second;
  // Another texture created where a destroyed one lived.
  if (!added && entry.handle.get() != &texture) {
    LeavePlanes(entry);
    entry = Entry{};
  }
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
  if (!stale && entry.planes.current) {
    if (!entry.planes.converted) {
      const PictureBinding planes = PlaneBinding(entry, texture);
      Allocate(entry, texture, nullptr);
      converter_.Copy(planes, texture.width(), texture.height(), entry.texture.get(), texture.width(), texture.height());
      entry.planes.converted = true;
    }
    return entry.texture.get();
  }
  if (stale) LeavePlanes(entry);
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
  LeavePlanes(entry);
  entry.uploaded = true;
  entry.version = texture.version();
}

void TextureCache::ShowPlanes(const vorn::Texture& texture, const vorn::PicturePlanes& planes, PlaneUploads::Entry* held) {
  Entry& entry = EntryFor(texture);
  if (entry.planes.pending) uploads_.Drop(entry.planes.pending);  // never drawn: the newer one replaces it
  entry.planes.pending = held;
  entry.planes.layout = planes;
  entry.planes.current = true;
  entry.planes.converted = false;
  entry.uploaded = true;
  entry.version = texture.version();
}

void TextureCache::LeavePlanes(Entry& entry) {
  if (entry.planes.pending) uploads_.Drop(entry.planes.pending);
  entry.planes.pending = nullptr;
  entry.planes.current = false;
}

PictureBinding TextureCache::PlaneBinding(Entry& entry, const vorn::Texture& texture) {
  Planes& planes = entry.planes;
  const vorn::PicturePlanes& layout = planes.layout;
  const bool first = !planes.textures[0];
  if (first)
    for (Texture& plane : planes.textures) plane = MakeTexture();
  if (first || !(planes.allocated == layout)) {
    AllocatePlane(planes.textures[0].get(), layout.width, layout.height, 1, layout.bytesPerSample);
    const int chromaChannels = layout.planeCount == 2 ? 2 : 1;
    AllocatePlane(planes.textures[1].get(), layout.chromaWidth(), layout.chromaHeight(), chromaChannels, layout.bytesPerSample);
    if (layout.planeCount == 3)
      AllocatePlane(planes.textures[2].get(), layout.chromaWidth(), layout.chromaHeight(), 1, layout.bytesPerSample);
    planes.allocated = layout;
    planes.filter = texture.filterMode() == vorn::FilterMode::Point ? vorn::FilterMode::Bilinear : vorn::FilterMode::Point;
  }
  if (planes.filter != texture.filterMode()) {
    for (const Texture& plane : planes.textures) {
      glBindTexture(GL_TEXTURE_2D, plane.get());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GlFilter(texture.filterMode()));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GlFilter(texture.filterMode()));
    }
    planes.filter = texture.filterMode();
  }
  if (planes.pending) {
    const GLuint textures[3] = {planes.textures[0].get(), planes.textures[1].get(), planes.textures[2].get()};
    uploads_.Upload(planes.pending, layout, textures);
    planes.pending = nullptr;
  }
  PictureBinding binding;
  binding.texture = planes.textures[0].get();
  binding.chroma = {planes.textures[1].get(), planes.textures[2].get()};
  binding.planes = layout.planeCount;
  binding.toRgb = layout.toRgb;
  return binding;
}

PictureBinding TextureCache::Picture(const vorn::Texture& texture) {
  Entry& entry = EntryFor(texture);
  if (entry.planes.current && entry.uploaded && entry.version == texture.version()) return PlaneBinding(entry, texture);
  return {Get(texture)};
}

void TextureCache::Prune() {
  for (auto& [texture, entry] : entries_)
    if (!entry.handle.get()) LeavePlanes(entry);  // its waiting picture's buffer goes back
  std::erase_if(entries_, [](const auto& item) { return item.second.handle.get() == nullptr; });
}

}  // namespace desktop::gl
