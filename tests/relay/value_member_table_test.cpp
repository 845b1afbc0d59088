// Finding value members by name, as the message reader does for every member it meets.
#include <string>

#include <gtest/gtest.h>

#include "relay/value_member_table.hpp"

namespace vantrel::relay {
namespace {

// `name` followed by bytes that could complete it into another member's name, so that a
// lookup reading past the name's end cannot pass unnoticed.
std::string WithTrailingBytes(std::string_view name) {
  return std::string(name) + "v_d_hf_p_e_nu_t" + std::string(ValueMemberTable::kMaxNameLength, '_');
}

TEST(ValueMemberTableTest, FindsEveryDeclaredNameAtItsPlace) {
  int index = 0;
  ForEachField<ValueView>([&](std::string_view name, auto member) {
    EXPECT_EQ(kValueMembers.Find(name), index) << name;
    const std::string padded = WithTrailingBytes(name);
    EXPECT_EQ(kValueMembers.FindPadded(std::string_view(padded).substr(0, name.size())), index) << name;
    ValueView view;
    view.*kValueMembers.pointer(index) = "set";
    EXPECT_EQ(view.*member, "set") << name;
    ++index;
  });
}

class NotAMemberTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NotAMemberTest, IsNotFound) {
  const std::string& name = GetParam();
  EXPECT_EQ(kValueMembers.Find(name), -1);
  const std::string padded = WithTrailingBytes(name);
  EXPECT_EQ(kValueMembers.FindPadded(std::string_view(padded).substr(0, name.size())), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotAMemberTest,
                         ::testing::Values("", "b", "bvx", "BV", "Bv", "bv ", " bv", std::string("bv\0", 3),
                                           std::string("\0bv", 3), "l_d_hf_p_", "l_d_hf_p_ex", "h_p_nu_",
                                           "h_p_nu_ee", "err", "values", "srl", "l_d_hf_p_e_nu_t_x",
                                           "tmrtmrtmrtmrtmrtmr", "\xC3\xA9"));

}  // namespace
}  // namespace vantrel::relay
