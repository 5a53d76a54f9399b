// Round trips of the four writers the player's files come from, as
// properties: what the store saver, the two settings writers and the feed saver
// write, their reader reads back to the same document, and it is within the
// reader's limit or it is not written. The fuzz targets and the native
// property tests check the same functions. Each returns an empty text when
// the property holds, else what broke.
#pragma once

#include <string>

#include "src/feed/feed.h"
#include "zelkor-rt/config.h"
#include "zelkor/storage.h"

namespace round_trips {

// format_store_text of the pairs is read back (as store_load reads it) to
// the same pairs in the same order, with no unreadable line; a text longer
// than STORE_READ_LIMIT must be refused by store_save instead.
std::string store_pairs(const zelkor::Vec<zelkor::StoreEntry>& entries);

// config_to_text of the config reads back with no errors to the same
// (name, value) lists, section by section (names holding a further dot are
// not written; CR is dropped from values).
std::string settings_text(const zelkor::Config& config);

// rewrite_config_text of the text with the values: each value's key (a
// valid name with a section) reads back with that value (CR dropped); every
// line of the text that is not a line of one of those keys is still there,
// in order and byte for byte; every other key reads as it did; there are no
// new refused lines; writing the same values again changes nothing; and a
// text that already holds every value comes back byte for byte; and
// rewrite_config, taking the text as read, writes the same text and gives
// the entries parse_config reads from it, in order.
std::string settings_rewrite(zelkor::Str text, const zelkor::Config& values);

// feed_json_text of the feed, when feed_text_fits_reader lets save_feed
// write it, is UTF-8 that parse_feed_json reads back to the same posts
// (positions as the writer rounds them) and next_id, and that feed written
// again is the same text. The feed's next_id must be past its ids, as
// add_post and the reader keep it.
std::string feed_text(const zelkor::Feed& feed);

}  // namespace round_trips
