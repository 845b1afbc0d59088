#pragma once
// Eight bytes of text at a time in one 64-bit word, the first byte lowest: for the message
// reader's scans, where a branch per character costs more than the arithmetic.
#include <bit>
#include <cstddef>
#include <cstdint>

namespace vantrel::relay::bytes {

// The byte order the words are built in.
static_assert(std::endian::native == std::endian::little);

inline constexpr std::uint64_t kOnes = 0x0101010101010101;
inline constexpr std::uint64_t kHighBits = kOnes * 0x80;  // the top bit of each byte

// The low `n` bytes (n from 0 to 8).
constexpr std::uint64_t LowBytes(std::size_t n) { return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1; }

// The top bit of bytes equal to `c`, exact only in the lowest flagged byte (a borrow may flag
// bytes above it), which is all a search for the first needs.
constexpr std::uint64_t FirstBytesEqual(std::uint64_t word, char c) {
  const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
  return (x - kOnes) & ~x & kHighBits;
}

// The place of the byte flagged lowest in a non-zero mask.
inline std::size_t FirstFlagged(std::uint64_t flags) { return static_cast<std::size_t>(std::countr_zero(flags)) / 8; }

}  // namespace vantrel::relay::bytes
