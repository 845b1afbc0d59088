// What a controller ray points at: the ray itself, the hit test of one target and picking the
// nearest target. Panels are hit by what they draw, not by colliders, so a panel needs none.
#include <algorithm>
#include <cmath>
#include <limits>

#include "interaction/pico_vr_drag.hpp"
#include "vorn/physics/plane.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/text/text_mesh.hpp"

namespace vantrel::pico {
namespace {

using vorn::Bounds;
using vorn::Node;
using vorn::Ray;
using vorn::Vector3;

constexpr std::string_view kBuiltinSphere = "Sphere";
// A flat text's meeting point with its own plane can fall outside its zero-thickness box by a
// rounding error; this much slack (in metres, each side) keeps such a hit.
constexpr float kPlaneBoxSlack = 1e-4f;
// A target's box is grown by this much (each side) beyond its parts' slack, so that no rounding
// in the box test turns a hit away; a ray passing this close only costs the exact test.
constexpr float kReachMargin = 1e-3f;

// The mesh a renderer draws from its own geometry; texts count as flat planes instead, as they
// have no mesh of their own to the classic engine.
const vorn::Mesh* OwnMesh(const vorn::Renderable& renderer) {
  const auto* meshRenderer = dynamic_cast<const vorn::MeshRenderer*>(&renderer);
  if (!meshRenderer || renderer.node().GetComponent<vorn::TextMesh>()) return nullptr;
  return meshRenderer->mesh();
}

// Where the ray, carried into `box`'s space, first meets it (as a point of that space).
bool MeetLocal(const Bounds& box, bool sphere, const Vector3& origin, const Vector3& direction, Vector3& point) {
  float t = 0;
  if (sphere) {
    const float radius = box.extents().x;
    const Vector3 oc = origin - box.center();
    const float b = vorn::math::Dot(oc, direction);
    const float discriminant = b * b - (vorn::math::Dot(oc, oc) - radius * radius);
    if (discriminant < 0) return false;
    t = -b - std::sqrt(discriminant);
    if (t < 0) return false;
  } else if (!box.IntersectRay(Ray(origin, direction), t)) {
    return false;
  }
  point = origin + direction * t;
  return true;
}

// The distance along `ray` at which it meets `box`, a box of `space`'s local coordinates
// (world coordinates without a space); false when it does not meet it beyond the minimum.
bool MeetBox(const Bounds& box, bool sphere, const Node* space, const Ray& ray, float& distance) {
  Vector3 origin = ray.origin;
  Vector3 direction = ray.direction;
  vorn::Matrix4 toWorld(1);
  if (space) {
    // One walk up the parents for both ways.
    toWorld = space->localToWorldMatrix();
    const vorn::Matrix4 toLocal = glm::inverse(toWorld);
    origin = Vector3(toLocal * vorn::Vector4(origin, 1));
    direction = vorn::math::Normalized(Vector3(toLocal * vorn::Vector4(direction, 0)));
  }
  Vector3 local;
  if (!MeetLocal(box, sphere, origin, direction, local)) return false;
  const Vector3 world = space ? Vector3(toWorld * vorn::Vector4(local, 1)) : local;
  distance = vorn::math::Dot(world - ray.origin, ray.direction);
  return distance > PicoVrDrag::kMinHitDistance;
}

// The plane through the renderer facing along its forward axis, within its world box.
bool MeetPlane(const vorn::Renderable& renderer, const Ray& ray, float& distance) {
  const Node& node = renderer.node();
  float enter = 0;
  if (!vorn::Plane(node.forward(), node.position()).Raycast(ray, enter) || enter <= PicoVrDrag::kMinHitDistance)
    return false;
  Bounds box = renderer.bounds();
  box.Expand(2 * kPlaneBoxSlack);
  if (!box.Contains(ray.GetPoint(enter))) return false;
  distance = enter;
  return true;
}

}  // namespace

// Worked out as Node::localToWorldMatrix and activeInHierarchy do, but each parent on the way
// only once: `known` keeps the parents passed, the latest last (siblings come one after another).
PicoVrDrag::Placement PicoVrDrag::Place(const Node& node, std::vector<std::pair<const Node*, Placement>>& known) {
  const Node* parent = node.parent();
  if (!parent) return {node.localMatrix(), node.activeSelf()};
  const auto seen =
      std::find_if(known.rbegin(), known.rend(), [parent](const auto& entry) { return entry.first == parent; });
  Placement above;
  if (seen != known.rend()) {
    above = seen->second;
  } else {
    above = Place(*parent, known);
    known.emplace_back(parent, above);
  }
  return {above.toWorld * node.localMatrix(), above.active && node.activeSelf()};
}

Ray PicoVrDrag::ControllerRay(const Node& model) {
  const Node* start = model.FindChild(xr::Controllers::kRayStartName);
  return Ray(start ? start->position() : model.position(), model.forward() - 0.25f * model.up());
}

bool PicoVrDrag::Hit(const Target& target, const Ray& ray, float& distance) {
  distance = std::numeric_limits<float>::infinity();
  const Node* root = target.root.get();
  if (!root || !root->activeInHierarchy()) return false;
  bool hit = false;
  for (const auto& handle : target.renderers) {
    const vorn::Renderable* renderer = handle.get();
    if (!renderer || !renderer->enabled() || !renderer->node().activeInHierarchy()) continue;
    const auto* line = dynamic_cast<const vorn::LineRenderer*>(renderer);
    float meet = 0;
    bool met = false;
    if (const vorn::Mesh* mesh = OwnMesh(*renderer))
      met = MeetBox(mesh->bounds(), mesh->name() == kBuiltinSphere, &renderer->node(), ray, meet);
    else if (line && line->positionCount() > 0)
      met = MeetBox(line->pointBounds(), false, line->useWorldSpace() ? nullptr : &line->node(), ray, meet);
    else
      met = MeetPlane(*renderer, ray, meet);
    if (met && meet < distance) distance = meet;
    hit = hit || met;
  }
  return hit;
}

std::optional<Bounds> PicoVrDrag::Reach(const Target& target) const {
  const Node* root = target.root.get();
  if (!root || !root->activeInHierarchy()) return std::nullopt;
  std::optional<Bounds> box;
  // Each part a ray can meet lies within its renderer's world bounds (a flat text within its
  // slack of them).
  for (const auto& handle : target.renderers) {
    const vorn::Renderable* renderer = handle.get();
    if (!renderer || !renderer->enabled()) continue;
    const Placement placement = Place(renderer->node(), placements);
    if (!placement.active) continue;
    const Bounds part = renderer->boundsAt(placement.toWorld);
    if (box)
      box->Encapsulate(part);
    else
      box = part;
  }
  if (box) box->Expand(2 * (kPlaneBoxSlack + kReachMargin));
  return box;
}

PicoVrDrag::Target* PicoVrDrag::Pick(const Ray& ray, float& distance) const { return Nearest(ray, distance, {}); }

PicoVrDrag::Target* PicoVrDrag::Nearest(const Ray& ray, float& distance,
                                        std::span<const std::optional<Bounds>> reach) const {
  distance = kMaxDistance;
  Target* best = nullptr;
  const bool known = reach.size() == targets.size();
  if (!known) placements.clear();
  for (size_t i = 0; i < targets.size(); ++i) {
    const auto& target = targets[i];
    // Most targets are far from the ray: their box is cheaper than their parts, and nothing of
    // a target is nearer than where the ray enters its box.
    const std::optional<Bounds> box = known ? reach[i] : Reach(*target);
    float enter = 0;
    if (!box || !box->IntersectRay(ray, enter) || enter >= distance) continue;
    float meet = 0;
    // Strictly nearer: beyond the limit nothing is picked, and a tie goes to the earlier one.
    if (Hit(*target, ray, meet) && meet < distance) {
      best = target.get();
      distance = meet;
    }
  }
  return best;
}

}  // namespace vantrel::pico
