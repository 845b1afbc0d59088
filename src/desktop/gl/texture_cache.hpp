#pragma once
// GPU copies of the engine's textures, uploaded again whenever a texture's pixel version
// changes (a decoded movie frame, a CPU copy). A texture written on the GPU (a scaled copy
// into a render texture) is marked current, so its stale CPU pixels are not uploaded over it.
#include <cstdint>
#include <unordered_map>

#include "desktop/gl/gl.hpp"
#include "vorn/core/object.hpp"
#include "vorn/render/texture.hpp"

namespace desktop::gl {

class TextureCache {
 public:
  TextureCache();

  // The texture's GPU name, its pixels uploaded if they changed; 0 while it has no content
  // (a render texture before Create that the GPU has not written either).
  GLuint Get(const vorn::Texture& texture);
  // A GPU texture of the texture's size, for the GPU to write into (contents kept if current).
  GLuint Target(const vorn::Texture& texture);
  // What the GPU wrote is now the texture's content.
  void MarkWrittenOnGpu(const vorn::Texture& texture);
  // 1 x 1 white: what a material without a texture samples.
  GLuint white() const { return white_.get(); }
  // 1 x 1 transparent black: what a texture without content shows.
  GLuint black() const { return black_.get(); }
  // Forgets textures that were destroyed.
  void Prune();

 private:
  struct Entry {
    vorn::Handle<const vorn::Texture> handle;
    Texture texture;
    int width = 0;
    int height = 0;
    std::uint64_t version = 0;
    bool uploaded = false;
    bool filterSet = false;
    vorn::FilterMode filter = vorn::FilterMode::Bilinear;
  };
  Entry& EntryFor(const vorn::Texture& texture);
  // Storage of the texture's size (kept when it has it), `pixels` written when given, filter set.
  void Allocate(Entry& entry, const vorn::Texture& texture, const void* pixels);

  Texture white_;
  Texture black_;
  std::unordered_map<const vorn::Texture*, Entry> entries_;
};

}  // namespace desktop::gl
