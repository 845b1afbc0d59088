#include "vorn/core/markup_text.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

namespace vorn {
namespace {

// What an XML reader makes of the escaped text, in an element and in a quoted attribute, is
// the text itself: markup characters, quotes, tabs, line breaks and other control characters
// included (a raw line break in an attribute would come back as a space).
TEST(MarkupTextTest, AnXmlReaderGetsTheTextBack) {
  for (const std::string& text : {std::string("a <b> & \"c\" it's"), std::string("line\nnext\ttab\r"),
                                 std::string("bell \x01 and \x1f"), std::string("ünïcode عربي ]]>"),
                                 std::string()}) {
    const std::string document =
        "<r a=\"" + EscapeMarkup(text) + "\">" + EscapeMarkup(text) + "</r>";
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(document.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) << document;
    EXPECT_EQ(parsed.child("r").attribute("a").value(), text) << document;
    EXPECT_EQ(parsed.child("r").text().get(), text) << document;
  }
}

}  // namespace
}  // namespace vorn
