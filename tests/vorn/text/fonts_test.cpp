#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../desktop/temp_dir.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/text/fonts.hpp"
#include "vorn/text/text_mesh.hpp"

namespace vorn {
namespace {

// Fonts that cannot be had: reported once with what and where, and texts stay empty.
class BrokenFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root / "Fonts");
    std::ofstream(root / "Fonts" / "Broken-Regular.ttf") << "not a font";
    engine.console().AddSink(&sink);
  }

  TempDir root;
  CapturingSink sink;
  ManualClock clock;
  Engine engine{&clock, {root.path()}};
};

TEST_F(BrokenFonts, UnreadableFileIsReportedWithItsPath) {
  EXPECT_EQ(Fonts::Of(engine).Load("Fonts/Broken-Regular"), nullptr);
  ASSERT_EQ(sink.Messages(LogLevel::Error).size(), 1u);
  EXPECT_NE(sink.Messages(LogLevel::Error)[0].find("Broken-Regular.ttf"), std::string::npos);
}

TEST_F(BrokenFonts, MissingDefaultFontLeavesTextsEmpty) {
  Scene& scene = engine.NewScene("text");
  TextMesh& a = scene.CreateNode("a").AddComponent<TextMesh>();
  TextMesh& b = scene.CreateNode("b").AddComponent<TextMesh>();
  a.SetText("EXIT");
  b.SetText("EXIT");
  clock.Advance(0.1);
  engine.Step();
  EXPECT_EQ(a.font(), nullptr);
  EXPECT_EQ(a.mesh().vertexCount(), 0);
  ASSERT_EQ(sink.Messages(LogLevel::Error).size(), 1u);
  EXPECT_NE(sink.Messages(LogLevel::Error)[0].find("Fonts/LiberationSans-Regular"), std::string::npos);
}

}  // namespace
}  // namespace vorn
