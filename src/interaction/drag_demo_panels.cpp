#include "interaction/drag_demo_panels.hpp"

#include <fmt/format.h>

#include "interaction/pico_vr_drag.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/physics/collider.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/render/shader.hpp"
#include "vorn/render/shaders.hpp"
#include "vorn/text/text_mesh.hpp"

namespace vantrel::pico {

PicoVrDrag* PicoDragDemoPanels::dragging() const { return dragging_.get(); }

void PicoDragDemoPanels::Start() {
  // A scene registers the shaders it assigns.
  vorn::Shader* shader = vorn::Shader::Find(engine(), kShader);
  if (!shader)
    shader = &vorn::Shaders::Of(engine()).Register(std::string(kShader),
                                                   {{"_Color", vorn::ShaderPropertyType::Color, vorn::Vector4(1)}});
  plateMaterial_ = &engine().CreateAsset<vorn::Material>(shader, "PicoDragDemoPlate");
  plateMaterial_->SetColor(PlateColor);
  for (const auto& panel : Panels)
    if (panel) Dress(*panel);
  // Something to see the panels through, when the scene file gave the viewer no camera.
  if (Viewer && !Viewer->GetComponent<vorn::Camera>()) {
    auto& camera = Viewer->AddComponent<vorn::Camera>();
    camera.SetClearFlags(vorn::CameraClearFlags::SolidColor);
    camera.SetBackgroundColor({0.05f, 0.06f, 0.08f, 1});
    camera.SetNearClipPlane(0.05f);  // the controllers are near
  }
  PicoVrDrag& drag = node().AddComponent<PicoVrDrag>();
  drag.Initialize(shader, Viewer.get());
  for (const auto& panel : Panels) drag.Register(panel.get());
  dragging_ = &drag;
  ReportPlaces("starts");
}

void PicoDragDemoPanels::Dress(vorn::Node& panel) {
  vorn::Node& plate = vorn::CreatePrimitive(scene(), vorn::PrimitiveType::Quad, "Plate");
  // Panels are grabbed by what they draw; the plate needs no collider.
  engine().DestroyImmediate(*plate.GetComponent<vorn::Collider>());
  plate.SetParent(&panel, false);
  plate.SetLocalScale({PlateSize.x, PlateSize.y, 1});
  plate.GetComponent<vorn::MeshRenderer>()->SetSharedMaterial(plateMaterial_.get());

  vorn::Node& caption = scene().CreateNode("Caption", &panel);
  caption.SetLocalPosition({0, 0, -0.005f});  // just in front of the plate
  auto& text = caption.AddComponent<vorn::TextMesh>();
  text.SetText(panel.name());
  text.SetFontSize(64);
  text.SetCharacterSize(0.012f);
  text.SetAnchor(vorn::TextAnchor::MiddleCenter);
  text.SetAlignment(vorn::TextAlignment::Center);
}

void PicoDragDemoPanels::ReportPlaces(std::string_view when) const {
  for (const auto& panel : Panels)
    if (panel) {
      const vorn::Vector3 p = panel->position();
      engine().console().Log(fmt::format("PicoDragDemoPanels: {} {} at ({:.3f}, {:.3f}, {:.3f})", panel->name(), when, p.x, p.y, p.z));
    }
}

void PicoDragDemoPanels::OnApplicationQuit() { ReportPlaces("ends"); }

void PicoDragDemoPanels::OnDestroy() {
  if (vorn::Material* material = plateMaterial_.get()) engine().Destroy(*material);
}

}  // namespace vantrel::pico
