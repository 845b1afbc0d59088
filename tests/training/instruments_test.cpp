// The live instruments fed by a real relay client: the ribbon geometry, the traces, the
// freshness windows, the columns, the dial and the status line.
#include <gmock/gmock.h>

#include "training/pico_signal_ribbon.hpp"
#include "vorn/render/mesh.hpp"
#include "training_session.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/render/line_renderer.hpp"
#include "vorn/render/mesh_filter.hpp"
#include "vorn/render/mesh_renderer.hpp"

namespace vantrel::pico::testing {
namespace {

using vorn::Vector3;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// --- The ribbon on its own.

TEST(PicoSignalRibbon, PointsSpanTheWidthAndTheBandAroundTheMiddle) {
  const std::vector<float> values{0, 10, 5};
  const auto point = [&](int i) { return PicoSignalRibbon::Point(values, i, 3, 0.65f, 0.2f, 0, 10); };
  EXPECT_NEAR(point(0).x, -0.52f, 1e-6f);
  EXPECT_NEAR(point(0).y, 0.2f - 0.065f, 1e-6f);
  EXPECT_NEAR(point(1).x, -0.195f, 1e-6f);
  EXPECT_NEAR(point(1).y, 0.2f + 0.065f, 1e-6f);
  EXPECT_NEAR(point(2).x, 0.13f, 1e-6f);
  EXPECT_NEAR(point(2).y, 0.2f, 1e-6f);
  // No span to scale by: the middle line.
  EXPECT_NEAR(PicoSignalRibbon::Point(values, 1, 3, 0.65f, 0.2f, 0, 0.00005f).y, 0.2f, 1e-6f);
}

// Two vertices per sample, either side of the line across its direction; what is beyond the
// data collapses into the last point; inverted mirrors about the middle line.
TEST(PicoSignalRibbon, FillsBothSidesAndCollapsesTheRest) {
  struct Case {
    const char* name;
    std::vector<float> values;
    bool inverted;
    std::vector<Vector3> expected;  // capacity 4, width 0.78 (steps of 0.26), centre 0, thickness 0.02
  };
  const float h = 0.01f;
  for (const Case& c : {
           // Constant samples: a flat line on the middle, normals straight up.
           Case{"Constant", {3, 3, 3}, false,
                {{-0.52f, h, 0}, {-0.52f, -h, 0}, {-0.26f, h, 0}, {-0.26f, -h, 0}, {0, h, 0}, {0, -h, 0}, {0, 0, 0}, {0, 0, 0}}},
           // One sample: a point with the default normal.
           Case{"OneSample", {7}, false,
                {{-0.52f, h, 0}, {-0.52f, -h, 0}, {-0.52f, 0, 0}, {-0.52f, 0, 0}, {-0.52f, 0, 0}, {-0.52f, 0, 0},
                 {-0.52f, 0, 0}, {-0.52f, 0, 0}}},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<Vector3> vertices(8, Vector3(9));
    PicoSignalRibbon::Fill(c.values, 4, 0.78f, 0, 0.02f, vertices, c.inverted);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      SCOPED_TRACE(i);
      ExpectNear(vertices[i], c.expected[i]);
    }
  }
}

TEST(PicoSignalRibbon, InvertedRisingValuesFall) {
  const std::vector<float> values{0, 10};
  std::vector<Vector3> upright(4), inverted(4);
  PicoSignalRibbon::Fill(values, 2, 0.65f, -0.06f, 0.007f, upright, false);
  PicoSignalRibbon::Fill(values, 2, 0.65f, -0.06f, 0.007f, inverted, true);
  // Upright the line climbs from the bottom of the band to the top; inverted it falls.
  EXPECT_NEAR((upright[0].y + upright[1].y) / 2, -0.125f, 1e-6f);
  EXPECT_NEAR((upright[2].y + upright[3].y) / 2, 0.005f, 1e-6f);
  EXPECT_NEAR((inverted[0].y + inverted[1].y) / 2, 0.005f, 1e-6f);
  EXPECT_NEAR((inverted[2].y + inverted[3].y) / 2, -0.125f, 1e-6f);
  // The ribbon stays `thickness` wide, across the (mirrored) direction of the line.
  EXPECT_NEAR(glm::length(inverted[0] - inverted[1]), 0.007f, 1e-6f);
  EXPECT_GT(inverted[0].x, inverted[1].x);  // the falling line's left-hand side is up and right
}

// A trace and its outline filled together are what each would be on its own, and each box is
// the one around its vertices (the collapsed rest included).
TEST(PicoSignalRibbon, TwoStripsAtOnceAreEachOnItsOwnAndBoxTheirVertices) {
  struct Case {
    const char* name;
    std::vector<float> values;
    bool inverted;
  };
  for (const Case& c : {Case{"Rising", {0, 10, 5, 7, 2, 9}, false}, Case{"Inverted", {4, 1, 8, 8, 3, 6}, true},
                        Case{"Short", {3, 9}, false}, Case{"Constant", {5, 5, 5}, true}}) {
    SCOPED_TRACE(c.name);
    std::vector<Vector3> alone(12), outlineAlone(12), trace(12, Vector3(7)), outline(12, Vector3(7));
    PicoSignalRibbon::Fill(c.values, 6, 0.65f, -0.06f, 0.007f, alone, c.inverted);
    PicoSignalRibbon::Fill(c.values, 6, 0.65f, -0.06f, 0.012f, outlineAlone, c.inverted);
    PicoSignalRibbon::Strip first{trace, 0.007f, {}}, second{outline, 0.012f, {}};
    PicoSignalRibbon::Fill(c.values, 6, 0.65f, -0.06f, first, second, c.inverted);
    EXPECT_EQ(trace, alone);
    EXPECT_EQ(outline, outlineAlone);
    for (const auto* strip : {&first, &second}) {
      vorn::Mesh mesh;
      mesh.SetVertices(strip->vertices);
      mesh.RecalculateBounds();
      EXPECT_EQ(strip->bounds, mesh.bounds());
    }
  }
}

// Along a long trace (several blocks of points, the last one partial) every pair of vertices
// straddles its point, `thickness` apart, square to the line from the point before to the one after.
TEST(PicoSignalRibbon, EveryPairOfALongTraceStraddlesItsPointAcrossTheLine) {
  const int capacity = 200;
  std::vector<float> values;
  for (int i = 0; i < 150; ++i) values.push_back(static_cast<float>((i * 37) % 23) + 0.5f * static_cast<float>(i % 3));
  std::vector<Vector3> vertices(2 * capacity);
  PicoSignalRibbon::Fill(values, capacity, 0.65f, 0.1f, 0.01f, vertices, false);
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const auto point = [&](int i) {
    return PicoSignalRibbon::Point(values, std::clamp(i, 0, 149), capacity, 0.65f, 0.1f, *low, *high - *low);
  };
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    const vorn::Vector2 a(vertices[2 * static_cast<std::size_t>(i)]), b(vertices[2 * static_cast<std::size_t>(i) + 1]);
    const vorn::Vector2 middle = (a + b) / 2.0f, chord = point(i + 1) - point(i - 1);
    EXPECT_NEAR(middle.x, point(i).x, 1e-6f);
    EXPECT_NEAR(middle.y, point(i).y, 1e-6f);
    EXPECT_NEAR(glm::length(a - b), 0.01f, 1e-6f);
    EXPECT_NEAR(glm::dot(a - b, chord), 0, 1e-6f);
  }
  for (std::size_t v = 300; v < vertices.size(); ++v) EXPECT_EQ(vertices[v], vorn::Vector3(point(149), 0));
}

TEST(PicoSignalRibbon, NoValuesLeaveTheVerticesAlone) {
  std::vector<Vector3> vertices(4, Vector3(1, 2, 3));
  PicoSignalRibbon::Fill({}, 2, 0.65f, 0, 0.007f, vertices, false);
  for (const Vector3& v : vertices) ExpectNear(v, {1, 2, 3});
}

TEST(PicoPanoramicTraining, ColumnFractionAndDialAngle) {
  EXPECT_FLOAT_EQ(PicoPanoramicTraining::ColumnFraction(97.25, 80, 100), 0.8625f);
  EXPECT_FLOAT_EQ(PicoPanoramicTraining::ColumnFraction(75, 80, 100), 0);
  EXPECT_FLOAT_EQ(PicoPanoramicTraining::ColumnFraction(30, 0, 20), 1);
  for (const auto& [value, angle] : std::vector<std::pair<float, float>>{{0, 225}, {10, 90}, {20, -45}, {25, -45}, {-3, 225}, {0.5f, 218.25f}})
    EXPECT_FLOAT_EQ(PicoPanoramicTraining::RatioDialAngle(value), angle) << value;
}

TEST(PicoPanoramicTraining, FreshMeansReceivedWithinTheWindowAndNotInTheFuture) {
  EXPECT_TRUE(PicoPanoramicTraining::Fresh(10'000, 5'001, 5000));
  EXPECT_FALSE(PicoPanoramicTraining::Fresh(10'000, 5'000, 5000));
  EXPECT_TRUE(PicoPanoramicTraining::Fresh(10'000, 10'000, 5000));
  EXPECT_FALSE(PicoPanoramicTraining::Fresh(10'000, 10'001, 5000));  // from the future
  EXPECT_FALSE(PicoPanoramicTraining::Fresh(10'000, 0, 5000));       // never
}

// --- The instruments in a running session with research graphs and a connected relay.

class InstrumentTest : public TrainingTest {
 protected:
  void SetUp() override {
    Build({.preferences = {{std::string(host::kPresentationPreferences), "graph_type", std::string("research")}}});
    Frames(3);
  }
  void Raw(int bvp, int bpheg) { Send(fmt::format(R"({{"values":[{{"bv":"{}","bpH":"{}"}}]}})", bvp, bpheg)); }
  void Bvp(int bvp) { Send(fmt::format(R"({{"values":[{{"bv":"{}"}}]}})", bvp)); }
  // A message with no signal in it, which keeps the relay live.
  void KeepAlive() { Send(R"({"values":[{"tmr":"1"}]})"); }
  // The clock moved on to the next whole second, so that stamps and ages are exact.
  double WholeSecond() {
    clock.Set(std::ceil(clock.Now()));
    return clock.Now();
  }
  // Frames with the relay kept live, the last one at exactly `at` (clock seconds).
  void LiveUntil(double at) {
    double keepAlive = clock.Now();
    while (clock.Now() + kFrame < at) {
      if (clock.Now() >= keepAlive) {
        KeepAlive();
        keepAlive += 0.5;
      }
      Frame();
    }
    clock.Set(at);
    KeepAlive();
    engine.Step();
  }
  const vorn::Mesh& Trace(std::string_view name) { return *Find(name)->GetComponent<vorn::MeshFilter>()->mesh(); }
  bool Drawn(std::string_view name) { return Find(name)->GetComponent<vorn::MeshRenderer>()->enabled(); }
  vorn::LineRenderer& Line(std::string_view name) { return *Find(name)->GetComponent<vorn::LineRenderer>(); }
  // The middle of sample i's pair of vertices.
  static Vector3 Sample(const vorn::Mesh& mesh, int i) {
    return (mesh.vertices()[static_cast<std::size_t>(2 * i)] + mesh.vertices()[static_cast<std::size_t>(2 * i + 1)]) / 2.0f;
  }
};

// Made once with their full size: 300 and 2400 samples, both faces of every segment.
TEST_F(InstrumentTest, TraceMeshesHaveTheirFullSizeFromTheStart) {
  struct Size {
    const char* name;
    int vertices, indices;
  };
  for (const Size& s : {Size{"BVPContinuousTrace", 600, 3588}, Size{"BVPTraceOutline", 600, 3588},
                        Size{"BPHEGContinuousTrace", 4800, 28788}, Size{"BPHEGTraceOutline", 4800, 28788}}) {
    EXPECT_EQ(Trace(s.name).vertexCount(), s.vertices) << s.name;
    EXPECT_EQ(Trace(s.name).triangles().size(), static_cast<std::size_t>(s.indices)) << s.name;
    EXPECT_FALSE(Drawn(s.name)) << s.name;
  }
  const auto triangles = Trace("BVPContinuousTrace").triangles();
  EXPECT_THAT(std::vector<int>(triangles.begin(), triangles.begin() + 12), ::testing::ElementsAre(0, 2, 1, 1, 2, 3, 1, 2, 0, 3, 2, 1));
  EXPECT_FLOAT_EQ(Find("BPHEGTraceOutline")->localPosition().z, 0.001f);  // 1 mm behind the trace
}

// One sample shows the label only; from two on the ribbon and its outline are drawn: the pulse
// rising, the focus (drawn upside down) falling, both across the trace's width.
TEST_F(InstrumentTest, TracesFollowTheSamples) {
  Raw(100, 50);
  Frame();
  EXPECT_EQ(TextOf("BVPLabel").text(), "Heart signal");
  EXPECT_EQ(TextOf("BPHEGLabel").text(), "Focus\n50");
  EXPECT_FALSE(Drawn("BVPContinuousTrace"));
  EXPECT_FALSE(Drawn("BPHEGContinuousTrace"));

  Raw(200, 80);
  Frame();
  EXPECT_EQ(TextOf("BPHEGLabel").text(), "Focus\n80");
  for (const char* name : {"BVPContinuousTrace", "BVPTraceOutline", "BPHEGContinuousTrace", "BPHEGTraceOutline"})
    EXPECT_TRUE(Drawn(name)) << name;
  const vorn::Mesh& pulse = Trace("BVPContinuousTrace");
  ExpectNear(Sample(pulse, 0), {-0.52f, 0.14f - 0.065f, 0});
  ExpectNear(Sample(pulse, 1), {0.65f / 299 - 0.52f, 0.14f + 0.065f, 0});
  ExpectNear(pulse.vertices().back(), Sample(pulse, 1));  // the rest collapses into the newest point
  const vorn::Mesh& focus = Trace("BPHEGContinuousTrace");
  EXPECT_NEAR(Sample(focus, 0).y, -0.06f + 0.065f, 1e-5f);
  EXPECT_NEAR(Sample(focus, 1).y, -0.06f - 0.065f, 1e-5f);
  // The outline is the wider ribbon behind the trace.
  EXPECT_NEAR(glm::length(pulse.vertices()[0] - pulse.vertices()[1]), 0.007f, 1e-5f);
  EXPECT_NEAR(glm::length(Trace("BVPTraceOutline").vertices()[0] - Trace("BVPTraceOutline").vertices()[1]), 0.012f, 1e-5f);
  EXPECT_GT(pulse.bounds().size().y, 0.1f);
}

// A full trace moves on: the oldest samples leave (here a thousand high ones over several
// frames, so what stays spans 0..299 and starts at the bottom of the band), and the newest is
// at the right end.
TEST_F(InstrumentTest, AFullTraceDropsItsOldestSamples) {
  for (int frame = 0; frame < 4; ++frame) {
    for (int i = 0; i < 250; ++i) Bvp(1000);
    Frame();
  }
  for (int i = 0; i < 300; ++i) Bvp(i);
  Frame();
  const vorn::Mesh& pulse = Trace("BVPContinuousTrace");
  ExpectNear(Sample(pulse, 0), {-0.52f, 0.14f - 0.065f, 0});
  ExpectNear(Sample(pulse, 299), {0.13f, 0.14f + 0.065f, 0});
}

// Samples come in only while they are fresh, and so do the values shown.
TEST_F(InstrumentTest, SamplesFromTheFutureAreStale) {
  relayClockAheadMs = 1;
  Raw(100, 50);
  Raw(200, 60);
  Send(R"({"values":[{"hr":"72"}]})");
  Frame();
  EXPECT_FALSE(Drawn("BVPContinuousTrace"));
  EXPECT_EQ(TextOf("BVPLabel").text(), "Heart signal");
  EXPECT_EQ(TextOf("BPHEGLabel").text(), "Focus: --");
  EXPECT_EQ(TextOf("HR").text(), "Heart rate: --");
}

struct WindowCase {
  const char* name;
  std::string message;  // sent at the start
  double age;           // seconds later
  const char* heartRate;
  const char* dial;
  friend void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }
};

class FreshnessTest : public InstrumentTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(FreshnessTest, ShowsAValueOnlyWithinItsWindow) {
  const double sent = WholeSecond();
  Send(GetParam().message);
  LiveUntil(sent + GetParam().age);
  EXPECT_EQ(TextOf("HR").text(), GetParam().heartRate);
  EXPECT_EQ(TextOf("LfHfDialValue").text(), GetParam().dial);
  EXPECT_EQ(Line("LfHfDialNeedle").enabled(), std::string(GetParam().dial) != "--");
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FreshnessTest,
    ::testing::Values(
        WindowCase{"HeartRateAt4_9", R"({"values":[{"hr":"72"}]})", 4.9, "Heart rate: 72", "--"},
        WindowCase{"HeartRateAt5", R"({"values":[{"hr":"72"}]})", 5.0, "Heart rate: --", "--"},
        WindowCase{"NoHeartRateBelowOne", R"({"values":[{"hr":"0"}]})", 0.1, "Heart rate: --", "--"},
        WindowCase{"TotalRatioAt29_9", R"({"values":[{"l_d_hf_p_t":"2.5","l_d_hf_p_e":"1.5"}]})", 29.9, "Heart rate: --", "2.50"},
        WindowCase{"TotalRatioAt30FallsBackToNothing", R"({"values":[{"l_d_hf_p_t":"2.5","l_d_hf_p_e":"1.5"}]})", 30.0,
                   "Heart rate: --", "--"},
        WindowCase{"ZeroTotalUsesTheEpochRatio", R"({"values":[{"l_d_hf_p_t":"0","l_d_hf_p_e":"1.5"}]})", 1, "Heart rate: --",
                   "1.50"}),
    [](const auto& info) { return std::string(info.param.name); });

// An epoch ratio newer than the total one carries the dial once the total has aged out.
TEST_F(InstrumentTest, TheDialFallsBackToTheEpochRatio) {
  const double sent = WholeSecond();
  Send(R"({"values":[{"l_d_hf_p_t":"2.5"}]})");
  LiveUntil(sent + 10);
  Send(R"({"values":[{"l_d_hf_p_e":"1.25"}]})");
  LiveUntil(sent + 29.9);
  EXPECT_EQ(TextOf("LfHfDialValue").text(), "2.50");
  LiveUntil(sent + 30);
  EXPECT_EQ(TextOf("LfHfDialValue").text(), "1.25");
}

struct DialCase {
  const char* ratio;
  const char* shown;
  float angle;  // of the needle, degrees
  friend void PrintTo(const DialCase& c, std::ostream* os) { *os << c.ratio; }
};

class DialTest : public InstrumentTest, public ::testing::WithParamInterface<DialCase> {};

TEST_P(DialTest, ShowsTheRatioAndPointsTheNeedle) {
  Send(fmt::format(R"({{"values":[{{"l_d_hf_p_t":"{}"}}]}})", GetParam().ratio));
  Frame();
  EXPECT_EQ(TextOf("LfHfDialValue").text(), GetParam().shown);
  vorn::LineRenderer& needle = Line("LfHfDialNeedle");
  ASSERT_TRUE(needle.enabled());
  const float radians = GetParam().angle * vorn::math::kDeg2Rad;
  ExpectNear(needle.GetPosition(0), {0.47f, -0.36f, -0.003f});
  ExpectNear(needle.GetPosition(1), {0.47f + std::cos(radians) * 0.17f, -0.36f + std::sin(radians) * 0.17f, -0.002f});
  EXPECT_EQ(TextOf("MovieStatus").text(), "");
}

INSTANTIATE_TEST_SUITE_P(Ratios, DialTest,
                         ::testing::Values(DialCase{"25", "25.00", -45}, DialCase{"0.5", "0.50", 218.25f},
                                           DialCase{"10", "10.00", 90}, DialCase{"3.14159", "3.14", 225 - 270 * 3.14159f / 20}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The dial's face: a 270 degree rim, ticks for 0 to 20, numbers on the even ones.
TEST_F(InstrumentTest, TheDialFaceIsDrawnOnce) {
  EXPECT_EQ(Line("LfHfDialRim").positionCount(), 81);
  ExpectNear(Line("LfHfDialRim").GetPosition(0),
             {0.47f + std::cos(225 * vorn::math::kDeg2Rad) * 0.205f, -0.36f + std::sin(225 * vorn::math::kDeg2Rad) * 0.205f, -0.002f});
  for (int v = 0; v <= 20; ++v) {
    EXPECT_NE(Find("DialTick" + std::to_string(v)), nullptr) << v;
    EXPECT_EQ(Find("DialScale" + std::to_string(v)) != nullptr, v % 2 == 0) << v;
  }
  EXPECT_EQ(TextOf("DialScale10").text(), "10");
  EXPECT_EQ(TextOf("LfHfDialTitle").text(), "Relaxation");
  EXPECT_FALSE(Line("LfHfDialNeedle").enabled());
}

struct ColumnCase {
  const char* name;
  std::string message;
  const char* column;  // its node prefix
  const char* shown;
  float top;  // where the fill ends
  friend void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }
};

class ColumnTest : public InstrumentTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ColumnTest, ShowsTheValueAndFillsTheFrame) {
  const ColumnCase& c = GetParam();
  Send(c.message);
  Frame();
  const std::string column = c.column;
  EXPECT_EQ(TextOf(column + "Value").text(), c.shown);
  vorn::LineRenderer& fill = Line(column + "Fill");
  EXPECT_TRUE(fill.enabled());
  EXPECT_NEAR(fill.GetPosition(0).y, 0.08f, 1e-6f);
  EXPECT_NEAR(fill.GetPosition(1).y, c.top, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ColumnTest,
    ::testing::Values(ColumnCase{"Oxygen", R"({"values":[{"re":"97.25"}]})", "Oxygen", "97.25%", 0.08f + 0.27f * 0.8625f},
                      ColumnCase{"OxygenBelowTheScale", R"({"values":[{"re":"75"}]})", "Oxygen", "75%", 0.08f},
                      ColumnCase{"OxygenThreeDecimals", R"({"values":[{"re":"96.12349"}]})", "Oxygen", "96.123%",
                                 0.08f + 0.27f * 0.8061745f},
                      ColumnCase{"PerfusionAboveTheScale", R"({"values":[{"pr":"30000"}]})", "Perfusion", "30%", 0.35f},
                      ColumnCase{"Perfusion", R"({"values":[{"pr2":"2500"}]})", "Perfusion", "2.5%", 0.08f + 0.27f * 0.125f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstrumentTest, ColumnFramesAndScales) {
  EXPECT_EQ(TextOf("OxygenTitle").text(), "Blood oxygen");
  EXPECT_EQ(TextOf("PerfusionTitle").text(), "PI%");
  EXPECT_EQ(TextOf("OxygenScale").text(), "80–100%");
  EXPECT_EQ(TextOf("PerfusionScale").text(), "0–20%");
  vorn::LineRenderer& frame = Line("OxygenOutline");
  ASSERT_EQ(frame.positionCount(), 5);
  ExpectNear(frame.GetPosition(0), {0.295f, 0.08f, 0});
  ExpectNear(frame.GetPosition(2), {0.385f, 0.35f, 0});
  ExpectNear(frame.GetPosition(4), {0.295f, 0.08f, 0});
  EXPECT_EQ(TextOf("OxygenValue").text(), "--");
  EXPECT_FALSE(Line("OxygenFill").enabled());
}

// When the relay goes quiet for 2 s every instrument falls back to its placeholder, and a
// trace starts again from empty.
TEST_F(InstrumentTest, LosingTheSignalResetsEveryInstrument) {
  Raw(100, 50);
  Raw(200, 60);
  Send(R"({"values":[{"hr":"64","l_d_hf_p_t":"3.5","re":"98","pr":"4000"}]})");
  Frame();
  EXPECT_EQ(TextOf("HR").text(), "Heart rate: 64");
  EXPECT_EQ(TextOf("MovieStatus").text(), "");
  EXPECT_TRUE(Drawn("BVPContinuousTrace"));

  RunFor(2.1);
  EXPECT_EQ(TextOf("BVPLabel").text(), "Heart signal");
  EXPECT_EQ(TextOf("BPHEGLabel").text(), "Focus: --");
  EXPECT_FALSE(Drawn("BVPContinuousTrace"));
  EXPECT_FALSE(Drawn("BPHEGTraceOutline"));
  EXPECT_EQ(TextOf("OxygenValue").text(), "--");
  EXPECT_EQ(TextOf("PerfusionValue").text(), "--");
  EXPECT_FALSE(Line("OxygenFill").enabled());
  EXPECT_EQ(TextOf("LfHfDialValue").text(), "--");
  EXPECT_FALSE(Line("LfHfDialNeedle").enabled());
  EXPECT_EQ(TextOf("HR").text(), "Heart rate: --");
  EXPECT_EQ(TextOf("MovieStatus").text(), "NO LIVE SIGNAL");

  // Back: one new sample is a trace of one, so no ribbon yet; the slower values are still
  // within their windows.
  Raw(300, 70);
  Frame();
  EXPECT_FALSE(Drawn("BVPContinuousTrace"));
  EXPECT_EQ(TextOf("HR").text(), "Heart rate: 64");
  EXPECT_EQ(TextOf("MovieStatus").text(), "");
  EXPECT_EQ(CountLogged("[PicoMovie] Live sensor frames received for head-locked charts"), 1u);
}

}  // namespace
}  // namespace vantrel::pico::testing
