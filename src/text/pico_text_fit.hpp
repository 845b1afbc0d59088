#pragma once
// Shrinks the text mesh on its node until the text fits a Width x Height box, never beyond the
// character size the mesh had when first seen, and grows it back for a shorter text. A new text
// is measured one frame after it was set, once the engine has rebuilt its glyph mesh.
#include <optional>
#include <string>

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
  std::optional<std::string> observed;  // none until the first check
  bool pending = false;
};

}  // namespace vantrel::pico
