// Fitting with real font metrics: the default font (Liberation Sans) lays the texts out.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "text/pico_text_fit.hpp"
#include "text/register.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/mesh_filter.hpp"
#include "vorn/text/fonts.hpp"
#include "vorn/text/text_mesh.hpp"

namespace vantrel::pico {
namespace {

// Checks that PicoTextFit shrinks a text's character size to fit a box and restores it when there
// is room. The engine runs on a manual clock, so tests count frames: one frame notices a text, its
// mesh is built at that frame's end, and the next measures it. Some tests lay a text out unfitted
// and make the box a fraction of it, so the expected size is the same fraction of kAuthored;
// others put a mesh of known size in the node's MeshFilter, which the fit measures.
constexpr float kAuthored = 0.02f;

class TextFitTest : public ::testing::Test {
 protected:
  // Declared before the engine, which is given its address: members are destroyed in reverse
  // order, so the clock outlives the engine.
  vorn::ManualClock clock;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  vorn::Scene& scene = engine.NewScene("fit");

  void Frame() {
    clock.Advance(1.0 / 60);
    engine.Step();
  }
  // Each call adds a new node, so texts in one test share no fitting state. The character size set
  // here is the upper limit for a fit added afterwards.
  vorn::TextMesh& Text(const std::string& text) {
    auto& mesh = scene.CreateNode("Caption").AddComponent<vorn::TextMesh>();
    mesh.SetFontSize(48);
    mesh.SetCharacterSize(kAuthored);
    mesh.SetAnchor(vorn::TextAnchor::MiddleCenter);
    mesh.SetText(text);
    return mesh;
  }
  // The size of `text` laid out at the authored size, without fitting.
  vorn::Vector3 Measure(const std::string& text) {
    vorn::TextMesh& mesh = Text(text);
    Frame();
    // EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_NE(mesh.font(), nullptr) << "run scripts/make-assets";
    return mesh.mesh().bounds().size();
  }
  // Call this before the next Frame, so that the box given here is measured against and not the
  // default 1.8 by 0.2.
  PicoTextFit& Fit(vorn::TextMesh& mesh, float width, float height) {
    auto& fit = mesh.node().AddComponent<PicoTextFit>();
    fit.Width = width;
    fit.Height = height;
    return fit;
  }
};

TEST_F(TextFitTest, TextTwiceTooWideGetsHalfItsSizeOneFrameAfterItWasSet) {
  const vorn::Vector3 size = Measure("Time remaining: --");
  ASSERT_GT(size.x, 0);
  vorn::TextMesh& mesh = Text("Time remaining: --");
  // The width asks for a factor of 1/2 and the height would allow 4; the smaller one decides.
  Fit(mesh, size.x / 2, size.y * 4);
  Frame();  // seen; the glyph mesh is built at the end of this frame
  EXPECT_FLOAT_EQ(mesh.characterSize(), kAuthored);
  Frame();  // measured
  EXPECT_FLOAT_EQ(mesh.characterSize(), kAuthored / 2);
  Frame();
  EXPECT_NEAR(mesh.mesh().bounds().size().x, size.x / 2, size.x * 0.01f);
  // An extra frame, which would show the fit taking its own new character size for a change and
  // shrinking again.
  Frame();
  EXPECT_FLOAT_EQ(mesh.characterSize(), kAuthored / 2);  // settled
}

TEST_F(TextFitTest, TooTallTextIsLimitedByTheHeight) {
  const vorn::Vector3 size = Measure("Heart rate\n72\nbpm");
  vorn::TextMesh& mesh = Text("Heart rate\n72\nbpm");
  Fit(mesh, size.x * 10, size.y / 4);
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(mesh.characterSize(), kAuthored / 4);
}

TEST_F(TextFitTest, ShorterTextGrowsBackToTheAuthoredSizeAndNoFurther) {
  const vorn::Vector3 size = Measure("Video unavailable. Exit and choose another video.");
  vorn::TextMesh& mesh = Text("Video unavailable. Exit and choose another video.");
  Fit(mesh, size.x / 2, size.y * 4);
  Frame();
  Frame();
  ASSERT_FLOAT_EQ(mesh.characterSize(), kAuthored / 2);
  mesh.SetText("EXIT (3)");
  // Only notices the new text; the size still belongs to the old one until the next frame
  // measures.
  Frame();
  EXPECT_FLOAT_EQ(mesh.characterSize(), kAuthored / 2);
  Frame();
  EXPECT_FLOAT_EQ(mesh.characterSize(), kAuthored);
}

TEST_F(TextFitTest, MeshWithoutBoundsStaysPendingUntilItHasSome) {
  vorn::TextMesh& mesh = Text("   ");  // blanks have no ink: an empty glyph mesh
  Fit(mesh, 0.01f, 0.01f);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_FLOAT_EQ(mesh.characterSize(), kAuthored);

  // Still pending: a filter mesh with a size is measured without any change of text.
  auto& boxed = engine.CreateAsset<vorn::Mesh>("Box");
  // 0.02 by 0.005 against a fit box of 0.01 by 0.01 gives factors of 1/2 and 2, so the size
  // halves.
  boxed.SetBounds(vorn::Bounds({0, 0, 0}, {0.02f, 0.005f, 0}));
  mesh.node().GetComponent<vorn::MeshFilter>()->SetMesh(&boxed);
  Frame();
  EXPECT_FLOAT_EQ(mesh.characterSize(), kAuthored / 2);
}

TEST_F(TextFitTest, NodeWithoutAFilterMeshStaysPending) {
  vorn::TextMesh& mesh = Text("Relaxation");
  Fit(mesh, 0.01f, 0.01f);
  Frame();
  auto* filter = mesh.node().GetComponent<vorn::MeshFilter>();
  // Kept so that the same glyph mesh can be put back: its return, with the text untouched, must be
  // enough to complete the pending fit.
  vorn::Mesh* glyphs = filter->mesh();
  filter->SetMesh(nullptr);
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(mesh.characterSize(), kAuthored);
  filter->SetMesh(glyphs);
  Frame();
  EXPECT_LT(mesh.characterSize(), kAuthored);
}

// The filter is given a fixed box twice as wide as the fit box, so every fit halves the
// character size whatever the text: the number of fits is what the size shows.
TEST_F(TextFitTest, EachChangeOfLayoutIsRefittedOnceAndNothingElseIs) {
  vorn::Font* hebrew = vorn::Fonts::Of(engine).Load(vorn::Fonts::kHebrewFontPath);
  ASSERT_NE(hebrew, nullptr) << "run scripts/make-assets";
  struct Case {
    const char* change;
    std::function<void(vorn::TextMesh&)> apply;
    bool refits;
  };
  // The first eight changes affect layout. The others leave the laid-out size alone or set values
  // already held, which must not count as a change.
  const Case cases[] = {
      {"text", [](vorn::TextMesh& t) { t.SetText("Time remaining: 12:34"); }, true},
      {"font", [&](vorn::TextMesh& t) { t.SetFont(hebrew); }, true},
      {"font size", [](vorn::TextMesh& t) { t.SetFontSize(72); }, true},
      {"character size", [](vorn::TextMesh& t) { t.SetCharacterSize(kAuthored * 0.8f); }, true},
      {"style", [](vorn::TextMesh& t) { t.SetFontStyle(vorn::FontStyle::Bold); }, true},
      {"alignment", [](vorn::TextMesh& t) { t.SetAlignment(vorn::TextAlignment::Right); }, true},
      {"line spacing", [](vorn::TextMesh& t) { t.SetLineSpacing(1.5f); }, true},
      {"tab size", [](vorn::TextMesh& t) { t.SetTabSize(8); }, true},
      {"nothing", [](vorn::TextMesh&) {}, false},
      {"colour", [](vorn::TextMesh& t) { t.SetColor(vorn::Color::Black()); }, false},
      {"anchor", [](vorn::TextMesh& t) { t.SetAnchor(vorn::TextAnchor::UpperLeft); }, false},
      {"the same text and sizes",
       [](vorn::TextMesh& t) {
         t.SetText(std::string(t.text()));
         t.SetFontSize(t.fontSize());
         t.SetCharacterSize(t.characterSize());
       },
       false},
  };
  auto& box = engine.CreateAsset<vorn::Mesh>("Box");
  box.SetBounds(vorn::Bounds({0, 0, 0}, {2, 0.1f, 0}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    vorn::TextMesh& mesh = Text("Time remaining:\t--");
    Fit(mesh, 1, 1);  // the text itself fits at the authored size
    // Two frames complete the first fit. Were it still pending, the box put in below would be
    // measured even in the case that changes nothing.
    Frame();
    Frame();
    ASSERT_FLOAT_EQ(mesh.characterSize(), kAuthored);
    mesh.node().GetComponent<vorn::MeshFilter>()->SetMesh(&box);
    c.apply(mesh);
    // Read after the change because one case sets the character size itself: 0.02 * 0.8 = 0.016
    // becomes the new authored size, and the fit brings it to 0.008.
    const float changed = mesh.characterSize();
    // Two frames are enough for one fit; the other two give a repeated one time to show.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_FLOAT_EQ(mesh.characterSize(), c.refits ? changed / 2 : changed);
  }
}

TEST_F(TextFitTest, SceneFilesSetTheBoxByFieldName) {
  struct NoReferences : vorn::ReferenceResolver {
    vorn::Node* ResolveNode(std::string_view) const override { return nullptr; }
    vorn::Component* ResolveComponent(std::string_view) const override { return nullptr; }
  };
  vorn::ComponentRegistry registry;
  RegisterTextComponents(registry);
  const auto* entry = registry.Find("PicoTextFit");
  ASSERT_NE(entry, nullptr);
  vorn::Node& node = scene.CreateNode("SessionRemaining");
  // The cast relies on the entry found under this name creating a PicoTextFit. The defaults are
  // checked before bind, so the later values must come from the JSON.
  auto& fit = static_cast<PicoTextFit&>(entry->create(node));
  EXPECT_FLOAT_EQ(fit.Width, 1.8f);
  EXPECT_FLOAT_EQ(fit.Height, 0.2f);
  entry->bind(fit, boost::json::parse(R"({"Width": 1.05, "Height": 0.16})").as_object(), NoReferences{});
  EXPECT_FLOAT_EQ(fit.Width, 1.05f);
  EXPECT_FLOAT_EQ(fit.Height, 0.16f);
}

}  // namespace
}  // namespace vantrel::pico
