#pragma once
// UTF-8 read the lenient way a standard decoder does: every maximal invalid subpart (a byte
// that cannot start a sequence, or the start of a sequence cut short) stands for one U+FFFD,
// and the text around it is kept. Relays send text; some send a Latin-1 byte now and then.
#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::relay {

// Where the first invalid sequence starts; npos for valid UTF-8.
std::size_t FirstInvalidUtf8(std::string_view text);

// Replaces every invalid sequence of `text` by U+FFFD in place; valid text is left as it is,
// without a copy (the common case costs one validation pass).
void ReplaceInvalidUtf8(std::string& text);

// The same for a text the caller keeps.
std::string ValidUtf8(std::string_view text);

}  // namespace vantrel::relay
