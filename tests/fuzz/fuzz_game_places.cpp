// Any bytes as game_places.txt and as a signature's text: the file reader
// never crashes and what the writer makes of what it read reads back to the
// same text; a signature that reads keeps its limits, and every match the
// search reports in the bytes themselves is one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/game_places_file.h"
#include "zelkor-rt/engine/signature.h"

using namespace zelkor;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fake_host::install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Str input(reinterpret_cast<const char*>(data), size);

  PlacesFile file = parse_places_file(input);
  String once = format_places_file(file);
  PlacesFile again = parse_places_file(once);
  if (!again.unreadable.empty() || again.found.size() != file.found.size() ||
      again.gone.size() != file.gone.size() || again.signatures.size() != file.signatures.size() ||
      again.has_build != file.has_build)
    abort();
  if (format_places_file(again) != once.view()) abort();

  Signature signature;
  String why;
  if (!parse_signature(input, signature, why)) {
    if (why.empty()) abort();
    return 0;
  }
  usize fixed = 0;
  for (u32 i = 0; i < signature.length; ++i) fixed += signature.fixed[i];
  if (signature.length == 0 || signature.length > game::SIGNATURE_MAX || fixed < game::SIGNATURE_MIN_FIXED ||
      !signature.fixed[signature.anchor])
    abort();
  if (signature.displacement != NO_DISPLACEMENT && signature.displacement + 4u > signature.length) abort();

  const Signature* list[] = {&signature};
  SignatureMatches matches{};
  ScanSpan span{data, size, 0x10000};
  find_signatures(span, 0, size, list, &matches, 1);
  for (u32 i = 0; i < matches.count && i < MATCHES_KEPT; ++i) {
    u64 at = matches.at[i] - span.address;
    if (at + signature.length > size || !signature_matches(signature, data + at)) abort();
  }
  return 0;
}
