#include "text/catalog.hpp"

#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <boost/mp11/algorithm.hpp>
#include <fmt/format.h>

namespace vantrel::pico {
namespace {

namespace json = boost::json;

// Editors on some systems start a UTF-8 file with a byte-order mark; JSON itself does not allow one.
std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  return text.substr(0, kMark.size()) == kMark ? text.substr(kMark.size()) : text;
}

void ReadEntry(const json::object& object, size_t index, CatalogReading& reading) {
  PicoLocalization::Entry entry;
  using Members = boost::describe::describe_members<PicoLocalization::Entry, boost::describe::mod_public>;
  boost::mp11::mp_for_each<Members>(
      [&](auto member) {
        const json::value* value = object.if_contains(member.name);
        if (!value) return;
        if (const json::string* text = value->if_string())
          entry.*member.pointer = std::string(text->data(), text->size());
        else
          reading.problems.push_back(fmt::format("entry {}: member \"{}\" is not text; left empty", index, member.name));
      });
  reading.catalog.entries.push_back(std::move(entry));
}

}  // namespace

CatalogReading ReadCatalog(std::string_view text) {
  CatalogReading reading;
  text = WithoutByteOrderMark(text);
  json::stream_parser parser;
  boost::system::error_code ec;
  const size_t consumed = parser.write_some(text.data(), text.size(), ec);
  if (!ec) parser.finish(ec);
  if (ec) {
    reading.unusable = true;
    reading.problems.push_back(fmt::format("not JSON: {} near byte {}", ec.message(), consumed));
    return reading;
  }
  const json::value root = parser.release();
  const json::array* entries = nullptr;
  if (const json::object* object = root.if_object())
    if (const json::value* member = object->if_contains("entries")) entries = member->if_array();
  if (!entries) {
    reading.unusable = true;
    reading.problems.push_back("no \"entries\" array");
    return reading;
  }
  for (size_t i = 0; i < entries->size(); ++i) {
    if (const json::object* entry = (*entries)[i].if_object())
      ReadEntry(*entry, i, reading);
    else
      reading.problems.push_back(fmt::format("entry {} is not an object; skipped", i));
  }
  return reading;
}

}  // namespace vantrel::pico
