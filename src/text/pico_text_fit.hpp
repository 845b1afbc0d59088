#pragma once
// Shrinks the text mesh on its node until the text fits a Width x Height box, never beyond the
// character size the mesh had when first seen, and grows it back for a shorter text. A text
// whose layout changed (its text, font, size, style...) is measured one frame after the change,
// once the engine has rebuilt its glyph mesh.
#include <cstdint>
#include <optional>

#include <boost/describe/class.hpp>

#include "vorn/core/component.hpp"
#include "vorn/text/text_mesh.hpp"

namespace vantrel::pico {

class PicoTextFit final : public vorn::Component {
 public:
  float Width = 1.8f;   // scene units
  float Height = 0.2f;  // scene units

  BOOST_DESCRIBE_CLASS(PicoTextFit, (vorn::Component), (Width, Height), (), ())

 protected:
  void LateUpdate() override;

 private:
  vorn::Handle<vorn::TextMesh> text;
  float authoredSize = 0;
  std::optional<std::uint64_t> observed;  // the mesh's layout revision; none until the first check
  bool pending = false;
};

}  // namespace vantrel::pico
