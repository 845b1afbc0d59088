#pragma once
// A scene file's stand-in for the movie training's panels, to show and try dragging: on the
// first frame every listed node gets a plate and a caption with its name, and is registered
// with a PicoVrDrag added to this node, initialised with the graph shader and the viewer. Where
// each panel stands is logged then, after its stored offset has been applied, and again when the
// application quits, so one run shows where a drag left a panel and the next where it came back.
// A viewer without a camera is given one, so that the run can be looked at.
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe/class.hpp>

#include "vorn/core/component.hpp"
#include "vorn/core/math.hpp"
#include "vorn/core/node.hpp"
#include "vorn/render/material.hpp"

namespace vantrel::pico {

class PicoVrDrag;

class PicoDragDemoPanels final : public vorn::Component {
 public:
  // The head; its heading at the first frame is the frame of unparented panels' offsets.
  vorn::Handle<vorn::Node> Viewer;
  std::vector<vorn::Handle<vorn::Node>> Panels;
  vorn::Vector2 PlateSize{0.5f, 0.3f};
  vorn::Color PlateColor{0.16f, 0.22f, 0.3f, 0.85f};

  // Rays and plates: unlit in the material colour, as the training's scene assigns it.
  static constexpr std::string_view kShader = "Vantrel/Graph";

  // Null before the first frame.
  PicoVrDrag* dragging() const;

 protected:
  // Not on creation: the head has its first tracked pose only once frames run.
  void Start() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  void Dress(vorn::Node& panel);
  void ReportPlaces(std::string_view when) const;

  vorn::Handle<PicoVrDrag> dragging_;
  vorn::Handle<vorn::Material> plateMaterial_;

  BOOST_DESCRIBE_CLASS(PicoDragDemoPanels, (vorn::Component), (Viewer, Panels, PlateSize, PlateColor), (), ())
};

}  // namespace vantrel::pico
