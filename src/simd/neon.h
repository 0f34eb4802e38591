// Bytes16 on NEON, which every 64-bit ARM CPU has. A compare sets a byte to
// all ones, as on SSE2, but NEON has no instruction that gathers one bit of
// each byte: a shift that narrows each pair of bytes to one keeps four bits
// of each byte instead, and mask64() sums bits weighted by their place.
#ifndef PCTSWAP_SIMD_NEON_H
#define PCTSWAP_SIMD_NEON_H

#include <arm_neon.h>
#include <cstdint>

namespace pctswap::neon {

class Bytes16 {
public:
  static constexpr unsigned kBitsPerByte = 4;

  static Bytes16 load(const char *p) {
    return Bytes16(vld1q_u8(reinterpret_cast<const std::uint8_t *>(p)));
  }
  Bytes16 equal(char byte) const {
    return Bytes16(
        vceqq_u8(bytes_, vdupq_n_u8(static_cast<std::uint8_t>(byte))));
  }
  // Where the byte, taken as unsigned, is at most limit.
  Bytes16 at_most(unsigned char limit) const {
    return Bytes16(vcleq_u8(bytes_, vdupq_n_u8(limit)));
  }
  Bytes16 operator|(Bytes16 other) const {
    return Bytes16(vorrq_u8(bytes_, other.bytes_));
  }
  // Where this is set and other is not.
  Bytes16 and_not(Bytes16 other) const {
    return Bytes16(vbicq_u8(bytes_, other.bytes_));
  }
  // Each pair of bytes shifted right by four and narrowed to one byte: the
  // high half of the first and the low half of the second.
  std::uint64_t mask() const {
    uint8x8_t halves = vshrn_n_u16(vreinterpretq_u16_u8(bytes_), 4);
    return vget_lane_u64(vreinterpret_u64_u8(halves), 0);
  }
  // Byte i keeps bit i % 8; three rounds of sums of neighbours then gather
  // each run of eight bytes into one.
  static std::uint64_t mask32(Bytes16 first, Bytes16 second) {
    uint8x16_t halves = vpaddq_u8(first.places(), second.places());
    uint8x16_t quarters = vpaddq_u8(halves, halves);
    uint8x16_t eighths = vpaddq_u8(quarters, quarters);
    return vgetq_lane_u32(vreinterpretq_u32_u8(eighths), 0);
  }
  static std::uint64_t mask64(Bytes16 first, Bytes16 second, Bytes16 third,
                              Bytes16 fourth) {
    uint8x16_t halves = vpaddq_u8(first.places(), second.places());
    uint8x16_t other_halves = vpaddq_u8(third.places(), fourth.places());
    uint8x16_t quarters = vpaddq_u8(halves, other_halves);
    uint8x16_t eighths = vpaddq_u8(quarters, quarters);
    return vgetq_lane_u64(vreinterpretq_u64_u8(eighths), 0);
  }

private:
  explicit Bytes16(uint8x16_t bytes) : bytes_(bytes) {}
  // Each byte's result kept in bit i % 8 of byte i alone.
  uint8x16_t places() const {
    static const std::uint8_t kPlaces[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                             1, 2, 4, 8, 16, 32, 64, 128};
    return vandq_u8(bytes_, vld1q_u8(kPlaces));
  }
  uint8x16_t bytes_;
};

} // namespace pctswap::neon

#endif
