#pragma once
// The engine's bridge into Java: the current activity and the static Android calls the system
// makes. The program registers one in engine.services() as android::JavaBridge; without one
// there is no Android host, and every call through src/host throws AndroidJavaException.
#include <cstdint>
#include <memory>

#include "android/host_activity.hpp"

namespace android {

class JavaBridge {
 public:
  virtual ~JavaBridge() = default;

  // The activity showing the VR view, as a reference for one use: dropping the pointer
  // releases it. Throws AndroidJavaException when there is no activity.
  virtual std::shared_ptr<HostActivity> currentActivity() = 0;

  // java.lang.System.currentTimeMillis: wall clock, Unix epoch milliseconds (UTC).
  virtual std::int64_t currentTimeMillis() = 0;
  // android.os.SystemClock.elapsedRealtime: milliseconds since boot, deep sleep included.
  virtual std::int64_t elapsedRealtime() = 0;
  // android.os.Process.
  virtual int myPid() = 0;
  virtual void killProcess(int pid) = 0;
};

}  // namespace android
