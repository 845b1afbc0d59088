#include "relay/envelope_reader.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>
#include <simdjson.h>

#include "relay/byte_words.hpp"
#include "relay/described_record.hpp"
#include "relay/text_rules.hpp"
#include "relay/utf8_text.hpp"
#include "relay/value_member_table.hpp"

namespace vantrel::relay {
namespace {

namespace od = simdjson::ondemand;
static_assert(kValueFieldCount <= 64, "one bit per member in the assigned-members mask");

std::string_view TypeName(od::json_type type) {
  switch (type) {
    case od::json_type::array: return "an array";
    case od::json_type::object: return "an object";
    case od::json_type::number: return "a number";
    case od::json_type::string: return "a string";
    case od::json_type::boolean: return "a boolean";
    default: return "null";
  }
}

// The JSON number grammar; simdjson hands a number's token over unchecked.
bool IsJsonNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0')
    ++i;
  else if (!digits())
    return false;
  if (i < text.size() && text[i] == '.' && (++i, !digits())) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

// A few characters of the message around a failure, quoted, for the failure text; invalid
// bytes show as U+FFFD, since the text goes into logs and status texts.
std::string Excerpt(std::string_view text, std::size_t at) {
  const auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
  std::size_t from = std::min(text.size(), at > 8 ? at - 8 : 0);
  while (from > 0 && from < text.size() && continuation(from)) --from;  // whole characters only
  std::size_t to = std::min(text.size(), from + 16);
  while (to < text.size() && continuation(to)) ++to;
  std::string excerpt(text.substr(from, to - from));
  for (char& c : excerpt)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return "'" + ValidUtf8(excerpt) + "'";
}

}  // namespace

// One read: walks the document once, storing the envelope's members and checking the rest.
// Every value is visited (On-Demand skips nothing it is not asked to check), so malformed
// JSON anywhere in the message is found.
class EnvelopeReader::Parser {
 public:
  bool Read(std::string_view payload, EnvelopeView& envelope) {
    std::string_view text = TrimWhiteSpace(payload);
    if (text.empty()) return false;
    // Relays may put a length or a tag in front of the object.
    if (text.front() != '{')
      if (const std::size_t brace = text.find('{'); brace != std::string_view::npos) text.remove_prefix(brace);
    base_ = static_cast<std::size_t>(text.data() - payload.data());
    text_ = text;

    // A huge message leaves large buffers behind; a small one lets them go. (Not before now:
    // the view of the last message points into them until this read.)
    if (text.size() + simdjson::SIMDJSON_PADDING <= kKeptCapacity) {
      if (buffer_.size() > kKeptCapacity) std::string().swap(buffer_);
      if (unescaped_.size() > kKeptCapacity) std::string().swap(unescaped_);
      if (parser_.capacity() > kKeptCapacity) parser_ = od::parser();
    }
    // Room for any ordinary message from the first read on, so that one a little longer than
    // those before it does not grow the parser in the middle of a session.
    if (parser_.capacity() < kUsualCapacity) Check(parser_.allocate(kUsualCapacity, parser_.max_depth()));
    // simdjson reads a little past the end of its input: a padded copy (what the padding holds
    // does not matter, only that it is there). Unescaped strings are never longer than they
    // were written, so a buffer as large holds them all.
    if (buffer_.size() < text.size() + simdjson::SIMDJSON_PADDING) {
      buffer_.resize(std::max(text.size(), kUsualCapacity) + simdjson::SIMDJSON_PADDING);
      unescaped_.resize(buffer_.size());
    }
    std::memcpy(buffer_.data(), text.data(), text.size());
    unescapeCursor_ = reinterpret_cast<std::uint8_t*>(unescaped_.data());
    document_ = nullptr;
    od::document document;
    Check(parser_.iterate(buffer_.data(), text.size(), buffer_.size()).get(document));
    document_ = &document;

    od::json_type type;
    Check(document.type().get(type));
    bool isEnvelope = false;
    if (type == od::json_type::object) {
      od::object object;
      Check(document.get_object().get(object));
      ReadEnvelope(object, envelope);
      isEnvelope = true;
    } else if (type == od::json_type::null) {
      bool isNull = false;
      Check(document.is_null().get(isNull));
      if (!isNull) Fail("malformed null");
    } else {
      Fail(fmt::format("a relay message must be a JSON object, not {}", TypeName(type)));
    }
    // Anything left once the document has been read is trailing text.
    if (const char* left = nullptr; !document.current_location().get(left)) Fail("extra text after the JSON");
    document_ = nullptr;
    return isEnvelope;
  }

 private:
  static constexpr std::size_t kKeptCapacity = 1 << 20;
  static constexpr std::size_t kUsualCapacity = 16 << 10;  // a relay message is well under 1 KiB
  // As deep as Boost.JSON reads by default; relay messages are three levels deep, and the walk
  // over ignored members must not recurse without end.
  static constexpr int kMaxDepth = 32;
  static constexpr int kEnvelopeMemberDepth = 2;
  static constexpr int kRecordMemberDepth = 4;

  void ReadEnvelope(od::object& object, EnvelopeView& envelope) {
    envelope.err = {};
    envelope.err_msg = {};
    envelope.srl = {};
    bool valuesSeen = false;
    envelope.valuesKeyVerbatim = false;
    for (auto member : object) {
      Check(member.error());
      od::field& field = member.value_unsafe();
      const std::string_view key = Key(field);
      od::value& value = field.value();
      if (key == "values") {
        valuesSeen = ReadValues(value, envelope);
        // A key read in place (not unescaped into simdjson's buffer) is written as "values".
        envelope.valuesKeyVerbatim = envelope.valuesKeyVerbatim || (key.data() >= buffer_.data() &&
                                                                    key.data() < buffer_.data() + buffer_.size());
      } else if (key == "err") {
        ReadText(value, envelope.err, kEnvelopeMemberDepth);
      } else if (key == "err_msg") {
        ReadText(value, envelope.err_msg, kEnvelopeMemberDepth);
      } else if (key == "srl") {
        ReadText(value, envelope.srl, kEnvelopeMemberDepth);
      } else {
        Validate(value, kEnvelopeMemberDepth);
      }
    }
    envelope.hasValues = valuesSeen;
  }

  // False for a null array; an array of anything but objects and nulls fails.
  bool ReadValues(od::value& value, EnvelopeView& envelope) {
    const od::json_type type = TypeOf(value);
    if (type == od::json_type::null) return ExpectNull(value), false;
    if (type != od::json_type::array) Fail(fmt::format("\"values\" must be an array, not {}", TypeName(type)));
    od::array array;
    Check(value.get_array().get(array));
    auto& records = envelope.values;
    assigned_.resize(records.size());
    std::size_t count = 0;
    for (auto item : array) {
      Check(item.error());
      od::value& element = item.value_unsafe();
      const od::json_type elementType = TypeOf(element);
      if (elementType == od::json_type::null) {
        ExpectNull(element);
        if (count < records.size()) {
          records[count].reset();
        } else {
          records.emplace_back();
          assigned_.push_back(0);
        }
      } else if (elementType == od::json_type::object) {
        if (count >= records.size()) {
          records.emplace_back(std::in_place);
          assigned_.push_back(0);
        } else if (!records[count]) {
          records[count].emplace();
          assigned_[count] = 0;
        }
        // Only the members the slot's last record set need clearing. The mask grows as members
        // are set, so a read that fails half-way still leaves it right for the next one.
        ValueView& record = *records[count];
        for (std::uint64_t bits = assigned_[count]; bits; bits &= bits - 1)
          record.*kValueMembers.pointer(std::countr_zero(bits)) = {};
        assigned_[count] = 0;
        od::object object;
        Check(element.get_object().get(object));
        ReadValue(object, record, assigned_[count]);
      } else {
        Fail(fmt::format("values[{}] must be an object, not {}", count, TypeName(elementType)));
      }
      ++count;
    }
    records.resize(count);
    assigned_.resize(count);
    return true;
  }

  // Marks each member in `assigned` (one bit each) before setting it.
  void ReadValue(od::object& object, ValueView& record, std::uint64_t& assigned) {
    for (auto member : object) {
      // Used in place, not copied into a field: the copies cost store-forwarding stalls.
      Check(member.error());
      od::field& field = member.value_unsafe();
      std::string_view key = InPlaceText(field.key().raw());
      const bool keyInPlace = key.data() != nullptr;
      if (!keyInPlace) Check(field.unescaped_key().get(key));
      od::value& value = field.value();
      // A key in place has the buffer's padding behind it, so it is looked up without a copy.
      if (const int index = keyInPlace ? kValueMembers.FindPadded(key) : kValueMembers.Find(key); index >= 0) {
        assigned |= std::uint64_t{1} << index;
        ReadText(value, record.*kValueMembers.pointer(index), kRecordMemberDepth);
      } else {
        Validate(value, kRecordMemberDepth);
      }
    }
  }

  // A string's text, a bare number's or boolean's literal text; null, arrays and objects
  // read as absent.
  [[gnu::always_inline]] void ReadText(od::value& value, std::string_view& target, int depth) {
    // Member texts are strings nearly always, and nearly always without escapes: those are
    // used where they lie.
    if (od::raw_json_string raw; !value.get_raw_json_string().get(raw)) {
      target = InPlaceText(raw.raw());
      if (!target.data()) Check(UnescapedText(raw, target));
      return;
    }
    ReadNonString(value, target, depth);
  }
  void ReadNonString(od::value& value, std::string_view& target, int depth) {
    switch (TypeOf(value)) {
      case od::json_type::number:
        target = NumberToken(value);
        break;
      case od::json_type::boolean: {
        bool flag = false;
        Check(value.get_bool().get(flag));
        target = flag ? "true" : "false";
        break;
      }
      case od::json_type::null:
        ExpectNull(value);
        target = {};
        break;
      default:
        Validate(value, depth);
        target = {};
        break;
    }
  }

  // A number's literal text, checked against the JSON grammar (simdjson leaves that to us).
  std::string_view NumberToken(od::value& value) {
    std::string_view token = value.raw_json_token();
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
      token.remove_suffix(1);
    if (!IsJsonNumber(token)) Fail(fmt::format("malformed number {}", Excerpt(token, 0)));
    return token;
  }

  // Walks a value that is not stored, so that it is checked all the same. `depth` counts the
  // containers down to this value (the envelope object is 1).
  void Validate(od::value& value, int depth) {
    const od::json_type type = TypeOf(value);
    if ((type == od::json_type::object || type == od::json_type::array) && depth > kMaxDepth)
      Fail(fmt::format("nested deeper than {} levels", kMaxDepth));
    switch (type) {
      case od::json_type::object: {
        od::object object;
        Check(value.get_object().get(object));
        for (auto member : object) {
          Check(member.error());
          od::field& field = member.value_unsafe();
          Key(field);
          Validate(field.value(), depth + 1);
        }
        break;
      }
      case od::json_type::array: {
        od::array array;
        Check(value.get_array().get(array));
        for (auto item : array) {
          Check(item.error());
          od::value& element = item.value_unsafe();
          Validate(element, depth + 1);
        }
        break;
      }
      case od::json_type::string: {
        std::string_view ignored;
        Check(value.get_string().get(ignored));
        break;
      }
      case od::json_type::number:
        NumberToken(value);
        break;
      case od::json_type::boolean: {
        bool ignored = false;
        Check(value.get_bool().get(ignored));
        break;
      }
      case od::json_type::null:
        ExpectNull(value);
        break;
    }
  }

  // A key as written; one with escapes is unescaped (which also checks them).
  std::string_view Key(od::field& field) {
    if (const std::string_view key = InPlaceText(field.key().raw()); key.data()) return key;
    std::string_view key;
    Check(field.unescaped_key().get(key));
    return key;
  }

  // The text of the string whose opening quote is just before `raw`, as written; nothing when
  // it has escapes (or runs off the end, which simdjson reports in its own words). Eight bytes
  // at a time: the padding behind the text holds what the last step reads past it.
  std::string_view InPlaceText(const char* raw) const {
    const char* const limit = buffer_.data() + text_.size();
    const char* end = raw;
    for (; end < limit; end += 8) {
      std::uint64_t word;
      std::memcpy(&word, end, 8);
      if (const std::uint64_t stops = bytes::FirstBytesEqual(word, '"') | bytes::FirstBytesEqual(word, '\\')) {
        end += bytes::FirstFlagged(stops);
        break;
      }
    }
    if (end < limit && *end == '"') return {raw, static_cast<std::size_t>(end - raw)};
    return {};
  }

  // A string with escapes, unescaped into the reader's own buffer (which also checks them).
  simdjson::error_code UnescapedText(od::raw_json_string raw, std::string_view& target) {
    return parser_.unescape(raw, unescapeCursor_).get(target);
  }

  od::json_type TypeOf(od::value& value) {
    od::json_type type;
    Check(value.type().get(type));
    return type;
  }
  void ExpectNull(od::value& value) {
    bool isNull = false;
    Check(value.is_null().get(isNull));
    if (!isNull) Fail("malformed null");
  }

  void Check(simdjson::error_code error) {
    if (!error) return;
    // The reader finds invalid UTF-8 before it walks anything, so it has no place for it.
    if (error == simdjson::UTF8_ERROR) Fail(simdjson::error_message(error), FirstInvalidUtf8(text_));
    Fail(simdjson::error_message(error));
  }
  [[noreturn]] void Fail(std::string_view what, std::size_t at = std::string_view::npos) {
    const char* location = nullptr;
    if (at == std::string_view::npos)
      at = document_ && !document_->current_location().get(location) ? static_cast<std::size_t>(location - buffer_.data())
                                                                      : text_.size();
    document_ = nullptr;
    throw JsonFormatError(fmt::format("{} at byte {} near {}", what, base_ + at, Excerpt(text_, at)));
  }

  od::parser parser_;
  std::string buffer_;
  std::string unescaped_;  // strings with escapes, as read
  std::uint8_t* unescapeCursor_ = nullptr;  // where the next one goes
  std::string_view text_;
  std::size_t base_ = 0;
  od::document* document_ = nullptr;  // during a read, for failure locations
  std::vector<std::uint64_t> assigned_;  // per record slot of the view: the members set
};

EnvelopeReader::EnvelopeReader() : parser_(std::make_unique<Parser>()) {}
EnvelopeReader::~EnvelopeReader() = default;

bool EnvelopeReader::Read(std::string_view payload, EnvelopeView& envelope) {
  return parser_->Read(payload, envelope);
}

}  // namespace vantrel::relay
