#pragma once
// GPU copies of the engine's textures, uploaded again whenever a texture's pixel version
// changes (a decoded movie frame, a CPU copy). A texture written on the GPU (a scaled copy
// into a render texture) is marked current, so its stale CPU pixels are not uploaded over it.
// A movie texture shown as YUV planes keeps them in plane textures, uploaded from the picture's
// pixel-buffer object when it is first read; picture samplers read the planes as they are, and
// anything that needs RGBA gets them converted on the GPU once per picture.
#include <array>
#include <cstdint>
#include <unordered_map>

#include "desktop/gl/gl.hpp"
#include "desktop/gl/plane_uploads.hpp"
#include "desktop/gl/scaled_copy.hpp"
#include "desktop/gl/shader_program.hpp"
#include "vorn/core/object.hpp"
#include "vorn/render/picture_planes.hpp"
#include "vorn/render/texture.hpp"

namespace desktop::gl {

class TextureCache {
 public:
  // Planes come from `uploads`; `converter` turns them into RGBA where that is asked for.
  TextureCache(PlaneUploads& uploads, ScaledCopy& converter);

  // The texture's GPU name, its pixels uploaded if they changed; 0 while it has no content
  // (a render texture before Create that the GPU has not written either).
  GLuint Get(const vorn::Texture& texture);
  // What a picture sampler reads for the texture: its planes when it holds a picture as
  // planes, else the texture as Get gives it (0 without content).
  PictureBinding Picture(const vorn::Texture& texture);
  // A GPU texture of the texture's size, for the GPU to write into (contents kept if current).
  GLuint Target(const vorn::Texture& texture);
  // What the GPU wrote is now the texture's content.
  void MarkWrittenOnGpu(const vorn::Texture& texture);
  // The planes in `held` are the texture's content now (its version as it is), until its
  // pixels change on the CPU.
  void ShowPlanes(const vorn::Texture& texture, const vorn::PicturePlanes& planes, PlaneUploads::Entry* held);
  // 1 x 1 white: what a material without a texture samples.
  GLuint white() const { return white_.get(); }
  // 1 x 1 transparent black: what a texture without content shows.
  GLuint black() const { return black_.get(); }
  // Forgets textures that were destroyed.
  void Prune();

 private:
  struct Planes {
    std::array<Texture, 3> textures;  // luma, then Cb and Cr or the interleaved CbCr
    vorn::PicturePlanes layout;       // of the picture uploaded last or waiting
    vorn::PicturePlanes allocated;    // what the textures' storage was made for
    bool current = false;             // the planes are the texture's content
    bool converted = false;           // the RGBA texture holds them too
    PlaneUploads::Entry* pending = nullptr;  // the picture to upload before they are read
    vorn::FilterMode filter = vorn::FilterMode::Bilinear;
  };
  struct Entry {
    vorn::Handle<const vorn::Texture> handle;
    Texture texture;
    int width = 0;
    int height = 0;
    std::uint64_t version = 0;
    bool uploaded = false;
    bool filterSet = false;
    vorn::FilterMode filter = vorn::FilterMode::Bilinear;
    Planes planes;
  };
  Entry& EntryFor(const vorn::Texture& texture);
  // Storage of the texture's size (kept when it has it), `pixels` written when given, filter set.
  void Allocate(Entry& entry, const vorn::Texture& texture, const void* pixels);
  // The planes hold no picture any more (the CPU pixels or the GPU's RGBA replaced them).
  void LeavePlanes(Entry& entry);
  // The planes' binding, the waiting picture uploaded first.
  PictureBinding PlaneBinding(Entry& entry, const vorn::Texture& texture);

  PlaneUploads& uploads_;
  ScaledCopy& converter_;
  Texture white_;
  Texture black_;
  std::unordered_map<const vorn::Texture*, Entry> entries_;
};

}  // namespace desktop::gl
