#include "android/host_message.hpp"

#include <gtest/gtest.h>

#include "vorn/core/engine.hpp"

namespace {

using android::HostMessageResult;
using android::SendHostMessage;

class SummaryTarget : public vorn::Component, public android::HostMessageReceiver {
 public:
  std::vector<std::string> received;
  bool ReceiveHostMessage(std::string_view method, const std::string& argument) override {
    if (method != "ShowTrainingSummary") return false;
    received.push_back(argument);
    return true;
  }
};

class Bystander : public vorn::Component {};

TEST(HostMessage, ReachesReceiversOfTheNamedActiveObject) {
  vorn::ManualClock clock;
  vorn::Engine engine(&clock);
  vorn::Scene& scene = engine.NewScene("s");
  vorn::Node& node = scene.CreateNode("Training");
  node.AddComponent<Bystander>();
  auto& target = node.AddComponent<SummaryTarget>();
  target.SetEnabled(false);  // disabled components still get host messages

  EXPECT_EQ(SendHostMessage(scene, "Training", "ShowTrainingSummary", "x"), HostMessageResult::Delivered);
  EXPECT_EQ(target.received, std::vector<std::string>{"x"});
  EXPECT_EQ(SendHostMessage(scene, "Training", "Other", ""), HostMessageResult::NoReceiver);
  EXPECT_EQ(SendHostMessage(scene, "Elsewhere", "ShowTrainingSummary", ""), HostMessageResult::NoSuchObject);
  node.SetActive(false);
  EXPECT_EQ(SendHostMessage(scene, "Training", "ShowTrainingSummary", ""), HostMessageResult::NoSuchObject);
  EXPECT_EQ(target.received.size(), 1u);
}

}  // namespace
