#pragma once
// A host's training report on its own, as the movie training shows it when a session ends: at
// the first frame it takes the interface language and the report from the host and opens a
// review view on a new "PicoTrainingReview" node; acknowledging completes the exit through the
// host. For checking how a report will look without running a movie session.
#include <boost/describe/class.hpp>

#include "vorn/core/component.hpp"
#include "vorn/core/node.hpp"
#include "vorn/render/shader.hpp"

namespace vantrel::pico {

class PicoTrainingReviewPreview final : public vorn::Component {
 public:
  vorn::Handle<vorn::Node> Head;  // the head camera's node; without it the card stands 2.2 m ahead of the origin
  vorn::Handle<vorn::Shader> MaterialShader;  // of the card, button and ray materials

  BOOST_DESCRIBE_CLASS(PicoTrainingReviewPreview, (vorn::Component), (Head, MaterialShader), (), ())

 protected:
  void Start() override;
};

}  // namespace vantrel::pico
