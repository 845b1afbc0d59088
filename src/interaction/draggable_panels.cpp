#include "interaction/draggable_panels.hpp"

#include "interaction/pico_vr_drag.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/shader.hpp"

namespace vantrel::pico {

PicoVrDrag* PicoDraggablePanels::dragging() const { return dragging_.get(); }

void PicoDraggablePanels::Start() {
  vorn::Shader* shader = vorn::Shader::Find(engine(), RayShader);
  if (!shader) engine().console().LogWarning("PicoDraggablePanels: no shader \"" + RayShader + "\" for the rays");
  PicoVrDrag& drag = node().AddComponent<PicoVrDrag>();
  drag.Initialize(shader, Viewer.get());
  for (const auto& panel : Panels) drag.Register(panel.get());
  dragging_ = &drag;
}

}  // namespace vantrel::pico
