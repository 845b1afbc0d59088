#include "training_sample.hpp"

#include <fmt/format.h>

#include <system_error>

#include "desktop/host/data_directory.hpp"
#include "resource_roots.hpp"
#include "training/pico_panoramic_training.hpp"

namespace vantrel::app {

std::string InstallTrainingSample(const std::filesystem::path& dataDirectory, const std::string& packageName) {
  const std::string_view devicePath = pico::PicoPanoramicTraining::DefaultMovieUrl;
  const desktop::DataDirectory directory(dataDirectory);
  const std::filesystem::path target = desktop::CreateDataDirectoryStorage(directory, packageName)->Resolve(devicePath);
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) return {};
  const std::filesystem::path sample = ResourceRoots().back() / "Movies" / "360_mono_test_card.mp4";
  std::filesystem::create_directories(target.parent_path(), ec);
  if (!ec) std::filesystem::copy_file(sample, target, ec);
  if (ec) return fmt::format("run: the sample movie {} could not be put at {}: {}", sample.string(), devicePath, ec.message());
  return fmt::format("run: the sample 360 movie plays from {}", devicePath);
}

}  // namespace vantrel::app
