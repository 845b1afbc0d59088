#include "desktop/private_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace desktop {

int OpenPrivateFile(const std::filesystem::path& path, OpenMode mode) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == OpenMode::Append ? O_APPEND : O_TRUNC);
  return ::open(path.c_str(), flags, 0600);
}

bool WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace desktop
