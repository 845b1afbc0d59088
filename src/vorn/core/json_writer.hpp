#pragma once
// The one way the program writes JSON: compact, members in their order, strings escaped as
// Boost.JSON escapes them, and numbers as people write them: 72, 0, 58.78878095190113, 0.000001,
// 1e-7, 1e+16 (Boost.JSON writes 7.2E1, 0E0, 5.878878095190113E1). Every double reads back to
// the same double: the shortest digits that do, laid out fixed from 1e-6 up to 1e16 and with an
// exponent beyond. A double with an integral value is written without a fraction, so a reader
// takes it as an integer of the same value (below 1e16 every reader holds it exactly); -0 is
// written "-0.0" to keep its sign. A number JSON cannot hold (NaN, an infinity) is written as null,
// where Boost.JSON would write a bare NaN or Infinity that no JSON reader takes.
#include <string>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string_view.hpp>
#include <boost/json/value.hpp>

namespace vorn {

// Appending allocates nothing once `out` has the room.
void AppendJson(std::string& out, const boost::json::value& value);
void AppendJson(std::string& out, const boost::json::object& object);
void AppendJson(std::string& out, const boost::json::array& array);
void AppendJsonString(std::string& out, boost::json::string_view text);
void AppendJsonNumber(std::string& out, double number);

// The double that a float's own shortest digits stand for (0.18f gives 0.18, where the plain
// conversion gives 0.18000000715255737), for a float kept in a JSON value: it is written as
// those digits and reads back, as a float, to the same float.
double ShortestDouble(float number);

std::string JsonText(const boost::json::value& value);
std::string JsonText(const boost::json::object& object);
std::string JsonText(const boost::json::array& array);

}  // namespace vorn
