// Any bytes as store.txt: the reader never crashes, every pair it keeps is
// one store_set would take, and what the saver writes of them reads back to
// the same pairs. The same bytes split at NUL into keys and values: store_set
// takes exactly the pairs that survive a save and a load, and those do.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/fake_host.h"
#include "tests/support/round_trips.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor/storage.h"

using namespace zelkor;

namespace {

void expect_round_trip(const Vec<StoreEntry>& entries, const char* what) {
  std::string broken = round_trips::store_pairs(entries);
  if (broken.empty()) return;
  std::fprintf(stderr, "store round trip of %s: %s\n", what, broken.c_str());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fake_host::install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Str input(reinterpret_cast<const char*>(data), size);

  Vec<StoreEntry> read;
  parse_store_text(utf8_lossy(input), read);
  for (usize i = 0; i < read.size(); ++i) {
    if (store_pair_problem(read[i].key, read[i].value)) abort();
    for (usize j = 0; j < i; ++j)
      if (read[j].key == read[i].key) abort();  // keys are unique
  }
  expect_round_trip(read, "a file's pairs");

  Store store;
  store.loaded = true;  // in memory only: no file is read
  usize at = 0;
  while (at < input.size()) {
    usize key_end = input.find('\0', at);
    if (key_end == NPOS) key_end = input.size();
    usize value_start = key_end < input.size() ? key_end + 1 : key_end;
    usize value_end = input.find('\0', value_start);
    if (value_end == NPOS) value_end = input.size();
    Str key = input.slice(at, key_end - at);
    Str value = input.slice(value_start, value_end - value_start);
    bool refused = store_pair_problem(key, value).has();
    Status set = store_set(store, key, value, 0);
    if (set.is_ok() == refused) abort();
    if (refused && set.error().kind() != ErrorKind::InvalidArgument) abort();
    at = value_end + 1;
  }
  expect_round_trip(store.entries, "the pairs set");
  return 0;
}
