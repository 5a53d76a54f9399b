// Encoder throughput at 1920x1080 and 3840x2160, each figure timed with cold
// caches and paired in time with a memcpy of the same output size: every
// round runs all figures once, in order, and each ratio is the median of the
// per-round ratios. Every kernel path is measured on its own
// (encode_png/{path}, with the stores encode_png picks for the size).
// Prints one line per figure:
//   {name} {width}x{height} {median ms} ms {GB/s of input} GB/s {ratio to memcpy}x
// after each size a "#" line with encode_png's speed-up over libpng, and at
// the end a "#" table of the figures the encoders are built to, with each
// goal and whether this run met it. Figures are reported, never judged: the
// program fails (exit 1, the reason on stderr) only when it could not do its
// work, when an encoder refused the picture or a path's file differs from
// the portable path's.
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

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bench_encode: %s\n", why.c_str());
  std::exit(1);
}

struct Figure {
  std::string name;
  uint64_t input_bytes;
  uint64_t output_bytes;          // what the paired memcpy copies
  std::function<bool()> run;      // false: the encoder refused the picture
  std::vector<double> ms;
  std::vector<double> ratio;
};

// A figure's value for the goal table (a median ratio), negative when its
// path does not run here.
struct Measured {
  uint32_t width, height;
  std::string figure;
  double value;  // < 0: not measured
};
std::vector<Measured> g_measured;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double time_ms(const Figure& f) {
  flush_caches();
  auto t0 = std::chrono::steady_clock::now();
  const bool ok = f.run();
  auto t1 = std::chrono::steady_clock::now();
  if (!ok) fail(f.name + " refused the picture");
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Keeps the file's size, or reports that there was none.
bool produced(const Opt<Vec<uint8_t>>& file) {
  if (!file) return false;
  g_sink += file->size();
  return true;
}

// The copy the encoders are measured against: like them it gets a fresh
// block from the host allocator and fills it.
bool copy_fresh(const uint8_t* source, uint64_t size) {
  void* block = mem_alloc(size);
  std::memcpy(block, source, size);
  g_sink += static_cast<uint8_t*>(block)[size / 2];
  mem_free(block);
  return true;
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
  if (setjmp(png_jmpbuf(png))) fail("libpng failed");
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

// Before any timing: every path, through the caches and streamed, gives the
// portable path's file, and the BMP paths the portable BMP.
void check_paths_agree(const CapturedImage& image) {
  const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
  const Opt<Vec<uint8_t>> png = encode_png_with(image, EncodePath::portable);
  const Opt<Vec<uint8_t>> bmp = encode_bmp_with(image, EncodePath::portable);
  if (!png || !bmp) fail("the portable path refused the " + size + " picture");
  for (EncodePath path : ENCODE_PATHS) {
    if (!encode_path_supported(path)) continue;
    const std::string name = std::string(encode_path_name(path)) + " " + size;
    for (Stores stores : {Stores::cached, Stores::streamed}) {
      const Opt<Vec<uint8_t>> file = encode_png_with(image, path, stores);
      if (!file || !(*file == *png))
        fail("encode_png/" + name + (stores == Stores::streamed ? " streamed" : " cached") +
             " does not give the portable path's file");
    }
    const Opt<Vec<uint8_t>> file = encode_bmp_with(image, path);
    if (!file || !(*file == *bmp)) fail("encode_bmp/" + name + " does not give the portable BMP");
  }
}

void bench_size(uint32_t width, uint32_t height) {
  const CapturedImage image = fixtures::noise_image(width, height, width);
  check_paths_agree(image);
  const uint64_t input = uint64_t(width) * height * 4;
  const uint64_t png_size = png_layout(width, height)->file_size;
  const uint64_t bmp_size = bmp_layout(width, height)->file_size;
  const uint64_t rgb_size = uint64_t(width) * height * 3;
  std::vector<uint8_t> copy_source(std::max(png_size, bmp_size), 0x5A);
  std::vector<uint8_t> rgb(rgb_size);
  const EncodeKernels& portable = encode_kernels(EncodePath::portable);

  std::vector<Figure> figures;
  figures.push_back({"memcpy", png_size, png_size,
                     [&] { return copy_fresh(copy_source.data(), png_size); }, {}, {}});
  figures.push_back({"encode_png", input, png_size,
                     [&] { return produced(encode_png(image)); }, {}, {}});
  figures.push_back({"encode_bmp", input, bmp_size,
                     [&] { return produced(encode_bmp(image)); }, {}, {}});
  figures.push_back({"convert_rgb", input, rgb_size,
                     [&] {
                       portable.rgb_from_bgrx(rgb.data(), image.pixels.data(),
                                              size_t(width) * height);
                       g_sink += rgb[rgb_size / 2];
                       return true;
                     },
                     {}, {}});
  figures.push_back({"libpng_level0", input, png_size,
                     [&] {
                       libpng_level0(image, png_size);
                       return true;
                     },
                     {}, {}});
  for (EncodePath path : ENCODE_PATHS) {
    if (!encode_path_supported(path)) continue;
    figures.push_back({std::string("encode_png/") + encode_path_name(path), input, png_size,
                       [&image, path] { return produced(encode_png_with(image, path)); }, {},
                       {}});
  }

  for (Figure& f : figures) time_ms(f);  // warm-up: code, allocator, page tables
  for (int round = 0; round < ROUNDS; ++round) {
    // The memcpy of each figure's own output size, right before it.
    for (Figure& f : figures) {
      const uint64_t size = f.output_bytes;
      double copy = time_ms({"memcpy", size, size,
                             [&] { return copy_fresh(copy_source.data(), size); }, {}, {}});
      double ms = time_ms(f);
      f.ms.push_back(ms);
      f.ratio.push_back(ms / copy);
    }
  }
  for (const Figure& f : figures) {
    double ms = median(f.ms);
    std::printf("%s %ux%u %.2f ms %.2f GB/s %.2fx\n", f.name.c_str(), width, height, ms,
                double(f.input_bytes) / (ms * 1e6), median(f.ratio));
  }
  const double png_ms = median(figures[1].ms), libpng_ms = median(figures[4].ms);
  std::printf("# encode_png %ux%u is %.2fx faster than libpng_level0\n", width, height,
              libpng_ms / png_ms);
  std::fflush(stdout);

  auto ratio_of = [&](const std::string& name) {
    for (const Figure& f : figures)
      if (f.name == name) return median(f.ratio);
    return -1.0;  // the path does not run here
  };
  g_measured.push_back({width, height, "encode_png/avx512", ratio_of("encode_png/avx512")});
  g_measured.push_back(
      {width, height, "encode_png/avx2_vpclmul", ratio_of("encode_png/avx2_vpclmul")});
  g_measured.push_back({width, height, "encode_png", libpng_ms / png_ms});
}

// The goals the PNG encoder is built to: each path's time within a ratio of
// the memcpy of its file, and encode_png a multiple faster than libpng.
void print_goals() {
  struct Goal {
    const char* figure;
    const char* measure;
    double bound;
    bool at_most;  // the value must stay at or below bound (else reach it)
  };
  const Goal goals[] = {
      {"encode_png/avx512", "time / memcpy", 1.25, true},
      {"encode_png/avx2_vpclmul", "time / memcpy", 1.40, true},
      {"encode_png", "speed-up over libpng_level0", 10.0, false},
  };
  std::printf("# goals, measured in this run:\n");
  std::printf("#   %-24s %-10s %-27s %8s %9s  %s\n", "figure", "size", "measure", "value",
              "goal", "met");
  for (const Measured& m : g_measured) {
    for (const Goal& g : goals) {
      if (m.figure != g.figure) continue;
      const std::string size = std::to_string(m.width) + "x" + std::to_string(m.height);
      char goal[32];
      std::snprintf(goal, sizeof goal, "%s %.2fx", g.at_most ? "<=" : ">=", g.bound);
      if (m.value < 0) {
        std::printf("#   %-24s %-10s %-27s %8s %9s  %s\n", g.figure, size.c_str(), g.measure,
                    "-", goal, "not measured (path not supported here)");
        continue;
      }
      const bool met = g.at_most ? m.value <= g.bound : m.value >= g.bound;
      char value[32];
      std::snprintf(value, sizeof value, "%.2fx", m.value);
      std::printf("#   %-24s %-10s %-27s %8s %9s  %s\n", g.figure, size.c_str(), g.measure, value,
                  goal, met ? "yes" : "no");
    }
  }
  std::fflush(stdout);
}

}  // namespace

int main() {
  fake_host::install();
  std::printf("bench_encode: best path %s\n", encode_path_name(encode_path_best()));
  bench_size(1920, 1080);
  bench_size(3840, 2160);
  print_goals();
  return 0;
}
