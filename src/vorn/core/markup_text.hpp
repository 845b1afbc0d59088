#pragma once
// Text inside XML or HTML, in an element or a quoted attribute: the four markup characters as
// entities and control characters as numeric references (as Android writes its preference
// files; a reader would otherwise turn a tab or line break inside an attribute into a space);
// everything else, apostrophes and all of Unicode, stays as it is.
#include <string>
#include <string_view>

namespace vorn {

void AppendEscapedMarkup(std::string& out, std::string_view text);
std::string EscapeMarkup(std::string_view text);

}  // namespace vorn
