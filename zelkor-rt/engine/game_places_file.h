// game_places.txt: where one game build keeps the places of the game
// profile, as a search found them, so that the next start of the same build
// only re-checks them; and the signatures a player puts there in place of
// the profile's. One line each, `#` starts a comment:
//
//   build 0x6b1f0a2c 0x0ac00000        the game's timestamp and image size
//   found 0x022a1a00 0x07b2c4e0 NAME   where the signature matched, where the place is
//   gone NAME = SIGNATURE              not found with this signature
//   signature NAME = SIGNATURE         used instead of the profile's
//
// Offsets are from game_base; NAME is the place's name in the profile, as
// the log writes it. Lines that cannot be read are counted and skipped.
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"

namespace zelkor {

constexpr const char* GAME_PLACES_FILE = "game_places.txt";

struct RememberedPlace {
  String name;
  u32 match;   // offset where its signature matched
  u32 offset;  // offset of the place
};

struct NamedSignature {
  String name;
  String signature;  // text form (engine/signature.h)
  u32 line;          // 1-based line of the file
};

struct PlacesFile {
  bool has_build = false;   // a build line was read
  u32 timestamp = 0;
  u32 image_size = 0;
  Vec<RememberedPlace> found;
  Vec<NamedSignature> gone;        // searched with this signature and not found
  Vec<NamedSignature> signatures;  // overrides
  Vec<u32> unreadable;             // 1-based numbers of lines not understood
};

PlacesFile parse_places_file(Str text);
// The text of the file, header comment first; parse_places_file reads it
// back as it was (line numbers and unreadable lines aside).
String format_places_file(const PlacesFile& file);

}  // namespace zelkor
