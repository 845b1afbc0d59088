#include "training_sample.hpp"

#include <fmt/format.h>

#include <stdexcept>
#include <system_error>

#include "desktop/host/data_directory.hpp"
#include "desktop/host/preference_store.hpp"
#include "host/host_activity.hpp"
#include "resource_roots.hpp"
#include "training/pico_panoramic_training.hpp"

namespace vantrel::app {
namespace {

desktop::PreferenceStore MovieStore(const std::filesystem::path& dataDirectory) {
  desktop::PreferenceStore store(desktop::DataDirectory(dataDirectory).sharedPrefs() /
                                     (std::string(host::kMoviePreferences) + ".xml"),
                                 nullptr);
  store.Refresh();
  return store;
}

}  // namespace

std::optional<std::string> TrainingMovieUrl(const std::filesystem::path& dataDirectory) {
  const desktop::PreferenceStore store = MovieStore(dataDirectory);
  const auto path = store.values().find("path");
  if (path == store.values().end() || std::holds_alternative<desktop::PreferenceNull>(path->second))
    return std::string(pico::PicoPanoramicTraining::DefaultMovieUrl);
  if (const auto* url = std::get_if<std::string>(&path->second)) return *url;
  return std::nullopt;
}

std::string WriteTrainingProjection(const std::filesystem::path& dataDirectory, const std::string& format) {
  const std::optional<std::string> url = TrainingMovieUrl(dataDirectory);
  if (!url) throw std::runtime_error("the pico_movie preference \"path\" is not a string, so the training plays no movie");
  desktop::PreferenceStore store = MovieStore(dataDirectory);
  desktop::PreferenceStore::Edit edit;
  edit.changes.emplace("projection:" + *url, format);
  std::string error;
  if (!store.Commit(edit, &error)) throw std::runtime_error(error);
  return *url;
}

std::string InstallTrainingSample(const std::filesystem::path& dataDirectory, const std::string& packageName) {
  const std::string_view devicePath = pico::PicoPanoramicTraining::DefaultMovieUrl;
  if (TrainingMovieUrl(dataDirectory) != devicePath) return {};  // another movie plays, or none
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
