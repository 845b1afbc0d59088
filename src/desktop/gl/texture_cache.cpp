#include "desktop/gl/texture_cache.hpp"

#include <thread>
#include <utility>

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

// Glyph cells keep neighbours apart down to the third level (8 x 8 texels), which text at a
// sixth of the atlas's size needs; coarser ones would blend them into each other.
int MipLevelsOf(const vorn::Texture& texture) {
  return Mipmapped(texture) ? MipLevels::Count(texture.width(), texture.height(), 3) : 0;
}

}  // namespace

TextureCache::TextureCache(PlaneUploads& uploads, ScaledCopy& converter)
    : uploads_(uploads), converter_(converter), white_(OnePixel(255, 255, 255, 255)), black_(OnePixel(0, 0, 0, 0)) {}

TextureCache::Entry& TextureCache::EntryFor(const vorn::Texture& texture) {
  auto found = entries_.try_emplace(&texture);
  // Another texture created where a destroyed one lived.
  if (!found.second && found.first->second.handle.get() != &texture) {
    LeavePlanes(found.first->second);
    entries_.erase(found.first);
    found = entries_.try_emplace(&texture);
  }
  Entry& entry = found.first->second;
  if (!entry.texture) {
    entry.handle = vorn::Handle<const vorn::Texture>(&texture);
    entry.texture = MakeTexture();
  }
  return entry;
}

void TextureCache::Allocate(Entry& entry, const vorn::Texture& texture, const std::uint8_t* pixels) {
  glBindTexture(GL_TEXTURE_2D, entry.texture.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (entry.width != texture.width() || entry.height != texture.height()) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    entry.width = texture.width();
    entry.height = texture.height();
    entry.levels = 0;
    entry.filterSet = false;
  } else if (pixels) {
    WriteLevel(0, texture.whole(), pixels, texture.width());
  }
  const int levels = MipLevelsOf(texture);
  if (pixels && levels > 0)
    WriteMipLevels(entry, texture, texture.whole());
  else if (pixels)
    entry.levels = 0;  // what levels there are no longer follow the picture
  if (!entry.filterSet || entry.filter != texture.filterMode()) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 0 ? GL_LINEAR_MIPMAP_LINEAR : GlFilter(texture.filterMode()));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels > 0 ? levels : 1000);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GlFilter(texture.filterMode()));
    entry.filter = texture.filterMode();
    entry.filterSet = true;
  }
}

void TextureCache::Upload(Entry& entry, const vorn::Texture& texture) {
  const vorn::PixelRect changed = texture.ChangedSince(entry.version);
  const bool inPlace = entry.holdsPixels && entry.width == texture.width() && entry.height == texture.height() &&
                       entry.filterSet && entry.filter == texture.filterMode() && entry.levels == MipLevelsOf(texture);
  if (!inPlace || changed == texture.whole()) {
    Allocate(entry, texture, texture.pixels().data());
  } else if (!changed.empty()) {
    glBindTexture(GL_TEXTURE_2D, entry.texture.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const size_t first = (static_cast<size_t>(changed.y) * static_cast<size_t>(texture.width()) + static_cast<size_t>(changed.x)) *
                         vorn::Texture::kBytesPerPixel;
    WriteLevel(0, changed, texture.pixels().data() + first, texture.width());
    if (entry.levels > 0) WriteMipLevels(entry, texture, changed);
  }
  entry.uploaded = true;
  entry.holdsPixels = true;
  entry.version = texture.version();
}

void TextureCache::WriteLevel(int level, const vorn::PixelRect& rect, const std::uint8_t* pixels, int rowLength) {
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glTexSubImage2D(GL_TEXTURE_2D, level, rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void TextureCache::WriteMipLevels(Entry& entry, const vorn::Texture& texture, const vorn::PixelRect& rect) {
  const int levels = MipLevelsOf(texture);
  mipLevels_.Make(texture.pixels(), texture.width(), texture.height(), rect, levels);
  for (int level = 1; level <= levels; ++level) {
    const MipLevels::Part part = mipLevels_.Level(level);
    if (level > entry.levels)  // storage first made: `rect` is the whole picture then
      glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, part.rect.width, part.rect.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, part.pixels);
    else
      WriteLevel(level, part.rect, part.pixels, part.rect.width);
  }
  entry.levels = levels;
}

GLuint TextureCache::Get(const vorn::Texture& texture) {
  Entry& entry = EntryFor(texture);
  const bool stale = !entry.uploaded || entry.version != texture.version();
  if (!stale && entry.planes.current) {
    const PictureBinding planes = PlaneBinding(entry, texture);
    if (!planes.texture) return 0;  // the first picture is still on its way
    if (!entry.planes.converted) {
      Allocate(entry, texture, nullptr);
      entry.holdsPixels = false;
      converter_.Copy(planes, texture.width(), texture.height(), entry.texture.get(), texture.width(), texture.height());
      entry.planes.converted = true;
    }
    return entry.texture.get();
  }
  if (stale) LeavePlanes(entry);
  if (stale && !texture.pixels().empty()) {
    Upload(entry, texture);
  } else if (entry.width == 0) {
    return 0;
  } else if (entry.filter != texture.filterMode()) {
    // Turned to a filter that samples mipmap levels: they are made from the pixels held.
    const bool levelsWanted = entry.holdsPixels && entry.levels < MipLevelsOf(texture);
    Allocate(entry, texture, levelsWanted ? texture.pixels().data() : nullptr);
  }
  return entry.texture.get();
}

void TextureCache::UploadChanged(const vorn::Texture& texture) {
  const auto found = entries_.find(&texture);
  if (found == entries_.end() || found->second.handle.get() != &texture) return;
  Entry& entry = found->second;
  if (entry.holdsPixels && entry.version != texture.version() && !texture.pixels().empty()) Upload(entry, texture);
}

GLuint TextureCache::Target(const vorn::Texture& texture) {
  Entry& entry = EntryFor(texture);
  entry.holdsPixels = false;
  Allocate(entry, texture, nullptr);
  return entry.texture.get();
}

void TextureCache::MarkWrittenOnGpu(const vorn::Texture& texture) {
  Entry& entry = EntryFor(texture);
  LeavePlanes(entry);
  entry.holdsPixels = false;
  entry.uploaded = true;
  entry.version = texture.version();
}

bool TextureCache::ShowsPlanes(const vorn::Texture& texture) {
  const Entry& entry = EntryFor(texture);
  return entry.planes.current && entry.uploaded && entry.version == texture.version();
}

void TextureCache::ShowPlanes(const vorn::Texture& texture, const vorn::PicturePlanes& planes, PlaneUploads::Entry* held) {
  Entry& entry = EntryFor(texture);
  Planes& p = entry.planes;
  if (p.waiting) uploads_.Drop(p.waiting);  // never copied: the newer one replaces it
  p.waiting = held;
  p.waitingLayout = planes;
  p.current = true;
  entry.holdsPixels = false;
  entry.uploaded = true;
  entry.version = texture.version();
  Advance(p);
}

void TextureCache::Advance(Planes& p) {
  if (p.copying) {
    GLsync fence = p.job.fence.load(std::memory_order_acquire);
    const bool copied = p.copiedInOrder || (fence && glClientWaitSync(fence, 0, 0) != GL_TIMEOUT_EXPIRED);
    if (!copied) return;
    uploads_.Copied(p.copying, fence);
    p.copying = nullptr;
    p.job.fence.store(nullptr);
    p.front = 1 - p.front;
    p.layout = p.copyingLayout;
    p.shown = true;
    p.converted = false;
  }
  if (p.waiting) StartCopy(p);
}

void TextureCache::StartCopy(Planes& p) {
  PlaneUploads::Entry* held = std::exchange(p.waiting, nullptr);
  const vorn::PicturePlanes& layout = p.waitingLayout;
  PlaneSet& set = p.sets[static_cast<size_t>(1 - p.front)];
  if (!set.textures[0])
    for (Texture& plane : set.textures) plane = MakeTexture();
  const GLuint buffer = uploads_.Unmap(held);
  if (!buffer) return;  // lost while mapped: the picture before it stays
  p.copying = held;
  p.copyingLayout = layout;
  p.job.buffer = buffer;
  p.job.planes = layout;
  p.job.textures = {set.textures[0].get(), set.textures[1].get(), set.textures[2].get()};
  // Storage is made where the copy runs: at 4K making it costs tens of milliseconds.
  p.job.allocate = !(set.allocated == layout);
  set.allocated = layout;
  p.copiedInOrder = !uploadThread_;
  if (uploadThread_) {
    // Draws already queued here may still read the set; the thread waits for them.
    p.job.after = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    uploadThread_->Submit(p.job);
    return;
  }
  CopyPlanes(p.job);
  p.job.fence.store(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
  Advance(p);
}

void TextureCache::LeavePlanes(Entry& entry) {
  Planes& p = entry.planes;
  if (p.waiting) uploads_.Drop(p.waiting);
  p.waiting = nullptr;
  while (p.copying) {  // the thread is writing into the other set: a few milliseconds at most
    Advance(p);
    if (p.copying) std::this_thread::yield();
  }
  p.current = false;
}

TextureCache::~TextureCache() {
  for (auto& [texture, entry] : entries_) LeavePlanes(entry);
}

void TextureCache::AdvancePictures() {
  for (auto& [texture, entry] : entries_)
    if (entry.planes.copying || entry.planes.waiting) Advance(entry.planes);
}

PictureBinding TextureCache::PlaneBinding(Entry& entry, const vorn::Texture& texture) {
  Planes& p = entry.planes;
  // No swap here: a copy finishing between the eyes would give them different pictures.
  if (!p.shown) return {};
  PlaneSet& set = p.sets[static_cast<size_t>(p.front)];
  if (!set.filterSet || set.filter != texture.filterMode()) {
    for (const Texture& plane : set.textures) {
      glBindTexture(GL_TEXTURE_2D, plane.get());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GlFilter(texture.filterMode()));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GlFilter(texture.filterMode()));
    }
    set.filter = texture.filterMode();
    set.filterSet = true;
  }
  PictureBinding binding;
  binding.texture = set.textures[0].get();
  binding.chroma = {set.textures[1].get(), set.textures[2].get()};
  binding.planes = p.layout.planeCount;
  binding.toRgb = p.layout.toRgb;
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
