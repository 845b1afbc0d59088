#pragma once
// One training session as the session video sees it: the desktop host on a data directory (its
// address answered by a host the test scripts), the simulated headset with controllers and a
// drag controller (tests/interaction's DragSession), the exit button the screen lines up with,
// a real main movie player, and the chroma video initialised as the training does it. Real
// movies made by the set-up step and by ffmpeg are decoded on the player's own thread, so
// frames give it a moment of real time and waits have a deadline.
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../interaction/drag_session.hpp"
#include "../telemetry/forwarding_host.hpp"
#include "android/java_exception.hpp"
#include "chroma/pico_chroma_video.hpp"
#include "vorn/video/video_player.hpp"

namespace vantrel::pico::testing {

inline std::filesystem::path Derived(const std::string& relative) {
  return std::filesystem::path(VANTREL_SOURCE_DIR) / "build" / "assets" / relative;
}
// Files outside the device's storage are given as file:// addresses, as a host would.
inline std::string SessionVideo() { return "file://" + Derived("Session/session_blue_screen.mp4").string(); }
inline std::string SampleMedia(const std::string& name) { return "file://" + Derived("Media/" + name).string(); }

// A movie of that size made by ffmpeg under `folder`, once per size.
inline std::string MovieOfSize(const std::filesystem::path& folder, int width, int height) {
  const auto file = folder / ("movie_" + std::to_string(width) + "x" + std::to_string(height) + ".mp4");
  if (!std::filesystem::exists(file)) {
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=0x2040E0:s=" +
                                std::to_string(width) + "x" + std::to_string(height) +
                                ":r=30:d=0.5 -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  return "file://" + file.string();
}

// A TCP port on the loopback that takes connections and never answers: a stream that never
// delivers its first picture.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/session.mp4"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The desktop host, except that the test says what getSessionVideoUrl answers and whether it
// fails, and counts the calls.
class ScriptedAddressHost final : public telemetry_test::ForwardingHost {
 public:
  using ForwardingHost::ForwardingHost;

  std::optional<std::string> address;
  bool fail = false;
  int reads = 0;

  std::optional<std::string> getSessionVideoUrl() override {
    ++reads;
    if (fail) throw android::AndroidJavaException("java.lang.NoSuchMethodError: getSessionVideoUrl");
    return address;
  }
};

struct SessionOptions {
  float headYaw = 0;
  bool shaders = true;  // the application's resources hold the chroma-key shader
  std::optional<bool> additionalContent;
  std::optional<int> volume;

  SessionOptions& HeadYaw(float degrees) { return headYaw = degrees, *this; }
  SessionOptions& WithoutShaders() { return shaders = false, *this; }
  SessionOptions& AdditionalContent(bool on) { return additionalContent = on, *this; }
  SessionOptions& Volume(int level) { return volume = level, *this; }
};

class ChromaSession {
 public:
  ChromaSession(const std::filesystem::path& dataDirectory, SessionOptions options = {})
      : session(dataDirectory, options.headYaw), host(*engine.services().Get<android::JavaBridge>()) {
    if (options.shaders) engine.resources().AddRoot(VANTREL_ASSETS_DIR);
    hostService = engine.services().Provide<android::JavaBridge>(host);
    auto presentation = host::SharedPreferences(engine, host::kPresentationPreferences)->edit();
    if (options.additionalContent) presentation->putBoolean("additional_content", *options.additionalContent);
    if (options.volume) presentation->putInt("additional_content_volume", *options.volume);
    EXPECT_TRUE(presentation->commit());

    // The training's exit button: ahead of the head at its start, a little below the eyes.
    exit = &engine.scene().CreateNode("MovieExit");
    exit->SetPosition(session.head->position() + session.head->rotation() * vorn::Vector3(0, -0.4f, 2));
    auto& movieNode = engine.scene().CreateNode("Movie");
    movie = &movieNode.AddComponent<vorn::VideoPlayer>();
    movie->playOnAwake = false;
    movie->url = SampleMedia("flat_16x9.mp4");
    movie->isLooping = true;
    movie->audioOutputMode = vorn::VideoAudioOutputMode::None;
    chroma = &engine.scene().CreateNode("PicoTraining").AddComponent<PicoChromaVideo>();
    chroma->Initialize(session.head, movie, exit, session.drag);
  }
  ~ChromaSession() {
    // The decode threads end with the scene, before the host goes.
    engine.NewScene("closed");
  }

  // The main movie delivers its first picture (the training switches its frame events on).
  void MainMovieStarts() {
    movie->sendFrameReadyEvents = true;
    movie->Play();
    EXPECT_TRUE(RunUntil([&] { return movie->frame() >= 0; })) << "the main movie shows no picture";
  }

  void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) {
      session.Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  // Frames of the given length of engine time.
  void Seconds(double seconds) { Frame(static_cast<int>(seconds / kFrameSeconds + 0.5)); }
  // Frames until `done`, within a real-time deadline. The engine's clock moves with real time
  // here (a frame at most): waiting on a slow decoder (a sanitizer build, a busy machine) is then
  // no loading time-out, as on the headset, where the clock is real time too.
  bool RunUntil(const std::function<bool()>& done, double deadlineSeconds = 30) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(deadlineSeconds);
    auto last = Clock::now();
    while (!done()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const auto now = Clock::now();
      const double real = std::chrono::duration<double>(now - last).count();
      last = now;
      engine.Step();
      session.hosted.clock.Advance(std::min(kFrameSeconds, real));
    }
    return true;
  }

  vorn::Node* Screen() const { return engine.scene().Find(PicoChromaVideo::ScreenName); }
  // The screen exists in the scene, shown or not.
  bool HasScreen() const {
    bool found = false;
    engine.scene().ForEachNode([&](vorn::Node& n) { found |= n.name() == PicoChromaVideo::ScreenName; });
    return found;
  }
  vorn::VideoPlayer* Player() const {
    vorn::Node* decoder = chroma->node().FindChild(PicoChromaVideo::DecoderName);
    return decoder ? decoder->GetComponent<vorn::VideoPlayer>() : nullptr;
  }
  bool Showing() const { return Screen() && Screen()->activeInHierarchy(); }
  bool ShowsVideo() { return RunUntil([&] { return Showing(); }); }
  // Metres from the head's start position to the screen, along the screen's own direction.
  float Distance() const { return vorn::math::Magnitude(Screen()->position() - startHead); }

  int Warnings(std::string_view text) const {
    int n = 0;
    for (const auto& line : session.hosted.log.Messages(vorn::LogLevel::Warning)) n += line == text;
    return n;
  }

  DragSession session;
  vorn::Engine& engine = session.engine;
  ScriptedAddressHost host;
  vorn::ServiceRegistration hostService;
  vorn::Vector3 startHead = session.head->position();
  vorn::Node* exit = nullptr;
  vorn::VideoPlayer* movie = nullptr;
  PicoChromaVideo* chroma = nullptr;
};

inline constexpr std::string_view kUnavailable = "[PicoChroma] Auxiliary video unavailable; main movie continues";
inline constexpr std::string_view kBridgeDown = "[PicoChroma] Presentation bridge unavailable; main movie continues";
inline constexpr std::string_view kPlaying = "[PicoChroma] Session video playing with blue removed in both eyes";

}  // namespace vantrel::pico::testing
