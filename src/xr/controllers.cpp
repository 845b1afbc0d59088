#include "xr/controllers.hpp"

#include <string>

#include "vorn/core/engine.hpp"
#include "xr/headset.hpp"

namespace xr {

vorn::Node* Controllers::model(int hand) const {
  if (hand == 0) return Controller0.get();
  if (hand == 1) return Controller1.get();
  return nullptr;
}

void Controllers::Awake() {
  if (!Controller0) Controller0 = BuildModel("Controller0");
  if (!Controller1) Controller1 = BuildModel("Controller1");
}

vorn::Handle<vorn::Node> Controllers::BuildModel(std::string_view name) {
  if (vorn::Node* existing = node().FindChild(name)) return existing;
  vorn::Node& model = scene().CreateNode(std::string(name), &node());
  // The ray leaves from the controller's tip, a little ahead of the grip.
  scene().CreateNode(std::string(kRayStartName), &model).SetLocalPosition({0, 0, 0.06f});
  for (std::string_view visual : kPointerVisualNames) scene().CreateNode(std::string(visual), &model);
  return model;
}

void Controllers::OnEnable() {
  if (auto* headset = engine().services().Get<Headset>()) headset->Attach(*this);
}

void Controllers::OnDisable() {
  if (auto* headset = engine().services().Get<Headset>()) headset->Detach(*this);
}

}  // namespace xr
