#include "vorn/core/json_writer.hpp"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace vorn {
namespace {

// What two independent readers, Boost.JSON and simdjson, make of a number's text.
double BoostReads(const std::string& text) { return boost::json::parse(text).to_number<double>(); }
double SimdjsonReads(const std::string& text) {
  simdjson::dom::parser parser;
  double number = 0;
  EXPECT_EQ(parser.parse(simdjson::padded_string(text)).get_double().get(number), simdjson::SUCCESS) << text;
  return number;
}

struct NumberCase {
  double number;
  const char* text;
};

// Ordinary magnitudes print plain, integral values without a fraction, the extremes with an
// exponent; both readers get the very same double back.
TEST(JsonWriterTest, NumbersPrintAsPeopleWriteThemAndReadBackExactly) {
  for (const NumberCase& c : {
           NumberCase{0.0, "0"},
           NumberCase{-0.0, "-0.0"},
           NumberCase{72.0, "72"},
           NumberCase{-2.5, "-2.5"},
           NumberCase{0.1, "0.1"},
           NumberCase{58.78878095190113, "58.78878095190113"},
           NumberCase{123456.789, "123456.789"},
           NumberCase{1e-6, "0.000001"},
           NumberCase{0.000123, "0.000123"},
           NumberCase{1e-7, "1e-7"},
           NumberCase{-1.5e-7, "-1.5e-7"},
           NumberCase{9007199254740993.0, "9007199254740992"},  // 2^53 + 1 is not a double
           NumberCase{1e15, "1000000000000000"},
           NumberCase{9999999999999998.0, "9999999999999998"},
           NumberCase{1e16, "1e+16"},
           NumberCase{1.2345678901234568e20, "1.2345678901234568e+20"},
           NumberCase{1e21, "1e+21"},
           NumberCase{std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
           NumberCase{std::numeric_limits<double>::denorm_min(), "5e-324"},
       }) {
    std::string text;
    AppendJsonNumber(text, c.number);
    EXPECT_EQ(text, c.text);
    for (const double read : {BoostReads(text), SimdjsonReads(text)}) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(c.number)) << text << " read as " << read;
    }
  }
}

// Over doubles of every magnitude the text reads back to the same double in exact readers
// (the standard library, simdjson). Boost.JSON 1.81 reads some long numbers a unit off in the
// last place; it makes of this text what it makes of its own.
TEST(JsonWriterTest, AnyFiniteDoubleReadsBackToItself) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 20000; ++i) {
    const double number = std::bit_cast<double>(random());
    if (!std::isfinite(number)) continue;
    std::string text;
    AppendJsonNumber(text, number);
    double read = 0;
    ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), read).ec, std::errc()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(number)) << text;
    ASSERT_EQ(SimdjsonReads(text), number) << text;
    ASSERT_EQ(BoostReads(text), BoostReads(boost::json::serialize(boost::json::value(number)))) << text;
  }
}

// A float kept in a JSON value is written with its own digits and reads back to the same float.
TEST(JsonWriterTest, FloatsKeepTheirOwnDigits) {
  struct FloatCase {
    float number;
    const char* text;
  };
  for (const FloatCase& c : {FloatCase{0.18f, "0.18"}, FloatCase{-0.02f, "-0.02"}, FloatCase{0.415f, "0.415"},
                             FloatCase{1e-8f, "1e-8"}, FloatCase{16777216.0f, "16777216"},
                             FloatCase{3.4028235e38f, "3.4028235e+38"}}) {
    const std::string text = JsonText(boost::json::value(ShortestDouble(c.number)));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(static_cast<float>(BoostReads(text)), c.number) << text;
  }
  EXPECT_TRUE(std::isnan(ShortestDouble(std::numeric_limits<float>::quiet_NaN())));
}

// A number JSON cannot hold becomes null, so the document around it stays readable.
TEST(JsonWriterTest, NotFiniteNumbersAreNull) {
  const boost::json::array numbers{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(), 1.5};
  const std::string text = JsonText(numbers);
  EXPECT_EQ(text, "[null,null,null,1.5]");
  EXPECT_EQ(boost::json::parse(text), boost::json::parse("[null,null,null,1.5]"));
}

// Integers, strings, nesting and member order are written as Boost.JSON writes them.
TEST(JsonWriterTest, EverythingButDoublesIsWrittenAsBoostJsonWritesIt) {
  const boost::json::value document = boost::json::object{
      {"int64", boost::json::array{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                                   0, -1}},
      {"uint64", std::numeric_limits<std::uint64_t>::max()},
      {"flags", boost::json::array{true, false, nullptr}},
      {"texts", boost::json::array{"", "plain", "quote \" backslash \\ slash /", "tab\tline\ncr\rbs\bff\f",
                                   "\x01\x1f\x7f", "ünïcode עברית عربي 😀"}},
      {"nested", boost::json::object{{"z", boost::json::object{}}, {"a", boost::json::array{}}}},
  };
  const std::string text = JsonText(document);
  EXPECT_EQ(text, boost::json::serialize(document));
  EXPECT_EQ(boost::json::parse(text), document);
  std::string appended = "prefix ";
  AppendJson(appended, document.get_object());
  EXPECT_EQ(appended, "prefix " + text);
}

TEST(JsonWriterTest, DoublesInsideADocumentKeepTheirPlaceAndValue) {
  const boost::json::object document{{"hr", 72.0}, {"rmssd", 58.78878095190113}, {"values", {0.5, -0.0, 1e-7}},
                                     {"count", 3}};
  const std::string text = JsonText(document);
  EXPECT_EQ(text, R"({"hr":72,"rmssd":58.78878095190113,"values":[0.5,-0.0,1e-7],"count":3})");
  const boost::json::object read = boost::json::parse(text).as_object();
  EXPECT_EQ(read.at("hr").to_number<double>(), 72.0);
  EXPECT_EQ(read.at("rmssd").to_number<double>(), 58.78878095190113);
  EXPECT_TRUE(std::signbit(read.at("values").as_array()[1].as_double()));
}

}  // namespace
}  // namespace vorn
