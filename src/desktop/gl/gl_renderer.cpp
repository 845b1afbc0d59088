#include "desktop/gl/gl_renderer.hpp"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "vorn/core/node.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/render/line_renderer.hpp"
#include "vorn/render/mesh.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/render_texture.hpp"
#include "vorn/render/shader.hpp"
#include "xr/camera_rig.hpp"

namespace desktop::gl {
namespace {

// A material's values as its program reads them: numbers and colours the shader declares
// (set, or the shader's defaults), and any texture the material holds.
class MaterialProperties final : public PropertySource {
 public:
  MaterialProperties(const vorn::Material* material, TextureCache& textures) : material_(material), textures_(textures) {}

  std::optional<float> Float(std::string_view name) const override {
    if (!material_ || !material_->HasProperty(name)) return std::nullopt;
    return material_->GetFloat(name);
  }
  std::optional<glm::vec4> Vector(std::string_view name) const override {
    if (!material_ || !material_->HasProperty(name)) return std::nullopt;
    return material_->GetVector(name);
  }
  GLuint Texture(std::string_view name) const override {
    const vorn::Texture* texture = material_ ? material_->GetTexture(name) : nullptr;
    if (!texture) return 0;
    const GLuint gpu = textures_.Get(*texture);
    return gpu ? gpu : textures_.black();
  }
  PictureBinding Picture(std::string_view name) const override {
    const vorn::Texture* texture = material_ ? material_->GetTexture(name) : nullptr;
    if (!texture) return {};
    const PictureBinding picture = textures_.Picture(*texture);
    return picture.texture ? picture : PictureBinding{textures_.black()};
  }

 private:
  const vorn::Material* material_;
  TextureCache& textures_;
};

bool InVrRig(const vorn::Node& node) {
  for (const vorn::Node* n = &node; n; n = n->parent())
    if (auto* rig = n->GetComponent<xr::CameraRig>(); rig && rig->enabled() && rig->VRModeEnabled) return true;
  return false;
}

void AppendMesh(const vorn::Mesh& mesh, std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices) {
  vertices.clear();
  indices.clear();
  const auto positions = mesh.vertices();
  const auto normals = mesh.normals();
  const auto uv = mesh.uv();
  const auto colors = mesh.colors();
  for (size_t i = 0; i < positions.size(); ++i) {
    Vertex v;
    v.position = positions[i];
    if (i < normals.size()) v.normal = normals[i];
    if (i < uv.size()) v.uv = uv[i];
    if (i < colors.size()) v.color = {colors[i].r, colors[i].g, colors[i].b, colors[i].a};
    vertices.push_back(v);
  }
  for (int index : mesh.triangles()) indices.push_back(static_cast<std::uint32_t>(index));
}

// The first enabled camera on an active node, walking without allocating (this runs per frame).
vorn::Camera* FirstCamera(const vorn::Node& node) {
  if (!node.activeSelf()) return nullptr;
  for (const auto& component : node.components())
    if (auto* camera = dynamic_cast<vorn::Camera*>(component.get()); camera && camera->enabled()) return camera;
  for (const auto& child : node.children())
    if (vorn::Camera* camera = FirstCamera(*child)) return camera;
  return nullptr;
}

}  // namespace

GlRenderer::GlRenderer(vorn::Engine& engine, const RendererSettings& settings)
    : engine_(engine),
      settings_(settings),
      frame_(2 * settings.eyeWidth, settings.eyeHeight, settings.samples),
      shaders_(engine.resources(), engine.console()),
      planeUploads_(*this),
      textures_(planeUploads_, scaledCopy_),
      emptyVertexArray_(MakeVertexArray()) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  maxTextureSize_ = std::min(static_cast<int>(maxSize), vorn::RenderTexture::kMaximumSize);
  engine_.SetRenderer(this);
  engine_.AddFrameStartWork(*this);
}

GlRenderer::~GlRenderer() {
  WaitAllReadbacks();
  engine_.RemoveFrameStartWork(*this);
  if (engine_.renderer() == this) engine_.SetRenderer(nullptr);
}

vorn::Camera* GlRenderer::ViewingCamera(const vorn::Scene& scene) {
  if (vorn::Camera* main = vorn::Camera::main(scene)) return main;
  for (const auto& root : scene.roots())
    if (vorn::Camera* camera = FirstCamera(*root)) return camera;
  return nullptr;
}

GlRenderer::Eye GlRenderer::EyeView(const vorn::Camera& camera, int eye, bool stereo) const {
  const vorn::Node& node = camera.node();
  const glm::quat rotation = node.rotation();
  glm::vec3 position = node.position();
  if (stereo) position += rotation * glm::vec3((eye == 0 ? -0.5f : 0.5f) * settings_.interpupillaryDistance, 0, 0);
  const glm::mat4 view = glm::inverse(glm::translate(glm::mat4(1), position) * glm::mat4_cast(rotation));
  const float aspect = static_cast<float>(settings_.eyeWidth) / static_cast<float>(settings_.eyeHeight);
  // Left-handed: the camera looks along +z, which the projection maps into the screen.
  const glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(camera.fieldOfView()), aspect,
                                                     camera.nearClipPlane(), camera.farClipPlane());
  Eye result;
  result.position = position;
  result.viewProjection = projection * view;
  result.clipToWorldDirection = glm::inverse(projection * glm::mat4(glm::transpose(glm::mat3_cast(rotation))));
  return result;
}

void GlRenderer::Render(vorn::Scene& scene) {
  readback_.Poll();
  textures_.AdvancePictures();  // also in frames nobody looks at, for copies such as the telemetry's
  if (++framesSincePrune_ >= 300) Prune();
  const int eyes = eyesWanted_ ? std::clamp(eyesWanted_(), 0, 2) : 2;
  if (eyes == 0) return;
  ++frameNumber_;
  frame_.Bind();
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  const vorn::Camera* camera = ViewingCamera(scene);
  if (!camera) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    frame_.Resolve();
    return;
  }
  const bool stereo = camera->stereoEnabled() || InVrRig(camera->node());
  viewer_ = camera->node().position();
  drawList_.Build(scene, viewer_);
  // Changed pixels (a glyph new to the atlas) go up before anything is drawn: a software
  // rasteriser would first finish the draws queued before an upload into a texture they use.
  for (const DrawItem& item : drawList_.items())
    if (const vorn::Texture* texture = item.material ? item.material->mainTexture() : nullptr)
      textures_.UploadChanged(*texture);
  // The engine's front faces are clockwise.
  glFrontFace(GL_CW);
  glEnable(GL_SCISSOR_TEST);
  const vorn::Material* sky = camera->clearFlags() == vorn::CameraClearFlags::Skybox ? scene.skybox.get() : nullptr;
  for (int eyeIndex = 0; eyeIndex < eyes; ++eyeIndex) {
    const Eye eye = EyeView(*camera, eyeIndex, stereo);
    glViewport(eyeIndex * settings_.eyeWidth, 0, settings_.eyeWidth, settings_.eyeHeight);
    glScissor(eyeIndex * settings_.eyeWidth, 0, settings_.eyeWidth, settings_.eyeHeight);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    const vorn::Color& background = camera->backgroundColor();
    glClearColor(background.r, background.g, background.b, 1);
    switch (camera->clearFlags()) {
      case vorn::CameraClearFlags::Skybox:
      case vorn::CameraClearFlags::SolidColor:
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      case vorn::CameraClearFlags::Depth:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      case vorn::CameraClearFlags::Nothing:
        break;
    }
    // The picture stays opaque whatever the materials blend.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    if (sky) DrawSky(*sky, eye, eyeIndex);
    for (const DrawItem& item : drawList_.items()) Draw(item, eye, eyeIndex);
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  frame_.Resolve(eyes * settings_.eyeWidth);
}

void GlRenderer::DrawSky(const vorn::Material& sky, const Eye& eye, int eyeIndex) {
  const vorn::Shader* shader = sky.shader();
  const ShaderProgram& program = shader && shader->isSupported() ? shaders_.Get(shader->name()) : shaders_.missing();
  const MaterialProperties properties(&sky, textures_);
  program.Use(properties, textures_.white());
  ApplyRenderState(program.StateFor(properties));
  program.SetClipToWorldDirection(eye.clipToWorldDirection);
  program.SetCameraPosition(eye.position);
  program.SetEyeIndex(eyeIndex);
  glBindVertexArray(emptyVertexArray_.get());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

void GlRenderer::Draw(const DrawItem& item, const Eye& eye, int eyeIndex) {
  const vorn::Shader* shader = item.material ? item.material->shader() : nullptr;
  const ShaderProgram& program = shader && shader->isSupported() ? shaders_.Get(shader->name()) : shaders_.missing();
  const MaterialProperties properties(item.material, textures_);
  const GpuMesh* geometry = nullptr;
  glm::mat4 objectToWorld(1);
  if (item.line) {
    geometry = &LineGeometry(static_cast<const vorn::LineRenderer&>(*item.renderer));
  } else {
    const vorn::Mesh* mesh = static_cast<const vorn::MeshRenderer&>(*item.renderer).mesh();
    if (!mesh) return;
    geometry = &MeshGeometry(*mesh);
    objectToWorld = item.renderer->node().localToWorldMatrix();
  }
  program.Use(properties, textures_.white());
  ApplyRenderState(program.StateFor(properties));
  program.SetViewProjection(eye.viewProjection);
  program.SetObjectToWorld(objectToWorld);
  program.SetCameraPosition(eye.position);
  program.SetEyeIndex(eyeIndex);
  for (int pass = 0; pass < program.passes(); ++pass) {
    program.SetPass(pass);
    geometry->Draw();
  }
}

GlRenderer::CachedGeometry& GlRenderer::Cached(const vorn::Object& owner) {
  CachedGeometry& entry = geometry_[&owner];
  if (entry.owner.get() != &owner) {
    // New, or a new object where a destroyed one lived.
    entry.owner = vorn::Handle<const vorn::Object>(&owner);
    entry.uploaded = false;
  }
  return entry;
}

const GpuMesh& GlRenderer::MeshGeometry(const vorn::Mesh& mesh) {
  CachedGeometry& entry = Cached(mesh);
  if (!entry.uploaded || entry.version != mesh.version()) {
    AppendMesh(mesh, vertexScratch_, indexScratch_);
    entry.mesh.Upload(vertexScratch_, indexScratch_);
    entry.version = mesh.version();
    entry.uploaded = true;
  }
  return entry.mesh;
}

const GpuMesh& GlRenderer::LineGeometry(const vorn::LineRenderer& line) {
  CachedGeometry& entry = Cached(line);
  // Lines face the camera, so they are rebuilt once per frame (both eyes share the strip).
  if (!entry.uploaded || entry.version != frameNumber_) {
    lineStrip_.Build(line, viewer_);
    entry.mesh.Upload(lineStrip_.vertices(), lineStrip_.indices());
    entry.version = frameNumber_;
    entry.uploaded = true;
  }
  return entry.mesh;
}

void GlRenderer::Prune() {
  framesSincePrune_ = 0;
  std::erase_if(geometry_, [](const auto& item) { return item.second.owner.get() == nullptr; });
  textures_.Prune();
}

void GlRenderer::Blit(const vorn::Texture& source, vorn::RenderTexture& target) {
  if (!target.IsCreated() && !target.Create()) return;
  // A movie picture in planes is averaged and converted in the one pass.
  const PictureBinding from = textures_.Picture(source);
  if (!from.texture) return;
  const GLuint to = textures_.Target(target);
  scaledCopy_.Copy(from, source.width(), source.height(), to, target.width(), target.height());
  textures_.MarkWrittenOnGpu(target);
}

void GlRenderer::SetUploadContext(std::unique_ptr<GlContext> context) {
  textures_.UploadOn(nullptr);
  uploadThread_.reset();
  if (!context) return;
  uploadThread_ = std::make_unique<PlaneUploadThread>(std::move(context));
  textures_.UploadOn(uploadThread_.get());
}

bool GlRenderer::TakesPlanes(const vorn::PicturePlanes& planes) const {
  return planes.width > 0 && planes.height > 0 && planes.width <= maxTextureSize_ && planes.height <= maxTextureSize_ &&
         (planes.planeCount == 2 || planes.planeCount == 3) && (planes.bytesPerSample == 1 || planes.bytesPerSample == 2);
}

bool GlRenderer::ShowPlanes(vorn::RenderTexture& target, const vorn::PicturePlanes& planes,
                            std::shared_ptr<vorn::PlaneBuffer>& buffer) {
  if (!target.IsCreated() || planes.width != target.width() || planes.height != target.height()) return false;
  PlaneUploads::Entry* held = planeUploads_.Hold(buffer);
  if (!held) return false;
  // A movie's first picture provisions what its copies keep from the decoder beside the one
  // waiting (the one being copied, the one the GPU may still read), so later pictures find
  // buffers free instead of making them.
  if (!textures_.ShowsPlanes(target)) planeUploads_.Provision(planes.bytes(), 2);
  target.MarkPixelsChanged();
  textures_.ShowPlanes(target, planes, held);
  // After the texture took the picture: a buffer whose copy it just saw done can serve again.
  buffer = planeUploads_.Lend(planes.bytes());
  return true;
}

void GlRenderer::RequestReadback(const vorn::Texture& texture, vorn::ReadbackCallback done) {
  const std::uint64_t id = nextReadbackId_++;
  PendingReadback& pending = readbacks_.emplace_back(PendingReadback{
      id, vorn::Handle<const vorn::Texture>(&texture), texture.width(), texture.height(), {}, false, false, std::move(done)});
  const GLuint gpu = textures_.Get(texture);
  if (!gpu) {
    Arrived(id, {});
    return;
  }
  pending.pixels.reserve(static_cast<size_t>(texture.width()) * static_cast<size_t>(texture.height()) * 4);
  readback_.Request(gpu, texture.width(), texture.height(),
                    [this, id](std::span<const std::uint8_t> rgba) { Arrived(id, rgba); });
}

void GlRenderer::Arrived(std::uint64_t id, std::span<const std::uint8_t> rgba) {
  auto it = std::find_if(readbacks_.begin(), readbacks_.end(), [id](const auto& r) { return r.id == id; });
  if (it == readbacks_.end()) return;
  it->pixels.assign(rgba.begin(), rgba.end());
  it->failed = rgba.empty();
  it->arrived = true;
}

void GlRenderer::RunFrameStartWork() { FinishArrived(nextReadbackId_); }

void GlRenderer::FinishArrived(std::uint64_t before) {
  // Callbacks may request more read-backs (appended at the end, with later ids); those wait
  // for a later frame, so no request completes in the frame that made it.
  for (size_t i = 0; i < readbacks_.size() && readbacks_[i].id < before;) {
    if (!readbacks_[i].arrived) {
      ++i;
      continue;
    }
    PendingReadback pending = std::move(readbacks_[i]);
    readbacks_.erase(readbacks_.begin() + static_cast<std::ptrdiff_t>(i));
    const vorn::ReadbackResult result =
        pending.failed || !pending.texture
            ? vorn::ReadbackResult::Failed()
            : vorn::ReadbackResult(pending.width, pending.height, std::move(pending.pixels));
    if (pending.done) pending.done(result);
  }
}

void GlRenderer::WaitAllReadbacks() {
  const std::uint64_t before = nextReadbackId_;
  readback_.WaitAll();
  FinishArrived(before);
}

}  // namespace desktop::gl
