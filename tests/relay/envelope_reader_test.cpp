// Reading relay messages into envelope records.
#include <random>
#include <string>

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "relay/envelope_reader.hpp"
#include "relay/described_record.hpp"
#include "relay/web_socket_client.hpp"

namespace vantrel {
namespace {

using Client = VantrelVornWebSocketClient;

const VantrelVornWebSocketValue& OnlyValue(const std::optional<VantrelVornWebSocketEnvelope>& envelope) {
  static const VantrelVornWebSocketValue kNone;
  if (!envelope || !envelope->values || envelope->values->size() != 1 || !envelope->values->front()) {
    ADD_FAILURE() << "expected exactly one value record";
    return kNone;
  }
  return *envelope->values->front();
}

TEST(ParseEnvelopeTest, ReadsEveryDeclaredMemberByName) {
  std::string json = R"({"err":"0","err_msg":"fine","srl":"SN-1","extra":{"deep":[1,{"x":null}]},"values":[{)";
  bool first = true;
  relay::ForEachField<VantrelVornWebSocketValue>([&](std::string_view name, auto) {
    json += (first ? "\"" : ",\"") + std::string(name) + "\":\"" + std::string(name) + "!\"";
    first = false;
  });
  json += "}]}";
  const auto envelope = Client::ParseEnvelope(json);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->err, "0");
  EXPECT_EQ(envelope->err_msg, "fine");
  EXPECT_EQ(envelope->srl, "SN-1");
  const VantrelVornWebSocketValue& value = OnlyValue(envelope);
  relay::ForEachField<VantrelVornWebSocketValue>([&](std::string_view name, auto member) {
    EXPECT_EQ(value.*member, std::string(name) + "!") << name;
  });
}

struct MemberCase {
  const char* json;  // the value of member "bv"
  const char* text;  // what the member reads as
};

class MemberTextTest : public ::testing::TestWithParam<MemberCase> {};

TEST_P(MemberTextTest, ScalarsKeepTheirLiteralTextAndCompositesReadAsAbsent) {
  const auto envelope = Client::ParseEnvelope(std::string(R"({"values":[{"gs":"1","bv":)") + GetParam().json + "}]}");
  const VantrelVornWebSocketValue& value = OnlyValue(envelope);
  EXPECT_EQ(value.bv, GetParam().text) << GetParam().json;
  EXPECT_EQ(value.gs, "1");
}

INSTANTIATE_TEST_SUITE_P(Cases, MemberTextTest,
                         ::testing::Values(MemberCase{R"("2311")", "2311"}, MemberCase{"97.50", "97.50"},
                                           MemberCase{"-0", "-0"}, MemberCase{"1E+3", "1E+3"},
                                           MemberCase{"123456789012345678901234567890", "123456789012345678901234567890"},
                                           MemberCase{"true", "true"}, MemberCase{"false", "false"},
                                           MemberCase{"null", ""}, MemberCase{"[1,2]", ""},
                                           MemberCase{R"({"a":"b"})", ""}, MemberCase{R"("a\"b\u00e9")", "a\"b\xC3\xA9"},
                                           MemberCase{R"("")", ""}));

TEST(ParseEnvelopeTest, KeysAreExactAndTheLastRepeatWins) {
  const auto envelope =
      Client::ParseEnvelope(R"({"values":[{"BV":"1","bv ":"2","b\u0076":"3","hr":"60","hr":"61","tmr":"5","tmr":null}]})");
  const VantrelVornWebSocketValue& value = OnlyValue(envelope);
  EXPECT_EQ(value.bv, "3");
  EXPECT_EQ(value.hr, "61");
  EXPECT_EQ(value.tmr, "");
}

// Texts without escapes are read where they lie in the message, eight bytes at a time; those
// with escapes are unescaped. Every length around those steps, with an escape at each place,
// in a key, a record's member and the envelope's last member, reads as Boost.JSON reads it.
TEST(ParseEnvelopeTest, TextsReadAsBoostJsonReadsThemAtEveryLengthAndEscapePlace) {
  for (std::size_t length = 0; length <= 20; ++length) {
    for (std::size_t escapeAt = 0; escapeAt <= length; ++escapeAt) {  // at `length`: no escape
      std::string text;
      for (std::size_t i = 0; i < length; ++i) text += i == escapeAt ? std::string(R"(\")") : std::string(1, 'a' + i % 26);
      const std::string json =
          R"({"values":[{")" + text + R"(":"k","bv":")" + text + R"(","gs":"1"}],"srl":")" + text + R"("})";
      const auto envelope = Client::ParseEnvelope(json);
      const boost::json::value expected = boost::json::parse(json);
      const std::string bv(expected.at("values").at(0).at("bv").as_string());
      ASSERT_TRUE(envelope) << json;
      EXPECT_EQ(envelope->srl, bv) << json;
      const VantrelVornWebSocketValue& value = OnlyValue(envelope);
      EXPECT_EQ(value.bv, bv) << json;
      EXPECT_EQ(value.gs, "1") << json;
    }
  }
}

TEST(ParseEnvelopeTest, BlankNullAndMissingValuesAreTold) {
  EXPECT_FALSE(Client::ParseEnvelope(""));
  EXPECT_FALSE(Client::ParseEnvelope(" \r\n\t"));
  EXPECT_FALSE(Client::ParseEnvelope("null"));
  const auto noValues = Client::ParseEnvelope(R"({"err":"0"})");
  ASSERT_TRUE(noValues);
  EXPECT_FALSE(noValues->values);
  const auto nullValues = Client::ParseEnvelope(R"({"values":null})");
  ASSERT_TRUE(nullValues);
  EXPECT_FALSE(nullValues->values);
  const auto empty = Client::ParseEnvelope(R"({"values":[]})");
  ASSERT_TRUE(empty && empty->values);
  EXPECT_TRUE(empty->values->empty());
  const auto withNull = Client::ParseEnvelope(R"({"values":[null,{"bv":"1"},null]})");
  ASSERT_TRUE(withNull && withNull->values);
  ASSERT_EQ(withNull->values->size(), 3u);
  EXPECT_FALSE((*withNull->values)[0]);
  EXPECT_EQ((*withNull->values)[1]->bv, "1");
  EXPECT_FALSE((*withNull->values)[2]);
}

TEST(ParseEnvelopeTest, TextBeforeTheFirstBraceIsDropped) {
  EXPECT_EQ(OnlyValue(Client::ParseEnvelope("  0042{\"values\":[{\"bv\":\"9\"}]}\n")).bv, "9");
  EXPECT_EQ(OnlyValue(Client::ParseEnvelope("data: [ {\"values\":[{\"bv\":\"8\"}]}")).bv, "8");
  // Without a brace the text goes to the JSON reader as it is.
  EXPECT_FALSE(Client::ParseEnvelope(" null "));
  EXPECT_THROW(Client::ParseEnvelope("\"values\""), relay::JsonFormatError);
}

class MalformedTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedTest, RaisesWithTheByteItFailedAt) {
  try {
    Client::ParseEnvelope(GetParam());
    ADD_FAILURE() << "accepted: " << GetParam();
  } catch (const relay::JsonFormatError& e) {
    EXPECT_NE(std::string(e.what()).find("at byte"), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedTest,
                         ::testing::Values(R"({"values":[{"bv":"1"}])", R"({"values":[{"bv":"1",}]})",
                                           R"({"values":[{"bv":tru}]})", R"({"values":[{"bv":01}]})",
                                           R"({"values":[{"bv":"1"}]} {"values":[]})", R"({"values":[]}x)",
                                           R"({values:[]})", R"({"values":[],"x":nul})", R"({"values":[],"x":[1,]})",
                                           "{\"values\":[{\"bv\":\"a\x01\"}]}", "{\"values\":[],\"x\":\"\xFF\"}",
                                           R"({"values":5})", R"({"values":{"bv":"1"}})", R"({"values":"x"})",
                                           R"({"values":[1]})", R"({"values":["bv"]})", R"({"values":[[]]})",
                                           R"([{"values":[]}])", "\"values\"", "5"));

// `prefix` followed by `levels` nested arrays, closed again.
std::string Nested(std::string_view prefix, int levels) {
  std::string text(prefix);
  text += std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
  for (auto c = prefix.rbegin(); c != prefix.rend(); ++c)
    if (*c == '{' || *c == '[') text += *c == '{' ? '}' : ']';
  return text;
}

// Whatever Boost.JSON rejects as JSON, the envelope reader rejects too.
TEST(ParseEnvelopeTest, AgreesWithBoostJsonOnWhatIsJson) {
  const std::string texts[] = {R"({"values":[],"a":1.})", R"({"values":[],"a":.5})", R"({"values":[],"a":-})",
                         R"({"values":[],"a":1e})", R"({"values":[],"a":"\x"})", R"({"values":[],"a":"\ud800"})",
                         R"({"values":[],"a":[[[[[]]]]]})", R"({"values":[],"a":{"b":{"c":true}}})",
                         R"({"values":[] /* c */})", R"({"values":[],"a":"\u00e9\n"})", R"({"values":[],})",
                         // Nesting: 32 levels are read, 33 are not, in ignored members as in records.
                         Nested(R"({"values":[],"a":)", 31), Nested(R"({"values":[],"a":)", 32),
                         Nested(R"({"values":[{"bv":)", 29), Nested(R"({"values":[{"bv":)", 30),
                         Nested(R"({"values":[{"x":)", 5000)};
  for (const std::string& text : texts) {
    boost::json::error_code ec;
    boost::json::parse(text, ec);
    bool threw = false;
    try {
      Client::ParseEnvelope(text);
    } catch (const relay::JsonFormatError&) {
      threw = true;
    }
    EXPECT_EQ(threw, static_cast<bool>(ec)) << text.substr(0, 80);
  }
}

// The client reads every message into one reused view: what a message leaves behind must
// never show through in the next one.
TEST(EnvelopeReaderTest, AReusedViewReadsLikeAFreshEnvelope) {
  const char* messages[] = {
      R"({"srl":"A","err":"1","err_msg":"m","values":[{"bv":"1","hr":"2"},{"gs":"3"},null]})",
      R"({"values":[{"tmr":"9"}]})",
      R"({"srl":"B","values":[null,{"bv":"4"}]})",
      R"({"err":"0"})",
      R"({"values":[{"re":"97.5"},{"re":98},{"re":"99"}]})",
      R"({"values":[]})",
  };
  relay::EnvelopeReader reader;
  relay::EnvelopeView view;
  for (const char* message : messages) {
    ASSERT_TRUE(reader.Read(message, view));
    const auto fresh = Client::ParseEnvelope(message);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(view.err, fresh->err) << message;
    EXPECT_EQ(view.err_msg, fresh->err_msg) << message;
    EXPECT_EQ(view.srl, fresh->srl) << message;
    ASSERT_EQ(view.hasValues, fresh->values.has_value()) << message;
    if (!fresh->values) continue;
    ASSERT_EQ(view.values.size(), fresh->values->size()) << message;
    for (std::size_t i = 0; i < view.values.size(); ++i) {
      const auto& a = view.values[i];
      const auto& b = (*fresh->values)[i];
      ASSERT_EQ(a.has_value(), b.has_value()) << message << " [" << i << "]";
      if (!b) continue;
      std::vector<std::string_view> texts;
      relay::ForEachField<relay::ValueView>([&](std::string_view, auto member) { texts.push_back((*a).*member); });
      std::size_t k = 0;
      relay::ForEachField<VantrelVornWebSocketValue>([&](std::string_view name, auto member) {
        EXPECT_EQ(texts[k++], (*b).*member) << message << " [" << i << "]." << name;
      });
    }
  }
}

// Boost.JSON's verdict on whether `text` must read as an envelope: valid JSON whose top level
// is an object with "values" absent, null, or an array of objects and nulls (or JSON null).
// Boost.JSON refuses exponents it cannot hold, which JSON allows: no verdict then.
enum class Verdict { NotJson, WrongShape, Envelope, Unknown };
Verdict BoostVerdict(std::string_view text) {
  boost::json::error_code ec;
  const boost::json::value doc = boost::json::parse(text, ec);
  if (ec == boost::json::error::exponent_overflow) return Verdict::Unknown;
  if (ec) return Verdict::NotJson;
  if (doc.is_null()) return Verdict::Envelope;
  if (!doc.is_object()) return Verdict::WrongShape;
  const boost::json::value* values = doc.as_object().if_contains("values");
  if (!values || values->is_null()) return Verdict::Envelope;
  if (!values->is_array()) return Verdict::WrongShape;
  for (const auto& element : values->as_array())
    if (!element.is_object() && !element.is_null()) return Verdict::WrongShape;
  return Verdict::Envelope;
}

// Mutated relay messages (bytes flipped, dropped, doubled, swapped for JSON's own characters):
// the reader accepts exactly what Boost.JSON reads as an envelope.
TEST(ParseEnvelopeTest, AgreesWithBoostJsonOnMutatedMessages) {
  const std::string seeds[] = {
      R"({"srl":"SN-1","err":"0","values":[{"tmr":"1234","bv":"2311","gs":"412","bpH":"57"},null]})",
      R"({"values":[{"hr":72,"l_d_hf_p_e":"2.41","x":[true,false,null,{"y":-1.5e3}]}],"meta":{"a":"\u00e9\n"}})",
  };
  const std::string alphabet = "{}[]:,\"\\ 0-1.eE+tfnul\x01\xC3\xA9";
  std::mt19937 random(12345);
  int mismatches = 0;
  for (int round = 0; round < 20000 && mismatches < 5; ++round) {
    std::string text = seeds[round % 2];
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = alphabet[random() % alphabet.size()]; break;
        case 1: text.erase(at, 1); break;
        default: text.insert(at, 1, text[random() % text.size()]); break;
      }
    }
    const std::size_t brace = text.find('{');
    const std::string_view json = brace == std::string::npos ? std::string_view(text) : std::string_view(text).substr(brace);
    if (VantrelVornWebSocketClient::BuildPayloadPreview(json).empty()) continue;  // blank: no envelope either way
    // Boost.JSON keeps only the last of repeated members; the reader rejects at a bad first one.
    if (const auto first = json.find("\"values\""); first != std::string_view::npos && json.find("\"values\"", first + 1) != std::string_view::npos)
      continue;
    bool accepted = true;
    try {
      Client::ParseEnvelope(text);
    } catch (const relay::JsonFormatError&) {
      accepted = false;
    }
    const Verdict verdict = BoostVerdict(json);
    if (verdict == Verdict::Unknown) continue;
    const bool expected = verdict == Verdict::Envelope;
    if (accepted != expected) {
      ++mismatches;
      ADD_FAILURE() << (accepted ? "accepted" : "rejected") << ": " << text;
    }
  }
}

}  // namespace
}  // namespace vantrel
