#pragma once
// GPU copies of the engine's textures, uploaded again whenever a texture's pixel version
// changes (a decoded movie frame, a CPU copy): only the rectangle that changed when the GPU
// copy holds the texture's earlier pixels (a glyph added to an atlas), with its part of each
// mipmap level, which are made on the CPU for that. A texture written on the GPU (a scaled copy
// into a render texture) is marked current, so its stale CPU pixels are not uploaded over it.
// A movie texture shown as YUV planes keeps them in two sets of plane textures: one is drawn
// from while the next picture is copied into the other out of its pixel-buffer object (by the
// upload thread when there is one, else at once), and they swap at the first frame start after
// the copy is done, so both eyes of a frame draw the same picture. Picture
// samplers read the planes as they are; anything that needs RGBA gets them converted on the GPU
// once per picture.
#include <array>
#include <cstdint>
#include <unordered_map>

#include "desktop/gl/gl.hpp"
#include "desktop/gl/mip_levels.hpp"
#include "desktop/gl/plane_upload_thread.hpp"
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
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  // Copies of planes go to `thread` from now on (null: on the calling thread); before the first.
  void UploadOn(PlaneUploadThread* thread) { uploadThread_ = thread; }

  // The texture's GPU name, its pixels uploaded if they changed; 0 while it has no content
  // (a render texture before Create that the GPU has not written either).
  GLuint Get(const vorn::Texture& texture);
  // Uploads what changed of the texture's pixels, when its GPU copy holds earlier ones (not
  // for planes or what the GPU wrote), so it can be done before the frame's first draw.
  void UploadChanged(const vorn::Texture& texture);
  // What a picture sampler reads for the texture: its planes when it holds a picture as
  // planes, else the texture as Get gives it (0 without content).
  PictureBinding Picture(const vorn::Texture& texture);
  // A GPU texture of the texture's size, for the GPU to write into (contents kept if current).
  GLuint Target(const vorn::Texture& texture);
  // What the GPU wrote is now the texture's content.
  void MarkWrittenOnGpu(const vorn::Texture& texture);
  // Whether the texture's content is a picture shown as planes.
  bool ShowsPlanes(const vorn::Texture& texture);
  // The planes in `held` are the texture's content now (its version as it is), until its
  // pixels change on the CPU.
  void ShowPlanes(const vorn::Texture& texture, const vorn::PicturePlanes& planes, PlaneUploads::Entry* held);
  // Swaps in the pictures whose copy is done and starts copying the next ones: once at the start
  // of each frame, before any draw, so a picture's binding holds through the frame.
  void AdvancePictures();
  // 1 x 1 white: what a material without a texture samples.
  GLuint white() const { return white_.get(); }
  // 1 x 1 transparent black: what a texture without content shows.
  GLuint black() const { return black_.get(); }
  // Forgets textures that were destroyed.
  void Prune();

 private:
  struct PlaneSet {
    std::array<Texture, 3> textures;  // luma, then Cb and Cr or the interleaved CbCr
    vorn::PicturePlanes allocated;    // what their storage was made for
    vorn::FilterMode filter = vorn::FilterMode::Bilinear;
    bool filterSet = false;
  };
  struct Planes {
    std::array<PlaneSet, 2> sets;
    int front = 0;                    // the set drawn from
    bool shown = false;               // the front set holds a picture, laid out as `layout`
    vorn::PicturePlanes layout;
    bool current = false;             // the planes are the texture's content
    bool converted = false;           // the RGBA texture holds the front picture too
    PlaneUploads::Entry* copying = nullptr;  // the picture on its way into the other set
    vorn::PicturePlanes copyingLayout;
    bool copiedInOrder = false;       // copied on this context: drawable at once
    PlaneUploadThread::Job job;
    PlaneUploads::Entry* waiting = nullptr;  // the newest picture, for when the other set is free
    vorn::PicturePlanes waitingLayout;
  };
  struct Entry {
    vorn::Handle<const vorn::Texture> handle;
    Texture texture;
    int width = 0;
    int height = 0;
    std::uint64_t version = 0;
    bool uploaded = false;
    bool holdsPixels = false;  // the GPU texture holds the CPU pixels of `version`
    int levels = 0;            // mipmap levels below the picture that are made
    bool filterSet = false;
    vorn::FilterMode filter = vorn::FilterMode::Bilinear;
    Planes planes;
  };
  Entry& EntryFor(const vorn::Texture& texture);
  // Storage of the texture's size (kept when it has it), filter set; with `pixels`, they and
  // the mipmap levels the texture samples are written.
  void Allocate(Entry& entry, const vorn::Texture& texture, const std::uint8_t* pixels);
  // Uploads the texture's pixels: what changed since the entry's version when the GPU holds
  // that version, else all.
  void Upload(Entry& entry, const vorn::Texture& texture);
  // Writes the part `rect` of the texture's pixels into `level` of the bound texture.
  static void WriteLevel(int level, const vorn::PixelRect& rect, const std::uint8_t* pixels, int rowLength);
  // Makes and writes the part of each mipmap level that `rect` of the picture covers.
  void WriteMipLevels(Entry& entry, const vorn::Texture& texture, const vorn::PixelRect& rect);
  // The planes hold no picture any more (the CPU pixels or the GPU's RGBA replaced them).
  void LeavePlanes(Entry& entry);
  // Swaps in a copied picture and starts copying the waiting one.
  void Advance(Planes& planes);
  void StartCopy(Planes& planes);
  // The front set's binding (its texture 0 while no picture has arrived).
  PictureBinding PlaneBinding(Entry& entry, const vorn::Texture& texture);

  PlaneUploads& uploads_;
  ScaledCopy& converter_;
  PlaneUploadThread* uploadThread_ = nullptr;
  Texture white_;
  Texture black_;
  std::unordered_map<const vorn::Texture*, Entry> entries_;
  MipLevels mipLevels_;
};

}  // namespace desktop::gl
