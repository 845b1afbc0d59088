#include "vorn/physics/physics.hpp"

#include "vorn/core/scene.hpp"
#include "vorn/physics/collider.hpp"

namespace vorn {

namespace {
// A walk of the active nodes that allocates nothing, since ray tests run every frame.
template <class Visit>
void ForEachActiveCollider(const Node& node, Visit& visit) {
  if (!node.activeSelf()) return;
  for (const auto& c : node.components())
    if (auto* collider = dynamic_cast<const Collider*>(c.get()); collider && collider->enabled()) visit(*collider);
  for (const auto& child : node.children()) ForEachActiveCollider(*child, visit);
}
template <class Visit>
void ForEachActiveCollider(const Scene& scene, Visit visit) {
  for (const auto& root : scene.roots()) ForEachActiveCollider(*root, visit);
}
}  // namespace

bool Physics::Raycast(const Scene& scene, const Ray& ray, RaycastHit& hit, float maxDistance) {
  bool found = false;
  float nearest = maxDistance;
  ForEachActiveCollider(scene, [&](const Collider& collider) {
    RaycastHit candidate;
    if (collider.Raycast(ray, candidate, nearest) && (!found || candidate.distance < nearest)) {
      hit = candidate;
      nearest = candidate.distance;
      found = true;
    }
  });
  return found;
}

std::vector<RaycastHit> Physics::RaycastAll(const Scene& scene, const Ray& ray, float maxDistance) {
  std::vector<RaycastHit> hits;
  ForEachActiveCollider(scene, [&](const Collider& collider) {
    RaycastHit candidate;
    if (collider.Raycast(ray, candidate, maxDistance)) hits.push_back(candidate);
  });
  return hits;
}

}  // namespace vorn
