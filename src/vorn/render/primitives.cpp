#include "vorn/render/primitives.hpp"

#include <cmath>
#include <vector>

#include "vorn/core/engine.hpp"
#include "vorn/physics/box_collider.hpp"
#include "vorn/physics/mesh_collider.hpp"
#include "vorn/physics/sphere_collider.hpp"
#include "vorn/render/material.hpp"
#include "vorn/render/mesh.hpp"
#include "vorn/render/mesh_filter.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/shaders.hpp"

namespace vorn {

namespace {

void Finish(Mesh& mesh, const std::vector<Vector3>& v, const std::vector<Vector3>& n, const std::vector<Vector2>& uv,
            const std::vector<int>& triangles) {
  mesh.SetVertices(v);
  mesh.SetNormals(n);
  mesh.SetUV(uv);
  mesh.SetTriangles(triangles);
  mesh.RecalculateBounds();
}

std::unique_ptr<Mesh> MakeQuad() {
  auto mesh = std::make_unique<Mesh>("Quad");
  Finish(*mesh, {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}},
         std::vector<Vector3>(4, Vector3(0, 0, -1)), {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0, 3, 1, 3, 0, 2});
  return mesh;
}

// Latitude-longitude sphere; every triangle clockwise seen from outside.
std::unique_ptr<Mesh> MakeSphere() {
  constexpr int kSegments = 24, kRings = 16;
  constexpr float kPi = 3.14159265358979f;
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<int> triangles;
  for (int ring = 0; ring <= kRings; ++ring) {
    const float polar = kPi * ring / kRings;  // 0 at the top
    for (int seg = 0; seg <= kSegments; ++seg) {
      const float azimuth = 2 * kPi * seg / kSegments;
      const Vector3 dir(std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth));
      n.push_back(dir);
      v.push_back(dir * 0.5f);
      uv.emplace_back(static_cast<float>(seg) / kSegments, 1.0f - static_cast<float>(ring) / kRings);
    }
  }
  const int row = kSegments + 1;
  for (int ring = 0; ring < kRings; ++ring) {
    for (int seg = 0; seg < kSegments; ++seg) {
      const int a = ring * row + seg, b = a + 1, c = a + row, d = c + 1;
      if (ring > 0) triangles.insert(triangles.end(), {a, b, c});
      if (ring < kRings - 1) triangles.insert(triangles.end(), {b, d, c});
    }
  }
  auto mesh = std::make_unique<Mesh>("Sphere");
  Finish(*mesh, v, n, uv, triangles);
  return mesh;
}

std::unique_ptr<Mesh> MakeCube() {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<int> triangles;
  // Each face: its outward normal and two in-plane axes chosen so (u x w) = normal is the
  // clockwise front in the left-handed frame.
  const Vector3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
  for (const Vector3& normal : normals) {
    const Vector3 helper = std::abs(normal.y) > 0.5f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    const Vector3 u = math::Cross(normal, helper);  // along the face
    const Vector3 w = math::Cross(u, normal);
    const int base = static_cast<int>(v.size());
    const Vector3 corners[4] = {normal - u - w, normal + u - w, normal - u + w, normal + u + w};
    for (int i = 0; i < 4; ++i) {
      v.push_back(corners[i] * 0.5f);
      n.push_back(normal);
      uv.emplace_back(static_cast<float>(i % 2), static_cast<float>(i / 2));
    }
    // Pick the winding whose ab x ac points along the normal.
    const Vector3 front = math::Cross(corners[3] - corners[0], corners[1] - corners[0]);
    if (math::Dot(front, normal) > 0)
      triangles.insert(triangles.end(), {base, base + 3, base + 1, base + 3, base, base + 2});
    else
      triangles.insert(triangles.end(), {base, base + 1, base + 3, base + 3, base + 2, base});
  }
  auto mesh = std::make_unique<Mesh>("Cube");
  Finish(*mesh, v, n, uv, triangles);
  return mesh;
}

}  // namespace

Primitives::Primitives(Engine& engine)
    : quad_(MakeQuad()),
      sphere_(MakeSphere()),
      cube_(MakeCube()),
      defaultMaterial_(std::make_unique<Material>(Shaders::Of(engine).Find(BuiltinShaders::Standard),
                                                  "Default-Material")) {}

Primitives::~Primitives() = default;

Primitives& Primitives::Of(Engine& engine) { return engine.Extension<Primitives>(); }

Mesh& Primitives::mesh(PrimitiveType type) const {
  switch (type) {
    case PrimitiveType::Sphere:
      return *sphere_;
    case PrimitiveType::Cube:
      return *cube_;
    case PrimitiveType::Quad:
      break;
  }
  return *quad_;
}

Node& CreatePrimitive(Scene& scene, PrimitiveType type, std::string name) {
  Node& node = scene.CreateNode(name.empty() ? Primitives::Of(scene.engine()).mesh(type).name() : std::move(name));
  AddPrimitive(node, type);
  return node;
}

void AddPrimitive(Node& node, PrimitiveType type, bool collider) {
  Primitives& primitives = Primitives::Of(node.scene().engine());
  Mesh& mesh = primitives.mesh(type);
  node.AddComponent<MeshFilter>().SetMesh(&mesh);
  node.AddComponent<MeshRenderer>().SetSharedMaterial(&primitives.defaultMaterial());
  if (!collider) return;
  switch (type) {
    case PrimitiveType::Sphere:
      node.AddComponent<SphereCollider>();
      break;
    case PrimitiveType::Cube:
      node.AddComponent<BoxCollider>();
      break;
    case PrimitiveType::Quad:
      node.AddComponent<MeshCollider>().SetSharedMesh(&mesh);
      break;
  }
}

}  // namespace vorn
