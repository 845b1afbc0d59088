#pragma once
// What the Java bridge throws where a call into Android cannot be made: no host activity, a
// method the host does not have, or a host method that failed. Components catch it (or not)
// exactly where they would catch the bridge's failure on the headset; logs name it by its
// short type name, "AndroidJavaException".
#include <stdexcept>

namespace android {

class AndroidJavaException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace android
