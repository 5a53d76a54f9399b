// The PNG encoder. One pass over the pixels and one over the file: the store
// kernel asks for each stored block's rows a piece at a time, they are
// reordered into the file (or, streamed, into a staging ring), and each piece
// is added to both checksums while it is in the first-level cache. A file
// larger than the last-level cache is streamed: the kernel copies the ring to
// it with non-temporal stores, so it goes to memory without each of its lines
// being read first.
#include "src/encode/png.h"
#include "src/encode/picture_checks.h"

namespace zelkor {

namespace {

constexpr u8 SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr u8 IEND_CHUNK[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
// Bytes outside the IDAT data: signature 8, IHDR 25, IDAT length, type and
// CRC 12, IEND 12.
constexpr u64 PNG_FIXED_BYTES = 57;
// How far ahead of the reordering the pixels are asked for, so that memory
// delivers them while the bytes staged before them are checksummed and
// stored.
constexpr u64 PREFETCH_AHEAD = 8192;

u8* put_be32(u8* out, u32 value) {
  out[0] = u8(value >> 24);
  out[1] = u8(value >> 16);
  out[2] = u8(value >> 8);
  out[3] = u8(value);
  return out + 4;
}

u8* put_bytes(u8* out, const u8* bytes, usize count) {
  for (usize i = 0; i < count; ++i) out[i] = bytes[i];
  return out + count;
}

// Raw bytes [from, to) of one row (byte 0 is the filter byte, byte 1 + 3i + c
// channel c of pixel i in R, G, B order) written at `out`. The ends may fall
// inside a pixel when a block boundary or a staging piece does.
u8* put_row_span(u8* out, const u8* row_pixels, u64 from, u64 to, const EncodeKernels& k) {
  if (from == 0 && to > 0) {
    *out++ = 0;  // filter: none
    from = 1;
  }
  auto channel = [row_pixels](u64 at) {
    u64 pixel = (at - 1) / 3;
    return row_pixels[pixel * 4 + 2 - (at - 1) % 3];
  };
  while (from < to && (from - 1) % 3 != 0) *out++ = channel(from++);
  u64 whole = (to - from) / 3;
  k.rgb_from_bgrx(out, row_pixels + (from - 1) / 3 * 4, whole);
  out += whole * 3;
  from += whole * 3;
  while (from < to) *out++ = channel(from++);
  return out;
}

// The raw image data in order, one row after another, handed to the store
// kernel as it asks for it (a ByteSource).
struct RawRows {
  const EncodeKernels* k;
  const u8* row;         // pixels of the row being read
  u64 at;                // raw offset within that row (0: its filter byte)
  u64 row_size;          // 1 + 3 * width raw bytes
  u64 row_stride;        // 4 * width pixel bytes
  const u8* prefetched;  // pixels up to here have been asked for
  const u8* pixels_end;
};

void fill_raw_rows(void* context, u8* out, usize size) {
  RawRows& rows = *static_cast<RawRows*>(context);
  while (size > 0) {
    u64 span = rows.row_size - rows.at;
    if (span > size) span = size;
    out = put_row_span(out, rows.row, rows.at, rows.at + span, *rows.k);
    size -= usize(span);
    rows.at += span;
    if (rows.at == rows.row_size) {
      rows.row += rows.row_stride;
      rows.at = 0;
    }
  }
  const u8* const reading = rows.row + (rows.at == 0 ? 0 : (rows.at - 1) / 3 * 4);
  const u8* const until =
      u64(rows.pixels_end - reading) > PREFETCH_AHEAD ? reading + PREFETCH_AHEAD : rows.pixels_end;
  const u8* ask = rows.prefetched;
  for (; ask + 192 < until; ask += 256) {
    __builtin_prefetch(ask, 0, 3);
    __builtin_prefetch(ask + 64, 0, 3);
    __builtin_prefetch(ask + 128, 0, 3);
    __builtin_prefetch(ask + 192, 0, 3);
  }
  for (; ask < until; ask += 64) __builtin_prefetch(ask, 0, 3);
  if (ask > rows.prefetched) rows.prefetched = ask;
}

}  // namespace

Opt<PngLayout> png_layout(u32 width, u32 height) {
  if (!sides_encodable(width, height)) return none;
  PngLayout layout;
  // 1 + 3 * width < 2^35 always; the product with height may overflow.
  if (__builtin_mul_overflow(u64(height), 1 + 3 * u64(width), &layout.raw_size)) return none;
  layout.blocks = layout.raw_size / STORED_BLOCK_MAX + (layout.raw_size % STORED_BLOCK_MAX != 0);
  u64 overhead = 0;
  if (__builtin_mul_overflow(layout.blocks, u64(5), &overhead)) return none;
  u64 idat = 0;
  if (__builtin_add_overflow(overhead, layout.raw_size, &idat)) return none;
  if (__builtin_add_overflow(idat, u64(6), &idat)) return none;  // zlib header, Adler-32
  if (idat > u64(U32_MAX) - 4) return none;  // the chunk's type is counted by its CRC, not length
  layout.idat_size = idat;
  layout.file_size = PNG_FIXED_BYTES + idat;
  return layout;
}

Stores png_stores_for(u64 file_bytes, u64 cache_bytes) {
  return file_bytes > cache_bytes ? Stores::streamed : Stores::cached;
}

Opt<Vec<u8>> encode_png(const CapturedImage& image) {
  return encode_png_with(image, encode_path_best());
}

Opt<Vec<u8>> encode_png_with(const CapturedImage& image, EncodePath path) {
  Opt<PngLayout> layout = png_layout(image.width, image.height);
  if (!layout) return none;
  return encode_png_with(image, path, png_stores_for(layout->file_size, last_level_cache_bytes()));
}

Opt<Vec<u8>> encode_png_with(const CapturedImage& image, EncodePath path, Stores stores) {
  Opt<PngLayout> found = png_layout(image.width, image.height);
  if (!found) return none;
  const PngLayout layout = *found;
  const u64 width = image.width;
  if (!pixels_complete(image)) return none;
  const EncodeKernels& k = encode_kernels(path);

  Vec<u8> file;
  file.resize_uninit(usize(layout.file_size));
  u8* const start = file.data();
  u8* out = put_bytes(start, SIGNATURE, 8);

  out = put_be32(out, 13);
  u8* const ihdr_type = out;
  out = put_bytes(out, reinterpret_cast<const u8*>("IHDR"), 4);
  out = put_be32(out, image.width);
  out = put_be32(out, image.height);
  const u8 ihdr_tail[5] = {8, 2, 0, 0, 0};  // depth 8, RGB, deflate, filter set 0, no interlace
  out = put_bytes(out, ihdr_tail, 5);
  out = put_be32(out, k.crc32(0, ihdr_type, usize(out - ihdr_type)));

  out = put_be32(out, u32(layout.idat_size));
  u8* const crc_from = out;  // the IDAT CRC covers its type and data
  out = put_bytes(out, reinterpret_cast<const u8*>("IDAT"), 4);
  *out++ = 0x78;  // zlib: deflate, 32K window, no dictionary, fastest
  *out++ = 0x01;

  // The CRC runs over everything after the IDAT length, the Adler-32 over
  // the raw data only (not the block headers).
  Checksums sums = {k.crc32(0, crc_from, usize(out - crc_from)), 1};
  const u8* const pixels = image.pixels.data();
  RawRows rows = {&k, pixels, 0, 1 + 3 * width, 4 * width, pixels,
                  pixels + width * image.height * 4};
  const ByteSource source = {fill_raw_rows, &rows};
  for (u64 raw_at = 0; raw_at < layout.raw_size; raw_at += STORED_BLOCK_MAX) {
    const u64 left = layout.raw_size - raw_at;
    const u16 len = u16(left < STORED_BLOCK_MAX ? left : STORED_BLOCK_MAX);
    out[0] = left <= STORED_BLOCK_MAX ? 1 : 0;  // final block
    out[1] = u8(len);
    out[2] = u8(len >> 8);
    out[3] = u8(~len);
    out[4] = u8(~len >> 8);
    sums.crc = k.crc32(sums.crc, out, 5);
    out += 5;
    sums = k.crc_adler_store(sums, out, len, source, stores);
    out += len;
  }
  if (stores == Stores::streamed) finish_streamed_stores();
  const u8* const adler_at = out;
  out = put_be32(out, sums.adler);
  out = put_be32(out, k.crc32(sums.crc, adler_at, 4));
  out = put_bytes(out, IEND_CHUNK, 12);
  ZK_CHECK(out == start + layout.file_size, "PNG size differs from its layout");
  return file;
}

}  // namespace zelkor
