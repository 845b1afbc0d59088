// Shutdown while the network thread is stuck in a host-name lookup, as it is with a DNS server
// that never answers. This binary's own getaddrinfo stands in for the system's (a definition in
// the program takes precedence over the C library's) and holds one name until the test lets
// it go; every other name goes to the real one.
#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>

#include <gtest/gtest.h>

#include "client_harness.hpp"

namespace {

constexpr std::string_view kHangingHost = "lookup-that-hangs.test";

// The held lookup. It gives up by itself after a while, so a client that waits for it shows
// as a failed check, not as a test that never ends.
struct HeldLookup {
  std::mutex lock;
  std::condition_variable changed;
  int entered = 0;
  bool released = false;
  bool gaveUp = false;
} held;

}  // namespace

extern "C" int getaddrinfo(const char* __restrict name, const char* __restrict service,
                           const struct addrinfo* __restrict hints, struct addrinfo** __restrict result) {
  if (name && name == kHangingHost) {
    std::unique_lock guard(held.lock);
    ++held.entered;
    held.changed.notify_all();
    held.gaveUp = !held.changed.wait_for(guard, std::chrono::seconds(8), [] { return held.released; });
    return EAI_AGAIN;
  }
  using Lookup = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  static const auto real = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return real(name, service, hints, result);
}

namespace vantrel {
namespace {

using testing::ClientHarness;

enum class Ending { Destroy, Quit };

class ShutdownDuringLookupTest : public ::testing::TestWithParam<Ending> {};

TEST_P(ShutdownDuringLookupTest, ReturnsAtOnceAndTheNetworkThreadEndsByItself) {
  {
    std::lock_guard guard(held.lock);
    held.entered = 0;
    held.released = false;
    held.gaveUp = false;
  }
  {
    ClientHarness h;
    h.client.Host = std::string(kHangingHost);
    h.Frame();
    {
      std::unique_lock guard(held.lock);
      ASSERT_TRUE(held.changed.wait_for(guard, std::chrono::seconds(5), [] { return held.entered == 1; }));
    }
    if (GetParam() == Ending::Destroy) {
      EXPECT_EQ(h.client.ConnectionStatus(), "connecting");
      h.engine.Destroy(h.client.node());
      h.Frame();
    } else {
      h.engine.Quit();
    }
    // The component and its engine go away while the lookup is still held.
  }
  {
    std::lock_guard guard(held.lock);
    EXPECT_FALSE(held.gaveUp) << "shutdown waited for the lookup";
    held.released = true;
  }
  held.changed.notify_all();
  // The network thread ends on its own once the lookup returns, touching nothing that went.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (VantrelVornWebSocketClient::NetworkThreadsRunning() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(VantrelVornWebSocketClient::NetworkThreadsRunning(), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, ShutdownDuringLookupTest, ::testing::Values(Ending::Destroy, Ending::Quit),
                         [](const auto& info) { return info.param == Ending::Destroy ? "Destroy" : "Quit"; });

}  // namespace
}  // namespace vantrel
