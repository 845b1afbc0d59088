#include "relay/envelope_reader.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include <boost/json/basic_parser_impl.hpp>
#include <fmt/format.h>

#include "relay/record_fields.hpp"
#include "relay/text_rules.hpp"

namespace vantrel::relay {
namespace {

using Value = VantrelVornWebSocketValue;
using TextMember = std::string Value::*;

constexpr std::size_t kMemberCount = [] {
  std::size_t count = 0;
  ForEachValueField([&](std::string_view, TextMember) { ++count; });
  return count;
}();

// Member lookup by name without hashing: names are short lower-case ASCII, so a bucket per
// (length, first letter) holds at most a handful of candidates.
class MemberTable {
 public:
  constexpr MemberTable() {
    for (auto& bucket : buckets_) bucket.fill(kNone);
    std::size_t i = 0;
    ForEachValueField([&](std::string_view name, TextMember pointer) {
      names_[i] = name;
      pointers_[i] = pointer;
      auto& bucket = buckets_[BucketOf(names_[i])];
      std::size_t slot = 0;
      while (bucket[slot] != kNone) ++slot;
      bucket[slot] = static_cast<std::uint8_t>(i);
      ++i;
    });
  }

  // Null when `name` is not a value member.
  constexpr const TextMember* Find(std::string_view name) const {
    if (name.empty() || name.size() > kMaxLength || name[0] < 'a' || name[0] > 'z') return nullptr;
    for (const std::uint8_t index : buckets_[BucketOf(name)]) {
      if (index == kNone) return nullptr;
      if (names_[index] == name) return &pointers_[index];
    }
    return nullptr;
  }

 private:
  static constexpr std::size_t kMaxLength = 10;
  static constexpr std::uint8_t kNone = 0xFF;
  static constexpr std::size_t BucketOf(std::string_view name) {
    return (name.size() - 1) * 26 + static_cast<std::size_t>(name[0] - 'a');
  }
  std::array<std::string_view, kMemberCount> names_{};
  std::array<TextMember, kMemberCount> pointers_{};
  std::array<std::array<std::uint8_t, 4>, kMaxLength * 26> buckets_{};
};

constexpr MemberTable kMembers;

void ClearMembers(Value& value) {
  ForEachValueField([&](std::string_view, TextMember member) { (value.*member).clear(); });
}

// Event handler for basic_parser. Depth 0 is the document, 1 the envelope object, 2 the
// "values" array, 3 one value object; anything deeper, or any ignored member's value, is
// walked in `skipDepth_` mode (still fully checked by the parser, but not stored).
class EnvelopeHandler {
 public:
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  void Begin(VantrelVornWebSocketEnvelope& envelope) {
    envelope_ = &envelope;
    current_ = nullptr;
    target_ = nullptr;
    pending_ = Pending::None;
    depth_ = 0;
    skipDepth_ = 0;
    valueCount_ = 0;
    valuesSeen_ = false;
    isObject_ = false;
    key_.clear();
    failure_.clear();
  }
  // After a successful parse: false when the document was a JSON null.
  bool Finish() {
    if (!valuesSeen_) envelope_->values.reset();
    return isObject_;
  }
  const std::string& failure() const { return failure_; }

  bool on_document_begin(boost::json::error_code&) { return true; }
  bool on_document_end(boost::json::error_code&) { return true; }

  bool on_object_begin(boost::json::error_code& ec) {
    if (skipDepth_ > 0) return ++skipDepth_, true;
    if (depth_ == 0) {
      envelope_->err.clear();
      envelope_->err_msg.clear();
      envelope_->srl.clear();
      valuesSeen_ = false;
      isObject_ = true;
      depth_ = 1;
      return true;
    }
    if (depth_ == 2) return BeginValueRecord(), true;
    return Composite(ec);
  }
  bool on_object_end(std::size_t, boost::json::error_code&) {
    if (skipDepth_ > 0) return --skipDepth_, true;
    if (depth_ == 3) ++valueCount_;
    depth_ = depth_ == 3 ? 2 : 0;
    return true;
  }
  bool on_array_begin(boost::json::error_code& ec) {
    if (skipDepth_ > 0) return ++skipDepth_, true;
    if (depth_ == 0) return Fail(ec, "a relay message must be a JSON object, not an array");
    if (depth_ == 2) return Fail(ec, fmt::format("values[{}] must be an object, not an array", valueCount_));
    if (pending_ == Pending::Values) {
      pending_ = Pending::None;
      if (!envelope_->values) envelope_->values.emplace();
      valuesSeen_ = true;
      valueCount_ = 0;
      depth_ = 2;
      return true;
    }
    return Composite(ec);
  }
  bool on_array_end(std::size_t, boost::json::error_code&) {
    if (skipDepth_ > 0) return --skipDepth_, true;
    envelope_->values->resize(valueCount_);
    depth_ = 1;
    return true;
  }

  bool on_key_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    if (skipDepth_ == 0) key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    if (skipDepth_ > 0) return true;
    if (key_.empty()) {
      SelectMember({s.data(), s.size()});
    } else {
      key_.append(s.data(), s.size());
      SelectMember(key_);
      key_.clear();
    }
    return true;
  }

  bool on_string_part(boost::json::string_view s, std::size_t, boost::json::error_code& ec) {
    return TextPart(s, ec);
  }
  bool on_string(boost::json::string_view s, std::size_t, boost::json::error_code& ec) {
    return TextEnd(s, ec, "a string");
  }
  bool on_number_part(boost::json::string_view s, boost::json::error_code& ec) { return TextPart(s, ec); }
  bool on_int64(std::int64_t, boost::json::string_view s, boost::json::error_code& ec) {
    return TextEnd(s, ec, "a number");
  }
  bool on_uint64(std::uint64_t, boost::json::string_view s, boost::json::error_code& ec) {
    return TextEnd(s, ec, "a number");
  }
  bool on_double(double, boost::json::string_view s, boost::json::error_code& ec) {
    return TextEnd(s, ec, "a number");
  }
  bool on_bool(bool b, boost::json::error_code& ec) { return TextEnd(b ? "true" : "false", ec, "a boolean"); }
  bool on_null(boost::json::error_code& ec) {
    if (skipDepth_ > 0) return true;
    switch (depth_) {
      case 0:
        return true;  // no envelope
      case 2:
        BeginNullRecord();
        return true;
      default:
        break;
    }
    if (pending_ == Pending::Values) {
      valuesSeen_ = false;  // a null array is no array
    } else if (pending_ == Pending::Text) {
      target_->clear();
    }
    pending_ = Pending::None;
    (void)ec;
    return true;
  }
  bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
  bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }

 private:
  enum class Pending { None, Text, Values, Ignore };

  void SelectMember(std::string_view name) {
    target_ = nullptr;
    pending_ = Pending::Ignore;
    if (depth_ == 1) {
      if (name == "values")
        pending_ = Pending::Values;
      else if (name == "err")
        target_ = &envelope_->err;
      else if (name == "err_msg")
        target_ = &envelope_->err_msg;
      else if (name == "srl")
        target_ = &envelope_->srl;
    } else if (const TextMember* member = kMembers.Find(name)) {
      target_ = &(current_->*(*member));
    }
    if (target_) {
      target_->clear();  // a repeated member replaces the earlier one
      pending_ = Pending::Text;
    }
  }

  void BeginValueRecord() {
    auto& records = *envelope_->values;
    if (valueCount_ < records.size()) {
      if (records[valueCount_])
        ClearMembers(*records[valueCount_]);
      else
        records[valueCount_].emplace();
    } else {
      records.emplace_back(std::in_place);
    }
    current_ = &*records[valueCount_];
    depth_ = 3;
  }
  void BeginNullRecord() {
    auto& records = *envelope_->values;
    if (valueCount_ < records.size())
      records[valueCount_].reset();
    else
      records.emplace_back();
    ++valueCount_;
  }

  // An object or array where text (or nothing) was expected: absent, and walked unstored.
  bool Composite(boost::json::error_code& ec) {
    if (pending_ == Pending::Values) return Fail(ec, "\"values\" must be an array");
    if (pending_ == Pending::Text) target_->clear();
    pending_ = Pending::None;
    skipDepth_ = 1;
    return true;
  }

  bool TextPart(boost::json::string_view s, boost::json::error_code& ec) {
    if (skipDepth_ > 0 || pending_ == Pending::Ignore) return true;
    if (pending_ == Pending::Text) return target_->append(s.data(), s.size()), true;
    return TextEnd(s, ec, "text");
  }
  bool TextEnd(std::string_view s, boost::json::error_code& ec, std::string_view what) {
    if (skipDepth_ > 0) return true;
    if (depth_ == 0) return Fail(ec, fmt::format("a relay message must be a JSON object, not {}", what));
    if (depth_ == 2) return Fail(ec, fmt::format("values[{}] must be an object, not {}", valueCount_, what));
    if (pending_ == Pending::Values) return Fail(ec, fmt::format("\"values\" must be an array, not {}", what));
    if (pending_ == Pending::Text) target_->append(s);
    pending_ = Pending::None;
    return true;
  }

  bool Fail(boost::json::error_code& ec, std::string message) {
    failure_ = std::move(message);
    ec = boost::json::error::syntax;
    return false;
  }

  VantrelVornWebSocketEnvelope* envelope_ = nullptr;
  Value* current_ = nullptr;
  std::string* target_ = nullptr;
  Pending pending_ = Pending::None;
  int depth_ = 0;
  int skipDepth_ = 0;
  std::size_t valueCount_ = 0;
  bool valuesSeen_ = false;
  bool isObject_ = false;
  std::string key_;  // a key split by escapes or buffers
  std::string failure_;
};

// A few characters of the message around a failure, quoted, for the failure text.
std::string Excerpt(std::string_view text, std::size_t at) {
  const auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
  std::size_t from = at > 8 ? at - 8 : 0;
  while (from > 0 && continuation(from)) --from;  // whole characters only
  std::size_t to = std::min(text.size(), from + 16);
  while (to < text.size() && continuation(to)) ++to;
  std::string excerpt(text.substr(from, to - from));
  for (char& c : excerpt)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return "'" + excerpt + "'";
}

}  // namespace

struct EnvelopeReader::Parser {
  boost::json::basic_parser<EnvelopeHandler> json{boost::json::parse_options{}};
};

EnvelopeReader::EnvelopeReader() : parser_(std::make_unique<Parser>()) {}
EnvelopeReader::~EnvelopeReader() = default;

bool EnvelopeReader::Read(std::string_view payload, VantrelVornWebSocketEnvelope& envelope) {
  std::string_view text = TrimWhiteSpace(payload);
  if (text.empty()) return false;
  // Relays may put a length or a tag in front of the object.
  const std::size_t offset = text.find('{') == std::string_view::npos ? 0 : text.find('{');
  text.remove_prefix(offset);
  const std::size_t base = static_cast<std::size_t>(text.data() - payload.data());

  auto& json = parser_->json;
  json.reset();
  json.handler().Begin(envelope);
  boost::json::error_code ec;
  const std::size_t consumed = json.write_some(false, text.data(), text.size(), ec);
  if (ec) {
    const std::string& failure = json.handler().failure();
    throw JsonFormatError(fmt::format("{} at byte {} near {}", failure.empty() ? ec.message() : failure,
                                      base + consumed, Excerpt(text, consumed)));
  }
  if (consumed < text.size()) throw JsonFormatError(fmt::format("extra text after the JSON at byte {}", base + consumed));
  return json.handler().Finish();
}

}  // namespace vantrel::relay
