#pragma once
// The OpenGL 3.3 renderer: draws the scene every frame into one offscreen picture holding both
// eyes side by side (left eye on the left), and serves as the engine's texture device, so that
// scaled copies run on the GPU and read-backs come from it asynchronously.
//
// Implements: the main camera's view per eye (the camera's pose with a fixed interpupillary
// offset; on a headset the rig moves the camera to the head), clearing to the sky material or
// the background colour, mesh and line renderers with their materials' shaders and render
// state, render queues and sorting as DrawList describes, text meshes (their glyph atlas is a
// texture like any other), render textures as material textures, movie pictures as YUV planes
// (uploaded through pixel-buffer objects the decoder writes into, converted where sampled).
// Does not implement: lighting beyond the fixed sun of "Standard", shadows, several cameras
// (only the main one, or else the first enabled one, is drawn), sub-meshes.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "desktop/gl/async_readback.hpp"
#include "desktop/gl/draw_list.hpp"
#include "desktop/gl/gpu_mesh.hpp"
#include "desktop/gl/line_strip.hpp"
#include "desktop/gl/gl_context.hpp"
#include "desktop/gl/plane_upload_thread.hpp"
#include "desktop/gl/plane_uploads.hpp"
#include "desktop/gl/render_target.hpp"
#include "desktop/gl/scaled_copy.hpp"
#include "desktop/gl/shader_library.hpp"
#include "desktop/gl/texture_cache.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/texture_device.hpp"

namespace vorn {
class Camera;
class Mesh;
}

namespace desktop::gl {

struct RendererSettings {
  int eyeWidth = 1280;
  int eyeHeight = 720;
  // Metres between the eyes of a stereo camera.
  float interpupillaryDistance = 0.064f;
  // Samples per pixel of the eye pictures: 0.006 m traces and small text a few metres away are
  // about a pixel thick, and without them break into dashes.
  int samples = 4;
};

class GlRenderer final : public vorn::Renderer, public vorn::TextureDevice, private vorn::FrameStartWork {
 public:
  // Needs a current OpenGL context that outlives the renderer. Attaches itself to the engine
  // as its renderer and detaches on destruction; the code assembling the run provides it as
  // the engine's vorn::TextureDevice.
  GlRenderer(vorn::Engine& engine, const RendererSettings& settings);
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void Render(vorn::Scene& scene) override;
  // How many eyes each frame needs, asked as it starts: 2 (unset: always), 1 for the left eye
  // alone (a window showing one eye), 0 for none (a headless run between its pictures). An eye
  // not drawn keeps its last picture. Read-backs complete and scaled copies run either way.
  void SetEyesWanted(std::function<int()> eyes) { eyesWanted_ = std::move(eyes); }
  // Copies movie pictures into their textures on a thread of its own with `context`, which
  // shares the renderer's (GlContext::CreateShared); without, or with null, they are copied on
  // the main thread. Before the first movie plays.
  void SetUploadContext(std::unique_ptr<GlContext> context);
  // The last frame, resolved: both eyes side by side, 2 x eyeWidth by eyeHeight.
  const RenderTarget& frame() const { return frame_; }
  const RendererSettings& settings() const { return settings_; }

  // vorn::TextureDevice
  int maxTextureSize() const override { return maxTextureSize_; }
  bool supportsAsyncReadback() const override { return true; }
  void Blit(const vorn::Texture& source, vorn::RenderTexture& target) override;
  void RequestReadback(const vorn::Texture& texture, vorn::ReadbackCallback done) override;
  void WaitAllReadbacks() override;
  bool TakesPlanes(const vorn::PicturePlanes& planes) const override;
  std::shared_ptr<vorn::PlaneBuffer> LendPlaneBuffer(std::size_t bytes) override { return planeUploads_.Lend(bytes); }
  bool ShowPlanes(vorn::RenderTexture& target, const vorn::PicturePlanes& planes,
                  std::shared_ptr<vorn::PlaneBuffer>& buffer) override;
  void ReturnPlaneBuffer(const std::shared_ptr<vorn::PlaneBuffer>& buffer) override { planeUploads_.Return(buffer); }

 private:
  struct Eye {
    glm::mat4 viewProjection{1};
    glm::mat4 clipToWorldDirection{1};
    glm::vec3 position{0};
  };
  struct CachedGeometry {
    vorn::Handle<const vorn::Object> owner;  // the mesh or line renderer it was made from
    std::uint64_t version = 0;
    bool uploaded = false;
    GpuMesh mesh;
  };
  struct PendingReadback {
    std::uint64_t id;
    vorn::Handle<const vorn::Texture> texture;
    int width;
    int height;
    std::vector<std::uint8_t> pixels;  // sized at the request, so the arrival does not allocate
    bool arrived = false;
    bool failed = false;
    vorn::ReadbackCallback done;
  };

  static vorn::Camera* ViewingCamera(const vorn::Scene& scene);
  Eye EyeView(const vorn::Camera& camera, int eye, bool stereo) const;
  void DrawSky(const vorn::Material& sky, const Eye& eye, int eyeIndex);
  void Draw(const DrawItem& item, const Eye& eye, int eyeIndex);
  const GpuMesh& MeshGeometry(const vorn::Mesh& mesh);
  const GpuMesh& LineGeometry(const vorn::LineRenderer& line);
  CachedGeometry& Cached(const vorn::Object& owner);
  void Arrived(std::uint64_t id, std::span<const std::uint8_t> rgba);
  // Read-backs that arrived during the last frame's drawing complete at the start of the next.
  void RunFrameStartWork() override;
  // Runs the callbacks of the arrived read-backs requested before id `before`.
  void FinishArrived(std::uint64_t before);
  void Prune();

  vorn::Engine& engine_;
  RendererSettings settings_;
  int maxTextureSize_ = 0;
  RenderTarget frame_;
  ShaderLibrary shaders_;
  PlaneUploads planeUploads_;
  ScaledCopy scaledCopy_;
  TextureCache textures_;
  std::unique_ptr<PlaneUploadThread> uploadThread_;  // after the textures: ends first, doing what it has
  AsyncReadback readback_;
  DrawList drawList_;
  LineStrip lineStrip_;
  VertexArray emptyVertexArray_;
  std::vector<Vertex> vertexScratch_;
  std::vector<std::uint32_t> indexScratch_;
  std::unordered_map<const vorn::Object*, CachedGeometry> geometry_;
  std::vector<PendingReadback> readbacks_;  // in request order
  std::uint64_t nextReadbackId_ = 1;
  std::function<int()> eyesWanted_;
  glm::vec3 viewer_{0};
  std::uint64_t frameNumber_ = 0;
  int framesSincePrune_ = 0;
};

}  // namespace desktop::gl
