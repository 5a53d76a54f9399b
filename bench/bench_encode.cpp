// Encoder throughput at 1920x1080 and 3840x2160, each figure timed with cold
// caches and paired in time with a memcpy of the same output size: every
// round runs all figures once, in order, and each ratio is the median of the
// per-round ratios. Prints one line per figure:
//   {name} {width}x{height} {median ms} ms {GB/s of input} GB/s {ratio to memcpy}x
// and, after each size, a "#" line with encode_png's speed-up over libpng.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "src/encode/bmp.h"
#include "src/encode/png.h"
#include "tests/native/image_fixtures.h"
#include "tests/support/fake_host.h"

#ifndef ZK_HAVE_LIBPNG
#error "bench_encode compares with libpng (libpng-dev)"
#endif

using namespace zelkor;

namespace {

constexpr int ROUNDS = 15;

// Reading and writing a buffer well past the last-level cache leaves the
// picture and the outputs cold in every cache level.
std::vector<uint8_t> g_flush(256u << 20);
void flush_caches() {
  volatile uint8_t* p = g_flush.data();
  for (size_t i = 0; i < g_flush.size(); i += 64) p[i] = uint8_t(p[i] + 1);
}

// Keeps results alive so the compiler cannot drop the work.
volatile uint64_t g_sink = 0;

struct Figure {
  std::string name;
  uint64_t input_bytes;
  uint64_t output_bytes;          // what the paired memcpy copies
  std::function<void()> run;
  std::vector<double> ms;
  std::vector<double> ratio;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double time_ms(const std::function<void()>& run) {
  flush_caches();
  auto t0 = std::chrono::steady_clock::now();
  run();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// The copy the encoders are measured against: like them it gets a fresh
// block from the host allocator and fills it.
void copy_fresh(const uint8_t* source, uint64_t size) {
  void* block = mem_alloc(size);
  std::memcpy(block, source, size);
  g_sink += static_cast<uint8_t*>(block)[size / 2];
  mem_free(block);
}

struct PngSink {
  std::vector<uint8_t> bytes;
};

void png_write(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->bytes.insert(sink->bytes.end(), data, data + size);
}
void png_flush(png_structp) {}

// libpng at compression level 0 with no filter, fed the same B, G, R, X rows
// (it drops the fourth byte and swaps to R, G, B itself).
void libpng_level0(const CapturedImage& image, uint64_t expected_size) {
  PngSink sink;
  sink.bytes.reserve(expected_size + (1 << 16));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    std::fprintf(stderr, "libpng failed\n");
    std::exit(1);
  }
  png_set_write_fn(png, &sink, png_write, png_flush);
  png_set_compression_level(png, 0);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_set_bgr(png);
  std::vector<png_bytep> rows(image.height);
  for (uint32_t y = 0; y < image.height; ++y)
    rows[y] = const_cast<png_bytep>(image.pixels.data() + size_t(y) * image.width * 4);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  g_sink += sink.bytes.size();
}

void bench_size(uint32_t width, uint32_t height) {
  const CapturedImage image = fixtures::noise_image(width, height, width);
  const uint64_t input = uint64_t(width) * height * 4;
  const uint64_t png_size = png_layout(width, height)->file_size;
  const uint64_t bmp_size = bmp_layout(width, height)->file_size;
  const uint64_t rgb_size = uint64_t(width) * height * 3;
  std::vector<uint8_t> copy_source(std::max(png_size, bmp_size), 0x5A);
  std::vector<uint8_t> rgb(rgb_size);
  const EncodeKernels& portable = encode_kernels(EncodePath::portable);

  std::vector<Figure> figures;
  figures.push_back({"memcpy", png_size, png_size,
                     [&] { copy_fresh(copy_source.data(), png_size); }, {}, {}});
  figures.push_back({"encode_png", input, png_size,
                     [&] { g_sink += encode_png(image)->size(); }, {}, {}});
  figures.push_back({"encode_bmp", input, bmp_size,
                     [&] { g_sink += encode_bmp(image)->size(); }, {}, {}});
  figures.push_back({"convert_rgb", input, rgb_size,
                     [&] {
                       portable.rgb_from_bgrx(rgb.data(), image.pixels.data(),
                                              size_t(width) * height);
                       g_sink += rgb[rgb_size / 2];
                     },
                     {}, {}});
  figures.push_back({"libpng_level0", input, png_size,
                     [&] { libpng_level0(image, png_size); }, {}, {}});
  for (EncodePath path : ENCODE_PATHS) {
    if (!encode_path_supported(path)) continue;
    figures.push_back({std::string("encode_png/") + encode_path_name(path), input, png_size,
                       [&image, path] { g_sink += encode_png_with(image, path)->size(); }, {}, {}});
  }

  for (Figure& f : figures) f.run();  // warm-up: code, allocator, page tables
  for (int round = 0; round < ROUNDS; ++round) {
    // The memcpy of each figure's own output size, right before it.
    for (Figure& f : figures) {
      const uint64_t size = f.output_bytes;
      double copy = time_ms([&] { copy_fresh(copy_source.data(), size); });
      double ms = time_ms(f.run);
      f.ms.push_back(ms);
      f.ratio.push_back(ms / copy);
    }
  }
  for (const Figure& f : figures) {
    double ms = median(f.ms);
    std::printf("%s %ux%u %.2f ms %.2f GB/s %.2fx\n", f.name.c_str(), width, height, ms,
                double(f.input_bytes) / (ms * 1e6), median(f.ratio));
  }
  // The claims the encoders are built to: PNG within 2x of the copy and five
  // times faster than libpng, BMP within 1.5x.
  const double png_ms = median(figures[1].ms), libpng_ms = median(figures[4].ms);
  std::printf("# encode_png %ux%u is %.2fx faster than libpng_level0\n", width, height,
              libpng_ms / png_ms);
  std::fflush(stdout);
}

}  // namespace

int main() {
  fake_host::install();
  std::printf("bench_encode: best path %s\n", encode_path_name(encode_path_best()));
  bench_size(1920, 1080);
  bench_size(3840, 2160);
  return 0;
}
