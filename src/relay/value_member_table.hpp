#pragma once
// Finds a value member by its name with one table probe and one compare. A message carries
// dozens of members, so the lookup sits on the hot path of reading one: the name's first
// sixteen bytes, zero-filled past its end, are hashed by a multiplier chosen at compile time so
// that no two member names share a slot.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "relay/byte_words.hpp"
#include "relay/envelope_reader.hpp"
#include "relay/described_record.hpp"

namespace vantrel::relay {

class ValueMemberTable {
 public:
  using TextMember = std::string_view ValueView::*;
  static constexpr std::size_t kMaxNameLength = 16;

  constexpr ValueMemberTable() {
    std::size_t i = 0;
    ForEachField<ValueView>([&](std::string_view name, TextMember pointer) {
      names_[i] = Pack(name);
      pointers_[i] = pointer;
      ++i;
    });
    multiplier_ = FindCollisionFreeMultiplier();
    slots_.fill(kNone);
    for (std::size_t index = 0; index < kValueFieldCount; ++index)
      slots_[SlotOf(names_[index].lo, names_[index].hi)] = static_cast<std::uint8_t>(index);
  }

  // The member's place in declared order, or -1. `name` must have kMaxNameLength readable bytes
  // from its start (the reader's padded buffer has them), whatever its length.
  int FindPadded(std::string_view name) const {
    if (name.empty() || name.size() > kMaxNameLength) return -1;
    std::uint64_t lo;
    std::uint64_t hi;
    std::memcpy(&lo, name.data(), 8);
    std::memcpy(&hi, name.data() + 8, 8);
    lo &= bytes::LowBytes(name.size());
    hi &= bytes::LowBytes(name.size() > 8 ? name.size() - 8 : 0);
    const std::uint8_t index = slots_[SlotOf(lo, hi)];
    if (index == kNone) return -1;
    const Packed& candidate = names_[index];
    return candidate.lo == lo && candidate.hi == hi && candidate.length == name.size() ? index : -1;
  }

  // The same for a name anywhere.
  int Find(std::string_view name) const {
    if (name.empty() || name.size() > kMaxNameLength) return -1;
    char padded[kMaxNameLength] = {};
    std::memcpy(padded, name.data(), name.size());
    return FindPadded({padded, name.size()});
  }

  constexpr TextMember pointer(int index) const { return pointers_[static_cast<std::size_t>(index)]; }

 private:
  static constexpr unsigned kSlotBits = 8;
  static constexpr std::uint8_t kNone = 0xFF;
  static_assert(kValueFieldCount < kNone);

  struct Packed {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    std::size_t length = 0;
  };

  static constexpr Packed Pack(std::string_view name) {
    Packed packed;
    packed.length = name.size();
    for (std::size_t i = 0; i < name.size() && i < kMaxNameLength; ++i) {
      const std::uint64_t byte = static_cast<unsigned char>(name[i]);
      (i < 8 ? packed.lo : packed.hi) |= byte << (8 * (i % 8));
    }
    return packed;
  }

  static constexpr std::size_t Slot(std::uint64_t lo, std::uint64_t hi, std::uint64_t multiplier) {
    return static_cast<std::size_t>(((lo ^ (hi * 0x9E3779B97F4A7C15)) * multiplier) >> (64 - kSlotBits));
  }
  constexpr std::size_t SlotOf(std::uint64_t lo, std::uint64_t hi) const { return Slot(lo, hi, multiplier_); }

  constexpr std::uint64_t FindCollisionFreeMultiplier() const {
    std::uint64_t candidate = 0x2545F4914F6CDD1D;
    for (int attempt = 0; attempt < 100000; ++attempt) {
      candidate = candidate * 6364136223846793005 + 1442695040888963407;
      const std::uint64_t multiplier = candidate | 1;
      std::array<bool, std::size_t{1} << kSlotBits> taken{};
      bool collides = false;
      for (const Packed& name : names_) {
        bool& slot = taken[Slot(name.lo, name.hi, multiplier)];
        collides = collides || slot;
        slot = true;
      }
      if (!collides) return multiplier;
    }
    throw "no collision-free multiplier";  // fails the constant evaluation
  }

  std::array<Packed, kValueFieldCount> names_{};
  std::array<TextMember, kValueFieldCount> pointers_{};
  std::array<std::uint8_t, std::size_t{1} << kSlotBits> slots_{};
  std::uint64_t multiplier_ = 0;
};

inline constexpr ValueMemberTable kValueMembers;

}  // namespace vantrel::relay
