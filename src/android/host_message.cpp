#include "android/host_message.hpp"

#include <vector>

#include "vorn/core/scene.hpp"

namespace android {

HostMessageResult SendHostMessage(vorn::Scene& scene, std::string_view objectName, std::string_view method,
                                  const std::string& argument) {
  vorn::Node* target = scene.Find(objectName);
  if (!target) return HostMessageResult::NoSuchObject;
  bool delivered = false;
  // Receivers may add or remove components while they run; walk a snapshot by handle.
  std::vector<vorn::Handle<vorn::Component>> components;
  for (const auto& component : target->components()) components.emplace_back(component.get());
  for (const auto& handle : components) {
    vorn::Component* component = handle.get();
    if (!component) continue;
    if (auto* receiver = dynamic_cast<HostMessageReceiver*>(component))
      delivered = receiver->ReceiveHostMessage(method, argument) || delivered;
  }
  return delivered ? HostMessageResult::Delivered : HostMessageResult::NoReceiver;
}

}  // namespace android
