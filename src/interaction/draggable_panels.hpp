#pragma once
// A scene file's way to make panels draggable: on its first frame it adds a PicoVrDrag to its
// node, initialises it with the named shader and the viewer, and registers the panels in
// order, as the movie training does for its own panels at run time.
#include <string>
#include <vector>

#include <boost/describe/class.hpp>

#include "vorn/core/component.hpp"
#include "vorn/core/node.hpp"

namespace vantrel::pico {

class PicoVrDrag;

class PicoDraggablePanels final : public vorn::Component {
 public:
  // The shader of the ray materials; it should draw unlit in the material colour.
  std::string RayShader = "Vantrel/Graph";
  // The head; its heading at the first frame is the frame of unparented panels' offsets.
  vorn::Handle<vorn::Node> Viewer;
  std::vector<vorn::Handle<vorn::Node>> Panels;

  // Null before the first frame.
  PicoVrDrag* dragging() const;

 protected:
  // Not on creation: the head has its first tracked pose only once frames run.
  void Start() override;

 private:
  vorn::Handle<PicoVrDrag> dragging_;

  BOOST_DESCRIBE_CLASS(PicoDraggablePanels, (vorn::Component), (RayShader, Viewer, Panels), (), ())
};

}  // namespace vantrel::pico
