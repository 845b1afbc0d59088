#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vorn/core/engine.hpp"
#include "vorn/render/mesh_filter.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/text/fonts.hpp"
#include "vorn/text/text_mesh.hpp"

namespace vorn {
namespace {

class TextMeshTest : public ::testing::Test {
 protected:
  ManualClock clock;
  Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  Scene& scene = engine.NewScene("text");

  void Frame() {
    clock.Advance(1.0 / 60);
    engine.Step();
  }
  TextMesh& Text(const std::string& text, int fontSize = 48, float characterSize = 0.02f,
                 TextAnchor anchor = TextAnchor::MiddleLeft) {
    TextMesh& t = scene.CreateNode("text").AddComponent<TextMesh>();
    t.SetText(text);
    t.SetFontSize(fontSize);
    t.SetCharacterSize(characterSize);
    t.SetAnchor(anchor);
    return t;
  }
  // Bounds of a text after the frame that lays it out.
  Bounds Measure(const std::string& text, int fontSize = 48, float characterSize = 0.02f,
                 TextAnchor anchor = TextAnchor::MiddleLeft) {
    TextMesh& t = Text(text, fontSize, characterSize, anchor);
    Frame();
    return t.mesh().bounds();
  }
};

TEST_F(TextMeshTest, DefaultFontIsLiberationSansWithItsOwnMaterial) {
  Font* font = Fonts::Of(engine).Default();
  ASSERT_NE(font, nullptr) << "run scripts/make-assets";
  EXPECT_EQ(font->name(), "LiberationSans-Regular");
  TextMesh& t = Text("HR: --");
  EXPECT_EQ(t.font(), font);
  Frame();
  EXPECT_EQ(t.node().GetComponent<MeshFilter>()->mesh(), &t.mesh());
  EXPECT_EQ(t.node().GetComponent<MeshRenderer>()->sharedMaterial(), &font->material());
  EXPECT_EQ(Fonts::Of(engine).Load("Fonts/NoSuchFont"), nullptr);
}

TEST_F(TextMeshTest, TextSetInAFrameIsMeasurableFromTheNextOne) {
  TextMesh& t = Text("");
  Frame();
  struct Writer : Component {
    TextMesh* target = nullptr;
    float seen = -1;
    void Update() override {
      seen = target->mesh().bounds().size().x;
      target->SetText("00:00:01");
      target->SetCharacterSize(0.026f);
      target->SetText("00:00:02");
    }
  };
  Writer& writer = scene.CreateNode("writer").AddComponent<Writer>();
  writer.target = &t;
  Frame();  // writer starts and writes; the text lays out at the frame's end
  EXPECT_EQ(writer.seen, 0);
  EXPECT_FALSE(t.rebuildPending());
  const float width = t.mesh().bounds().size().x;
  EXPECT_GT(width, 0);
  Frame();  // the same text again: nothing to rebuild
  EXPECT_EQ(writer.seen, width);
}

TEST_F(TextMeshTest, BoundsAreTheTextsTrueSize) {
  // Liberation Sans digits advance 1139 / 2048 em and colons 569 / 2048, so "00:00:00" is
  // 3.89 em; the ink is a little narrower. The em at 72 x 0.026 is 0.0936.
  const Bounds timer = Measure("00:00:00", 72, 0.026f);
  EXPECT_GT(timer.size().x, 0.34f);
  EXPECT_LT(timer.size().x, 3.8926f * 0.0936f);
  // Digit height: about 0.7 em.
  EXPECT_NEAR(timer.size().y, 0.7f * 0.0936f, 0.01f);

  const Bounds exit = Measure("EXIT", 96, 0.018f, TextAnchor::MiddleCenter);
  EXPECT_LT(exit.size().x, 0.36f);
  EXPECT_LT(exit.size().y, 0.14f);
}

TEST_F(TextMeshTest, SizeFollowsTextAndSettings) {
  const Bounds shortText = Measure("HR: 72");
  const Bounds longText = Measure("HR: 72  LF/HF: 1.23");
  EXPECT_GT(longText.size().x, shortText.size().x);

  const Bounds doubled = Measure("HR: 72", 48, 0.04f);
  EXPECT_NEAR(doubled.size().x, 2 * shortText.size().x, 1e-5f);
  EXPECT_NEAR(doubled.size().y, 2 * shortText.size().y, 1e-5f);

  const Bounds twoLines = Measure("HR: 72\nHR: 72");
  const float lineHeight = 2355.0f / 2048.0f * 48 * 0.02f * 0.05f;
  EXPECT_NEAR(twoLines.size().y - shortText.size().y, lineHeight, 1e-4f);

  // Font size 0 is the default size, 16.
  EXPECT_NEAR(Measure("HR: 72", 0, 0.02f).size().x, shortText.size().x / 3, 1e-5f);
}

TEST_F(TextMeshTest, LineFeedCarriageReturnAndBothEachEndALine) {
  const Bounds lineFeed = Measure("HR\nHR");
  ASSERT_GT(lineFeed.size().y, 1.5f * Measure("HR").size().y);
  for (const char* text : {"HR\r\nHR", "HR\rHR"}) {
    const Bounds b = Measure(text);
    EXPECT_NEAR(b.size().x, lineFeed.size().x, 1e-6f) << text;
    EXPECT_NEAR(b.size().y, lineFeed.size().y, 1e-6f) << text;
  }
  // A line end closing the text adds an empty line below, which moves a middle-anchored line up.
  const float oneLine = Measure("HR").center().y, closed = Measure("HR\n").center().y;
  ASSERT_GT(closed, oneLine + 0.01f);
  for (const char* text : {"HR\r\n", "HR\r"}) EXPECT_NEAR(Measure(text).center().y, closed, 1e-6f) << text;
}

TEST_F(TextMeshTest, AnchorPlacesTheBlockAroundTheOrigin) {
  const Bounds upperLeft = Measure("Focus", 48, 0.02f, TextAnchor::UpperLeft);
  const Bounds middleCenter = Measure("Focus", 48, 0.02f, TextAnchor::MiddleCenter);
  const Bounds lowerRight = Measure("Focus", 48, 0.02f, TextAnchor::LowerRight);
  const Bounds middleRight = Measure("Focus", 48, 0.02f, TextAnchor::MiddleRight);
  EXPECT_GE(upperLeft.min().x, 0);
  EXPECT_LE(upperLeft.max().y, 0);
  EXPECT_NEAR(middleCenter.center().x, 0, 0.01f);
  EXPECT_LE(lowerRight.max().x, 0);
  EXPECT_GE(lowerRight.min().y, 0);
  // Moving the anchor moves the mesh, never resizes it.
  EXPECT_NEAR(middleRight.size().x, upperLeft.size().x, 1e-6f);
  EXPECT_NEAR(middleRight.center().y, middleCenter.center().y, 1e-6f);
  EXPECT_LT(middleRight.max().x, middleCenter.max().x);
}

TEST_F(TextMeshTest, AlignmentMovesShorterLinesWithinTheBlock) {
  TextMesh& t = Text("Heart rate\nHR", 48, 0.02f, TextAnchor::UpperLeft);
  Frame();
  const float leftMinX = t.mesh().bounds().min().x;
  t.SetAlignment(TextAlignment::Right);
  Frame();
  // The block keeps its place; the short line moves right, the long one decides the width.
  EXPECT_NEAR(t.mesh().bounds().min().x, leftMinX, 1e-3f);
  float shortLineMinX = 1e9f;
  const auto v = t.mesh().vertices();
  for (size_t i = v.size() - 8; i < v.size(); ++i) shortLineMinX = std::min(shortLineMinX, v[i].x);
  EXPECT_GT(shortLineMinX, t.mesh().bounds().center().x);
}

TEST_F(TextMeshTest, StylesUseTheBoldFaceAndSlantForItalic) {
  const float normal = Measure("Relaxation").size().x;
  TextMesh& bold = Text("Relaxation");
  bold.SetFontStyle(FontStyle::Bold);
  TextMesh& italic = Text("Relaxation");
  italic.SetFontStyle(FontStyle::Italic);
  Frame();
  EXPECT_GT(bold.mesh().bounds().size().x, normal);
  EXPECT_GT(italic.mesh().bounds().size().x, normal);  // slanted ink leans out to the right
  EXPECT_EQ(bold.font()->face(FontStyle::Bold).file().stem(), "LiberationSans-Bold");
}

TEST_F(TextMeshTest, ArabicFontLoadsAndLaysOutPresentationForms) {
  Font* arabic = Fonts::Of(engine).Load("Fonts/NotoSansArabic-Regular");
  ASSERT_NE(arabic, nullptr);
  TextMesh& t = Text("\uFEE3\uFEAE\uFEA3\uFE92\uFE8E");  // pre-shaped letters
  t.SetFont(arabic);
  Frame();
  EXPECT_EQ(t.node().GetComponent<MeshRenderer>()->sharedMaterial(), &arabic->material());
  EXPECT_EQ(t.mesh().vertexCount(), 5 * 4);
  EXPECT_GT(t.mesh().bounds().size().x, 0);
}

// Noto Sans Arabic has no Latin letters and no brackets: they come from the default font, as
// the default font draws them, out of the same atlas.
TEST_F(TextMeshTest, CharactersTheFontLacksComeFromTheDefaultFontInTheSameAtlas) {
  Fonts& fonts = Fonts::Of(engine);
  Font* arabic = fonts.Load("Fonts/NotoSansArabic-Regular");
  Font* latin = fonts.Default();
  ASSERT_TRUE(arabic && latin);
  ASSERT_EQ(arabic->face(FontStyle::Normal).Glyph(U'H').glyphIndex, 0u);
  EXPECT_EQ(arabic->fallbacks(), std::vector<Font*>{latin});
  EXPECT_TRUE(latin->fallbacks().empty());  // Liberation Sans has Hebrew letters itself
  EXPECT_EQ(arabic->material().mainTexture(), latin->material().mainTexture());

  TextMesh& inArabic = Text("LF/HF(%)");  // nothing of it in Noto Sans Arabic
  inArabic.SetFont(arabic);
  TextMesh& inDefault = Text("LF/HF(%)");
  Frame();
  ASSERT_GT(inDefault.mesh().vertexCount(), 0);
  EXPECT_EQ(inArabic.node().GetComponent<MeshRenderer>()->sharedMaterial(), &arabic->material());
  const auto same = [](auto a, auto b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); };
  EXPECT_TRUE(same(inArabic.mesh().uv(), inDefault.mesh().uv()));
  // Each glyph is measured with the metrics of the face it comes from.
  EXPECT_NEAR(inArabic.mesh().bounds().size().x, inDefault.mesh().bounds().size().x, 1e-6f);
  EXPECT_TRUE(MissingGlyphs("\uFEE7\uFE92\uFEBE HR 97% (3) / 100", *arabic).empty());
}

TEST_F(TextMeshTest, MissingGlyphsAreTheCharactersNoFaceOfTheChainHas) {
  Font* font = Fonts::Of(engine).Default();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(MissingGlyphs("A\U0001F600 \U0001F600\tB\r\n\u05D0\xFF", *font),
            (std::vector<char32_t>{U'\U0001F600', U'\uFFFD'}));
  EXPECT_TRUE(MissingGlyphs("Heart rate 72\n\u05D3\u05D5\u05E4\u05E7", *font).empty());
}

TEST_F(TextMeshTest, KnownGlyphsAreNotAskedOfFreeTypeAgain) {
  TextMesh& t = Text("00:00:00");
  Frame();
  FontFace& face = t.font()->face(FontStyle::Normal);
  const int queries = face.freetypeQueries();
  t.SetText("00:00:01");
  t.SetFontSize(96);  // the cache holds em units, good for every size
  Frame();
  const int afterNewDigit = face.freetypeQueries();
  EXPECT_GT(afterNewDigit, queries);  // "1" and its kerning pairs were new
  t.SetText("10:00:00");
  Frame();
  EXPECT_EQ(face.freetypeQueries(), afterNewDigit + 1);  // only the pair "1" + "0" is new
}

TEST_F(TextMeshTest, MalformedUtf8StillLaysOut) {
  const Bounds b = Measure(std::string("ok \xC3 \xFF\xFE end"));
  EXPECT_GT(b.size().x, Measure("ok").size().x);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// What a renderer draws: each quad's texture coordinates must land on its glyph's coverage.
TEST_F(TextMeshTest, GlyphQuadsSampleTheirGlyphsInTheFontAtlas) {
  TextMesh& t = Text("Il");  // two solid vertical strokes
  Frame();
  Font& font = *t.font();
  EXPECT_EQ(font.material().mainTexture(), &font.atlas().texture());
  const Texture2D& atlas = font.atlas().texture();
  const auto uv = t.mesh().uv();
  ASSERT_EQ(uv.size(), 8u);
  const auto alphaAt = [&](Vector2 p) {
    return atlas.GetPixel(static_cast<int>(p.x * atlas.width()), static_cast<int>(p.y * atlas.height())).a;
  };
  for (size_t quad = 0; quad < 2; ++quad) {
    const Vector2 a = uv[quad * 4], c = uv[quad * 4 + 2];  // ink box corners
    EXPECT_GT(alphaAt((a + c) * 0.5f), 0.9f) << "quad " << quad;
    EXPECT_LT(a.y, 1.0f);
    EXPECT_GT(a.y, c.y);  // the ink's bottom lies on a later stored row than its top
  }
  EXPECT_EQ(atlas.GetPixel(0, 0).a, 0);
}

// The halo's room: each quad reaches past the ink by the atlas's margin, its border lies in
// blank texels (no neighbour shows, the halo ends inside it), and the colour channels tell how
// near the ink a texel is, falling from 1 on it to 0 at the halo's reach.
TEST_F(TextMeshTest, GlyphQuadsLeaveRoomForTheHalo) {
  TextMesh& t = Text("I", 48, 0.02f);
  Frame();
  const Texture2D& atlas = t.font()->atlas().texture();
  const auto v = t.mesh().vertices();
  const auto uv = t.mesh().uv();
  ASSERT_EQ(v.size(), 4u);
  const float margin = GlyphAtlas::kQuadMarginEm * t.emSize();
  EXPECT_NEAR(v[0].x, t.mesh().bounds().min().x - margin, 1e-6f);
  EXPECT_NEAR(v[2].y, t.mesh().bounds().max().y + margin, 1e-6f);

  const auto texel = [&](Vector2 p) {
    return atlas.GetPixel(static_cast<int>(p.x * GlyphAtlas::kSize), static_cast<int>(p.y * GlyphAtlas::kSize));
  };
  const Vector2 low = uv[0], high = uv[2];  // corners at the quad's (min, min) and (max, max)
  for (float f = 0; f <= 1; f += 0.125f) {
    for (const Vector2 edge : {Vector2(glm::mix(low.x, high.x, f), low.y), Vector2(glm::mix(low.x, high.x, f), high.y),
                               Vector2(low.x, glm::mix(low.y, high.y, f)), Vector2(high.x, glm::mix(low.y, high.y, f))}) {
      EXPECT_EQ(texel(edge).a, 0) << f;
      EXPECT_EQ(texel(edge).r, 0) << f;
    }
  }
  const float middleV = 0.5f * (low.y + high.y);
  EXPECT_EQ(texel({0.5f * (low.x + high.x), middleV}).r, 1);
  // Half the reach left of the ink's left edge: about half way down.
  const float inkLeft = low.x + GlyphAtlas::kQuadMarginEm * GlyphAtlas::kPixelsPerEm / GlyphAtlas::kSize;
  EXPECT_NEAR(texel({inkLeft - 0.5f * GlyphAtlas::kHaloReach / GlyphAtlas::kSize, middleV}).r, 0.5f, 0.1f);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// A queued rebuild must not outlive its text mesh (ASan would catch the dangling work).
TEST_F(TextMeshTest, DestroyedTextMeshDropsItsQueuedRebuild) {
  TextMesh& gone = Text("gone");
  engine.Destroy(gone.node());  // outside a frame: at once
  struct Killer : Component {
    TextMesh* victim = nullptr;
    void Update() override {
      if (!victim) return;
      victim->SetText("changed");
      engine().Destroy(victim->node());
      victim = nullptr;
    }
  };
  TextMesh& later = Text("later");
  Frame();
  Handle<TextMesh> watched = &later;
  scene.CreateNode("killer").AddComponent<Killer>().victim = &later;
  Frame();  // the killer starts, changes the text and destroys it: the rebuild was queued
  EXPECT_FALSE(watched);
  Frame();
}

// A text showing a number brings all ten digits of its style into the atlas, so a countdown
// or a reading that later shows another digit draws none into it mid-session.
TEST_F(TextMeshTest, ANumberBringsEveryDigitOfItsStyleIntoTheAtlas) {
  const Texture2D& atlas = Fonts::Of(engine).atlas().texture();
  for (const FontStyle style : {FontStyle::Normal, FontStyle::Bold}) {
    SCOPED_TRACE(static_cast<int>(style));
    TextMesh& t = Text("Time remaining: 00:05");
    t.SetFontStyle(style);
    Frame();
    const std::uint64_t version = atlas.version();
    t.SetText("Time remaining: 12:34 98:76");
    Frame();
    EXPECT_EQ(atlas.version(), version) << "a digit drawn into the atlas later";
  }
}

}  // namespace
}  // namespace vorn
