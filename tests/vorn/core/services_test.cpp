#include "vorn/core/services.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace vorn {
namespace {

struct Headset {
  virtual ~Headset() = default;
};
struct Simulated : Headset {};
struct Clock {
  int ticks = 0;
};

TEST(ServicesTest, AServiceIsThereWhileItsRegistrationLives) {
  Services services;
  Simulated headset;
  Clock clock;
  {
    ServiceRegistration h = services.Provide<Headset>(headset);
    ServiceRegistration c = services.Provide<Clock>(clock);
    EXPECT_EQ(services.Get<Headset>(), &headset);
    EXPECT_EQ(services.Get<Clock>(), &clock);
    c.Withdraw();
    EXPECT_EQ(services.Get<Clock>(), nullptr);
    EXPECT_EQ(services.Get<Headset>(), &headset);
  }
  EXPECT_EQ(services.Get<Headset>(), nullptr);
}

TEST(ServicesTest, AnOlderRegistrationGoingLeavesTheNewerServiceInPlace) {
  Services services;
  Simulated first, second;
  ServiceRegistration older = services.Provide<Headset>(first);
  ServiceRegistration newer = services.Provide<Headset>(second);
  older = {};
  EXPECT_EQ(services.Get<Headset>(), &second);
  // The same object provided twice: only the newest registration withdraws it.
  ServiceRegistration again = services.Provide<Headset>(second);
  newer = {};
  EXPECT_EQ(services.Get<Headset>(), &second);
  again = {};
  EXPECT_EQ(services.Get<Headset>(), nullptr);
}

TEST(ServicesTest, AMovedRegistrationWithdrawsOnceFromItsNewOwner) {
  Services services;
  Clock clock;
  ServiceRegistration moved;
  {
    ServiceRegistration original = services.Provide<Clock>(clock);
    moved = std::move(original);
  }
  EXPECT_EQ(services.Get<Clock>(), &clock);
  ServiceRegistration target = std::move(moved);
  moved = {};
  EXPECT_EQ(services.Get<Clock>(), &clock);
  target = {};
  EXPECT_EQ(services.Get<Clock>(), nullptr);
}

TEST(ServicesTest, ARegistrationMayOutliveTheRegistry) {
  Clock clock;
  ServiceRegistration registration;
  {
    Services services;
    registration = services.Provide<Clock>(clock);
  }
  registration.Withdraw();  // nothing left to withdraw from; must not touch the gone registry
}

}  // namespace
}  // namespace vorn
