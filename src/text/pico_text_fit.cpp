#include "text/pico_text_fit.hpp"

#include <algorithm>

#include "vorn/core/node.hpp"
#include "vorn/render/mesh_filter.hpp"

namespace vantrel::pico {

void PicoTextFit::LateUpdate() {
  if (!text) {
    vorn::TextMesh* mesh = node().GetComponent<vorn::TextMesh>();
    if (!mesh) return;
    text = mesh;
    authoredSize = mesh->characterSize();
    observed.reset();
  }
  if (observed != text->layoutRevision()) {
    observed = text->layoutRevision();
    pending = true;
    return;  // the glyph mesh of this text is built at the end of the frame
  }
  if (!pending) return;
  const auto* filter = node().GetComponent<vorn::MeshFilter>();
  const vorn::Mesh* mesh = filter ? filter->mesh() : nullptr;
  if (!mesh) return;
  const vorn::Vector3 size = mesh->bounds().size();
  if (!(size.x > 0) || !(size.y > 0)) return;
  const float scale = std::min(Width / size.x, Height / size.y);
  text->SetCharacterSize(std::min(authoredSize, scale * text->characterSize()));
  observed = text->layoutRevision();  // its own change of size needs no second fit
  pending = false;
}

}  // namespace vantrel::pico
