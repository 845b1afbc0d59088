// Which movie addresses the player is given, and where device paths lead, with the desktop
// host's own device storage.
#include <variant>

#include <gtest/gtest.h>

#include "../desktop/temp_dir.hpp"
#include "desktop/host/data_directory.hpp"
#include "training/movie_source.hpp"

namespace vantrel::pico {
namespace {

// Runs a table of addresses through PlayableMovieAddress, with the device storage rooted in a
// temporary directory. Each result is a variant that holds either the address to play or a refusal
// with its reason. The test creates no movie files, so a path is accepted for where it leads and
// not because something is there.
TEST(PlayableMovieAddress, DevicePathsStayInTheStorageAndUrlsPassAsGiven) {
  TempDir root;
  desktop::DataDirectory directory(root.path());
  const auto storage = desktop::CreateDataDirectoryStorage(directory, "com.vantrel.kelo2");
  struct Case {
    const char* address;
    std::string playable;  // empty: refused
  };
  for (const Case& c : {
           // This folder belongs to another package than the one the storage was created for, and
           // is still accepted. The prefix /storage/emulated/0 becomes sdcard below the root, the
           // same place /sdcard leads to.
           Case{"/storage/emulated/0/Android/data/com.tindral.FernGate/files/internal/345/360_GI_TheRiver.mp4",
                (root / "sdcard/Android/data/com.tindral.FernGate/files/internal/345/360_GI_TheRiver.mp4").string()},
           Case{"/sdcard/Movies/ocean_180_sbs.mp4", (root / "sdcard/Movies/ocean_180_sbs.mp4").string()},
           Case{"https://example.org/tour_360.mp4", "https://example.org/tour_360.mp4"},
           Case{"HTTP://example.org/a.mp4", "HTTP://example.org/a.mp4"},
           Case{"file:///home/someone/a.mp4", "file:///home/someone/a.mp4"},
           Case{"/etc/passwd", ""},
           Case{"/sdcard/../etc/passwd", ""},
           Case{"movies/a.mp4", ""},
           Case{"", ""},
           Case{"pipe:0", ""},
           Case{"concat:/sdcard/a.mp4|/etc/passwd", ""},
           Case{"subfile,,start,0,end,0,,:/etc/passwd", ""},
       }) {
    const auto playable = PlayableMovieAddress(c.address, storage.get());
    if (c.playable.empty()) {
      ASSERT_TRUE(std::holds_alternative<RefusedMovieAddress>(playable)) << c.address;
      EXPECT_FALSE(std::get<RefusedMovieAddress>(playable).reason.empty()) << c.address;
    } else {
      // The streamed reason is read only when the assertion fails; on a playable result this
      // std::get would throw.
      ASSERT_TRUE(std::holds_alternative<std::string>(playable)) << c.address << ": "
                                                                 << std::get<RefusedMovieAddress>(playable).reason;
      EXPECT_EQ(std::get<std::string>(playable), c.playable);
    }
  }
  // Without a storage, even a well-formed device path is refused.
  EXPECT_TRUE(std::holds_alternative<RefusedMovieAddress>(PlayableMovieAddress("/sdcard/a.mp4", nullptr)));
}

}  // namespace
}  // namespace vantrel::pico
