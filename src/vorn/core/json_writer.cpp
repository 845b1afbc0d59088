#include "vorn/core/json_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace vorn {
namespace {

template <class Integer>
void AppendInteger(std::string& out, Integer number) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
  out.append(buffer, end);
}

}  // namespace

void AppendJsonNumber(std::string& out, double number) {
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  if (number == 0) {
    out += std::signbit(number) ? "-0.0" : "0";
    return;
  }
  // The shortest digits that read back to `number`, as d.ddde±x.
  char scientific[32];
  const char* end = std::to_chars(scientific, scientific + sizeof scientific, number, std::chars_format::scientific).ptr;
  const std::string_view text(scientific, static_cast<std::size_t>(end - scientific));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);

  char buffer[48];
  char* at = buffer;
  if (mantissa.front() == '-') {
    *at++ = '-';
    mantissa.remove_prefix(1);
  }
  char digits[20] = {};
  int count = 0;
  for (char c : mantissa)
    if (c != '.') digits[count++] = c;
  const int point = exponent + 1;  // digits before the decimal point
  const auto put = [&](char c, int times) {
    for (int i = 0; i < times; ++i) *at++ = c;
  };
  // Up to 1e16 an integral value is an integer that every reader holds exactly; past it a
  // reader may take a long run of digits for an integer too large for it.
  if (point >= count && point <= 16) {
    at = std::copy(digits, digits + count, at);
    put('0', point - count);
  } else if (point > 0 && point <= 16) {
    at = std::copy(digits, digits + point, at);
    *at++ = '.';
    at = std::copy(digits + point, digits + count, at);
  } else if (point > -6 && point <= 0) {
    *at++ = '0';
    *at++ = '.';
    put('0', -point);
    at = std::copy(digits, digits + count, at);
  } else {
    *at++ = digits[0];
    if (count > 1) {
      *at++ = '.';
      at = std::copy(digits + 1, digits + count, at);
    }
    *at++ = 'e';
    *at++ = exponent < 0 ? '-' : '+';
    at = std::to_chars(at, buffer + sizeof buffer, std::abs(exponent)).ptr;
  }
  out.append(buffer, at);
}

double ShortestDouble(float number) {
  if (!std::isfinite(number)) return number;
  char buffer[32];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
  double shortest = 0;
  std::from_chars(buffer, end, shortest);
  return shortest;
}

void AppendJsonString(std::string& out, boost::json::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // the start of the run not yet appended
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    out += '\\';
    switch (c) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '\b': out += 'b'; break;
      case '\f': out += 'f'; break;
      case '\n': out += 'n'; break;
      case '\r': out += 'r'; break;
      case '\t': out += 't'; break;
      default:
        out += "u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

void AppendJson(std::string& out, const boost::json::object& object) {
  out += '{';
  bool first = true;
  for (const auto& member : object) {
    if (!first) out += ',';
    first = false;
    AppendJsonString(out, member.key());
    out += ':';
    AppendJson(out, member.value());
  }
  out += '}';
}

void AppendJson(std::string& out, const boost::json::array& array) {
  out += '[';
  bool first = true;
  for (const auto& element : array) {
    if (!first) out += ',';
    first = false;
    AppendJson(out, element);
  }
  out += ']';
}

void AppendJson(std::string& out, const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null: out += "null"; break;
    case boost::json::kind::bool_: out += value.get_bool() ? "true" : "false"; break;
    case boost::json::kind::int64: AppendInteger(out, value.get_int64()); break;
    case boost::json::kind::uint64: AppendInteger(out, value.get_uint64()); break;
    case boost::json::kind::double_: AppendJsonNumber(out, value.get_double()); break;
    case boost::json::kind::string: AppendJsonString(out, value.get_string()); break;
    case boost::json::kind::array: AppendJson(out, value.get_array()); break;
    case boost::json::kind::object: AppendJson(out, value.get_object()); break;
  }
}

std::string JsonText(const boost::json::value& value) {
  std::string out;
  AppendJson(out, value);
  return out;
}

std::string JsonText(const boost::json::object& object) {
  std::string out;
  AppendJson(out, object);
  return out;
}

std::string JsonText(const boost::json::array& array) {
  std::string out;
  AppendJson(out, array);
  return out;
}

}  // namespace vorn
