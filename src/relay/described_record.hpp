#pragma once
// Walking a described record (BOOST_DESCRIBE_STRUCT beside it) by member name, and the check
// that its description leaves no member out: Boost.PFR counts the members the record has,
// Boost.Describe the ones it names.
#include <cstddef>
#include <string_view>

#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>
#include <boost/pfr/core.hpp>

namespace vantrel::relay {

// A record's members, its bases' first (a record too large for one description, which holds at
// most 52, is made of described parts).
template <class Record>
using DescribedMembers =
    boost::describe::describe_members<Record, boost::describe::mod_public | boost::describe::mod_inherited>;

template <class Record>
inline constexpr std::size_t kDescribedMemberCount = boost::mp11::mp_size<DescribedMembers<Record>>::value;

namespace detail {
template <class... Parts>
struct OnlyParts : Parts... {};
}  // namespace detail

// Every member of `Record` is in its description: each of its parts (the record itself when it
// has none) is described member for member, and the record declares nothing beside its parts.
template <class Record, class... Parts>
inline constexpr bool kDescribesEveryMember = [] {
  if constexpr (sizeof...(Parts) == 0) {
    return kDescribedMemberCount<Record> == boost::pfr::tuple_size_v<Record>;
  } else {
    return ((kDescribedMemberCount<Parts> == boost::pfr::tuple_size_v<Parts>) && ...) &&
           kDescribedMemberCount<Record> == (boost::pfr::tuple_size_v<Parts> + ...) &&
           sizeof(Record) == sizeof(detail::OnlyParts<Parts...>);
  }
}();

// Calls `f(name, pointer-to-member)` once per member, in declared order; usable at compile time.
template <class Record, class F>
constexpr void ForEachField(F&& f) {
  boost::mp11::mp_for_each<DescribedMembers<Record>>(
      [&](auto member) { f(std::string_view(member.name), member.pointer); });
}

}  // namespace vantrel::relay
