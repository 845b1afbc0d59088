#pragma once
// Messages the host application sends to a scene object by name, with one string argument
// (Android's UnitySendMessage). A component that answers such messages implements
// HostMessageReceiver.
#include <string>
#include <string_view>

namespace vorn {
class Scene;
}

namespace android {

class HostMessageReceiver {
 public:
  virtual ~HostMessageReceiver() = default;
  // Runs the method named `method` and returns true, or returns false when there is none.
  virtual bool ReceiveHostMessage(std::string_view method, const std::string& argument) = 0;
};

enum class HostMessageResult { Delivered, NoSuchObject, NoReceiver };

// Offers the message to every receiver on the first active node named `objectName`, enabled
// or not, as Android's messages reach them.
// Main thread only, between or at the start of frames.
HostMessageResult SendHostMessage(vorn::Scene& scene, std::string_view objectName, std::string_view method,
                                  const std::string& argument);

}  // namespace android
