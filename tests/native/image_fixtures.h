// Pictures and reference checksums shared by the encoder tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/screenshot/capture.h"

namespace fixtures {

// A width x height picture whose B, G, R, X bytes come from a fixed
// pseudo-random sequence (the X bytes too, so an encoder that copies them
// shows up).
inline zelkor::CapturedImage noise_image(uint32_t width, uint32_t height, uint32_t seed = 1) {
  zelkor::CapturedImage image;
  image.width = width;
  image.height = height;
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  const size_t bytes = size_t(width) * height * 4;
  image.pixels.resize_uninit(bytes);
  uint8_t* out = image.pixels.data();
  for (size_t i = 0; i < bytes; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    out[i] = uint8_t(state >> 56);
  }
  return image;
}

// Bit-at-a-time reference forms, written independently of the encoders.
inline uint32_t crc32_bitwise(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

inline uint32_t adler32_simple(const uint8_t* data, size_t size, uint32_t adler = 1) {
  uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  for (size_t i = 0; i < size; ++i) {
    s1 = (s1 + data[i]) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  return uint32_t((s2 << 16) | s1);
}

inline uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

inline std::vector<uint8_t> bytes_of(const zelkor::Vec<uint8_t>& v) {
  return std::vector<uint8_t>(v.begin(), v.end());
}

}  // namespace fixtures
