#pragma once
// Files the desktop host writes: private to the user (0600), each write handed to the kernel
// whole before the call returns.
#include <filesystem>
#include <string_view>

namespace desktop {

enum class OpenMode { Truncate, Append };

// A write-only descriptor, or -1 with errno set.
int OpenPrivateFile(const std::filesystem::path& path, OpenMode mode);
// Writes every byte (retrying short and interrupted writes); false with errno set on failure.
bool WriteFully(int fd, std::string_view bytes);

}  // namespace desktop
