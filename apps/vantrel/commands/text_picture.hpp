#pragma once
// A picture of display texts as the headset draws them: one text mesh per text in the given
// font (with its fallbacks), fitted into its line by the localisation's text fitting, rendered
// headless and written as a PNG. For `vantrel text --picture`.
#include <filesystem>
#include <string>
#include <vector>

namespace vorn {
class Engine;
class Font;
}  // namespace vorn

namespace vantrel::app {

// Throws desktop::gl::GlError when no OpenGL context can be had and std::runtime_error when the
// file cannot be written.
void WriteTextPicture(vorn::Engine& engine, vorn::Font& font, const std::vector<std::string>& texts,
                      const std::filesystem::path& file);

}  // namespace vantrel::app
