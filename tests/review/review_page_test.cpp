// What a page of the review card shows: page splitting as the person pages through, the score,
// row-label wrapping, right-to-left layout, display order, text fitting and the materials the
// view makes and frees.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../support/temp_dir.hpp"
#include "review_session.hpp"
#include "text/pico_text_fit.hpp"
#include "vorn/render/mesh_filter.hpp"
#include "vorn/render/mesh_renderer.hpp"

namespace vantrel::pico {
namespace {

using testing::ReportWithRows;
using testing::ReviewSession;
using vorn::Node;

// Reads the whole file as raw bytes, so UTF-8 text and line ends arrive unchanged. A file that
// cannot be opened gives an empty string, not an error; the card would then show the default
// report and the caller's text checks would fail.
std::string ReadAsset(const std::string& path) {
  std::ifstream in(std::string(VANTREL_ASSETS_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ReviewPageTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(ReviewPageTest, NineRowsArePagedAsFourFourAndOneWithTheirTitleAndNote) {
  ReviewSession s(dir.path());
  s.Open(ReportWithRows(9, "Heart-rate variability"));
  s.AimAt(1, "MoreDetails");
  // Past the start delay, so that each press below acts at once.
  s.Wait(1.3);
  struct Expected {
    std::string counter;
    int rows;
    std::string firstLabel;
  };
  // Nine rows need three pages; the fourth entry repeats the first because paging goes round.
  for (const Expected& expected : {Expected{"1 / 3", 4, "Row 0"}, Expected{"2 / 3", 4, "Row 4"},
                                   Expected{"3 / 3", 1, "Row 8"}, Expected{"1 / 3", 4, "Row 0"}}) {
    SCOPED_TRACE(expected.counter + " " + expected.firstLabel);
    EXPECT_EQ(s.Text("PageNumber"), expected.counter);
    EXPECT_EQ(s.Text("PageTitle"), "Heart-rate variability");
    EXPECT_EQ(s.Text("Explanation"), "Slow and even");
    EXPECT_EQ(s.Text("RowLabel0"), expected.firstLabel);
    // The last expected row must be there and the one after it must not. On a full page that means
    // RowTraining3 and no RowLabel4; on the third, RowTraining0 and no RowLabel1, which also shows
    // that nothing of the earlier page is left behind.
    EXPECT_NE(s.Shown("RowTraining" + std::to_string(expected.rows - 1)), nullptr);
    EXPECT_EQ(s.Shown("RowLabel" + std::to_string(expected.rows)), nullptr);
    s.Press(1);  // the last press wraps to the first page
  }
}

TEST_F(ReviewPageTest, FourRowsStayOnePageWhichPagingRedraws) {
  ReviewSession s(dir.path());
  s.Open(ReportWithRows(4));
  s.AimAt(1, "MoreDetails");
  s.Wait(1.3);
  EXPECT_EQ(s.Text("PageNumber"), "1 / 1");
  EXPECT_NE(s.Shown("RowLabel3"), nullptr);
  // A handle turns false once its node is destroyed, so it can still be asked after the page turn,
  // when a plain pointer would dangle.
  const vorn::Handle<Node> before = s.Shown("ReviewCard");

  s.Press(1);
  EXPECT_FALSE(before);  // a new page was drawn in place of the old one
  EXPECT_NE(s.Shown("ReviewCard"), nullptr);
  EXPECT_EQ(s.Text("PageNumber"), "1 / 1");
  EXPECT_EQ(s.view->CurrentPage(), 0);
  EXPECT_EQ(s.Text("RowLabel3"), "Row 3");
}

struct ScoreCase {
  // Carries its own trailing comma, so that leaving it out still gives valid JSON.
  std::string score;  // the JSON member, or empty for none
  std::string shown;
  // The character size expected: a number is drawn at 0.035, the longer no-score text at 0.018.
  float size;
};

class ScoreShown : public ReviewPageTest, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(ScoreShown, OutOfAHundredOrTheNoScoreText) {
  ReviewSession s(dir.path());
  s.Open(R"({"noScore": "Not yet", )" + GetParam().score + R"("pages": [{"title": "A"}]})");
  EXPECT_EQ(s.Text("Score"), GetParam().shown);
  EXPECT_FLOAT_EQ(s.Shown("Score")->GetComponent<vorn::TextMesh>()->characterSize(), GetParam().size);
}

// 0 is a real score and must not be taken for a missing one. -5 shows that a negative score other
// than the default -1 counts as none too.
INSTANTIATE_TEST_SUITE_P(Scores, ScoreShown,
                         ::testing::Values(ScoreCase{R"("score": 0, )", "0 / 100", 0.035f},
                                           ScoreCase{R"("score": 100, )", "100 / 100", 0.035f},
                                           ScoreCase{R"("score": -5, )", "Not yet", 0.018f},
                                           ScoreCase{"", "Not yet", 0.018f}));

struct WrapCase {
  std::string label;
  std::string shown;
};

class RowLabelWrapping : public ReviewPageTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(RowLabelWrapping, LongLabelsBreakAtTheLastSpaceBeforeTheirMiddle) {
  ReviewSession s(dir.path());
  // The label goes into the JSON as it is, so the cases must not hold quotes or backslashes.
  s.Open(R"({"pages": [{"title": "A", "rows": [{"label": ")" + GetParam().label + R"("}]}]})");
  EXPECT_EQ(s.Text("RowLabel0"), GetParam().shown);
}

// Labels of up to 26 characters stay on one line. The break replaces a space and takes the last
// one that is not past the middle: in the 27 characters of "Heart rate at rest, average" the
// spaces are at 5, 10, 13 and 19, and 13 is used. A space exactly at the middle still counts, as
// at index 14 of 28. A space at index 0 would leave an empty first line, so such a label stays
// whole, as does one with no space or one only past the middle.
INSTANTIATE_TEST_SUITE_P(
    Labels, RowLabelWrapping,
    ::testing::Values(WrapCase{"abcdefghij klmnopqrs tuvwx", "abcdefghij klmnopqrs tuvwx"},     // 26: one line
                      WrapCase{"Heart rate at rest, average", "Heart rate at\nrest, average"},  // 27
                      WrapCase{"abcdefghijklmn opqrstuvwxyz0",
                               "abcdefghijklmn\nopqrstuvwxyz0"},  // space right at the middle
                      WrapCase{"abcdefghijklmnopqrstuvwxyz0", "abcdefghijklmnopqrstuvwxyz0"},  // no space
                      WrapCase{" abcdefghijklmnopqrstuvwxyz", " abcdefghijklmnopqrstuvwxyz"},  // only at index 0
                      WrapCase{"abcdefghijklmnopqrst uvwxyz", "abcdefghijklmnopqrst uvwxyz"},  // only after the middle
                      // Counted in characters, not bytes: 24 Hebrew characters stay, 32 break at the 15th.
                      WrapCase{"שונות קצב הלב בזמן מנוחה", "שונות קצב הלב בזמן מנוחה"},
                      WrapCase{"מרווח ממוצע בין פעימות הלב (IBI)", "מרווח ממוצע בין\nפעימות הלב (IBI)"},
                      // A character beyond the basic plane counts twice, as in the host's strings.
                      WrapCase{"😀😀😀😀😀😀😀 😀😀😀😀😀😀", "😀😀😀😀😀😀😀\n😀😀😀😀😀😀"}));

// x of the columns and buttons from left to right; right to left mirrors them.
struct Column {
  std::string name;
  // Local to the parent node, as given for left to right. Mirroring changes only the sign, so
  // entries at 0 stay where they are.
  float x;
};
// Each button's text is listed next to its button with the same x, so a button that swaps sides
// without its text is caught.
const Column kColumns[] = {{"RowLabel0", -0.6f},
                           {"RowBase0", 0.06f},
                           {"RowTraining0", 0.57f},
                           {"BaselineHeader", 0.06f},
                           {"TrainingHeader", 0.57f},
                           {"MoreDetails", -0.47f},
                           {"MoreDetailsText", -0.47f},
                           {"ReadAndFinish", 0.47f},
                           {"ReadAndFinishText", 0.47f},
                           {"Title", 0},
                           {"PageNumber", 0}};

class Direction : public ReviewPageTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(Direction, RightToLeftMirrorsTheColumnsAndSwapsTheButtons) {
  ReviewSession s(dir.path(), GetParam());
  // Read after the session is made, since the session sets the language.
  const bool rtl = PicoLocalization::Rtl();
  s.Open(ReportWithRows(2));
  for (const Column& column : kColumns)
    EXPECT_FLOAT_EQ(s.Shown(column.name)->localPosition().x, rtl ? -column.x : column.x) << column.name;

  // The button on the person's right pages right to left and acknowledges left to right.
  const vorn::Vector3 right = s.view->node().TransformPoint({0.47f, -0.73f, -0.01f});
  // Aims at a fixed point and not at a button by name, which would follow the button to its new
  // side.
  s.session.Aim(1, {0.2f, 1.1f, 0.3f}, right);
  s.Wait(1.3);
  s.Press(1);
  EXPECT_EQ(s.view->CurrentPage(), 0);
  // With two rows there is a single page, so paging only redraws it and the counter reads "1 / 1"
  // either way. The acknowledgement is what tells which button was under the ray.
  EXPECT_EQ(s.acknowledged, rtl ? 0 : 1);
  EXPECT_EQ(s.Text("PageNumber"), "1 / 1");
  EXPECT_EQ(s.view->Acknowledged(), !rtl);
}

// The side expected comes from PicoLocalization::Rtl() and not from this list, so a language can
// be added here without touching the test.
INSTANTIATE_TEST_SUITE_P(Languages, Direction, ::testing::Values("en", "he", "ar", "fr"));

TEST_F(ReviewPageTest, DisplayTextsAreInDisplayOrderAndValuesAsGiven) {
  ReviewSession s(dir.path(), "he");
  s.Open(ReadAsset("host/training_report_he.json"));
  EXPECT_EQ(s.Text("Title"), PicoLocalization::Visual("סיכום האימון"));
  // Makes sure that Visual really reorders this text. If it gave it back unchanged, the check
  // above would pass even for a card that never calls it.
  EXPECT_NE(s.Text("Title"), "סיכום האימון");
  EXPECT_EQ(s.Text("TrainingHeader"), PicoLocalization::Visual("במהלך האימון"));
  EXPECT_EQ(s.Text("RowLabel3"), PicoLocalization::Visual("יחס LF/HF"));
  EXPECT_EQ(s.Text("ReadAndFinishText"), PicoLocalization::Visual("קראתי, סיום"));
  // Scores, measured values and the page counter are compared as plain text: running them through
  // the display order could turn "78 bpm" around.
  EXPECT_EQ(s.Text("Score"), "81 / 100");
  EXPECT_EQ(s.Text("RowBase0"), "78 bpm");
  EXPECT_EQ(s.Text("RowTraining3"), "1.6");
  EXPECT_EQ(s.Text("PageNumber"), "1 / 4");
}

TEST_F(ReviewPageTest, TheDefaultReportSpeaksTheInterfaceLanguage) {
  ReviewSession s(dir.path(), "he");
  // An empty report is not a problem but a request for the default one, whose texts then go
  // through the catalogue.
  s.Open("");
  EXPECT_EQ(s.Text("Title"), PicoLocalization::Label("Training summary", ""));
  // Guards the other checks: if the Hebrew catalogue were not loaded, both sides of each
  // comparison could be the same English key and still match.
  EXPECT_NE(PicoLocalization::Logical("Training summary", ""), "Training summary");  // the catalogue has it
  EXPECT_EQ(s.Text("Score"), PicoLocalization::Label("Not enough data", ""));
  EXPECT_EQ(s.Text("PageTitle"), PicoLocalization::Label("No summary data available", ""));
  EXPECT_EQ(s.Text("MoreDetailsText"), PicoLocalization::Label("More details", ""));
  EXPECT_EQ(s.Text("Footer"), "");
  EXPECT_EQ(s.Text("PageNumber"), "1 / 1");
}

TEST_F(ReviewPageTest, LongTextsAreShrunkIntoTheirBoxes) {
  ReviewSession s(dir.path());
  const std::string longText = "A very long text that the host did not think about at all, going on and on";
  // Used where a text has one line, doubled for the row label, which may wrap, and four times over
  // for the footer.
  s.Open(R"({"title": ")" + longText + R"(", "baselineLabel": ")" + longText + R"(", "next": ")" + longText +
         R"(", "footer": ")" + longText + longText + longText + longText +
         R"(", "pages": [{"title": "A", "rows": [{"label": ")" + longText + " " + longText + R"("}]}]})");
  // Some frames pass before measuring, so that the text meshes have been built and fitted.
  s.Frame(3);
  struct Box {
    std::string name;
    float width, height;
  };
  // Width and height of the room each text has. A changed layout in the view needs the same change
  // here.
  for (const Box& box : {Box{"Title", 1.94f, 0.08f}, Box{"BaselineHeader", 0.45f, 0.08f}, Box{"RowLabel0", 0.7f, 0.08f},
                         Box{"MoreDetailsText", 0.74f, 0.08f}, Box{"Footer", 1.94f, 0.075f}}) {
    // The drawn mesh is measured, not the character size, so the check covers what is really seen.
    const vorn::Mesh* mesh = s.Shown(box.name)->GetComponent<vorn::MeshFilter>()->mesh();
    ASSERT_NE(mesh, nullptr) << box.name;
    const vorn::Vector3 size = mesh->bounds().size();
    // The factor only leaves room for rounding.
    EXPECT_LE(size.x, box.width * 1.001f) << box.name;
    EXPECT_LE(size.y, box.height * 1.001f) << box.name;
    // The tighter direction has to use over nine tenths of its room, so text is not shrunk more
    // than needed. For the title, if width decides, that is more than 1.746 of 1.94.
    EXPECT_GT(std::max(size.x / box.width, size.y / box.height), 0.9f) << box.name << " fills its box";
  }
}

class MaterialRelease : public ReviewPageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MaterialRelease, PagingAndDestroyFreeEveryMaterialTheViewMade) {
  ReviewSession s(dir.path());
  s.Frame();
  // Counted after a frame and before the card opens, so that only what the view makes is added to
  // it.
  const std::size_t before = s.engine.assetCount();
  PicoTrainingReviewView& view = s.Open(ReportWithRows(9));
  s.Frame();
  // Handles are kept because they turn false when the material is freed. Asking for a Renderable
  // works for the quads and for the line renderers of the rays alike.
  const auto materialOf = [](const Node* node) -> vorn::Handle<vorn::Material> {
    return node->GetComponent<vorn::Renderable>()->sharedMaterial();
  };
  // Card, two buttons and two rays.
  EXPECT_EQ(s.engine.assetCount(), before + 5);
  std::vector<vorn::Handle<vorn::Material>> made{materialOf(s.Shown("ReviewCard")), materialOf(s.Shown("MoreDetails")),
                                                 materialOf(s.Shown("ReadAndFinish"))};
  view.NextPage();
  view.NextPage();
  s.Frame();
  // Three materials belong to the page and two to the rays. Two page turns that freed nothing
  // would leave before + 11 here.
  EXPECT_EQ(s.engine.assetCount(), before + 5);
  for (const auto& material : made) EXPECT_FALSE(material) << "a page's materials go with the page";

  // Fetched again, as the first page's handles are dead by now. The rays' materials are in the
  // list this time, because they outlive page turns and go only with the view.
  made = {materialOf(s.Shown("ReviewCard")), materialOf(s.Shown("MoreDetails")), materialOf(s.Shown("ReadAndFinish")),
          materialOf(view.node().FindChild("ReviewPointer0")), materialOf(view.node().FindChild("ReviewPointer1"))};
  // Shows that the handles are alive before the view ends; a handle that was never valid would
  // pass the check afterwards for nothing.
  for (const auto& material : made) ASSERT_TRUE(material);
  const bool nodeDestroyed = GetParam();
  if (nodeDestroyed)
    s.engine.Destroy(view.node());
  else
    s.engine.NewScene("after");
  s.Frame();
  for (const auto& material : made) EXPECT_FALSE(material);
  // The total is compared only where the card's node alone is destroyed. A new scene replaces more
  // than the card, so there the handles are the proof.
  if (nodeDestroyed) {
    EXPECT_EQ(s.engine.assetCount(), before);
  }
}

// Names the two ends in the test output, where gtest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(Ends, MaterialRelease, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ItsNodeDestroyed" : "SceneTornDown"; });

}  // namespace
}  // namespace vantrel::pico
