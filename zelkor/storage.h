// The persistent store: per-mod key/value texts in "store.txt" of the mod's
// folder, loaded on first use, changed in memory and written back by the
// frame tick one second after the last change (a burst of changes costs one
// write). Used on the home thread only.
//
// File: "# Zelkor store 1", then one line per pair: escaped key, TAB, escaped
// value (backslash, TAB, LF and CR escaped as \\ \t \n \r); LF line ends.
#pragma once

#include "zelkor-rt/base/error.h"
#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"

namespace zelkor {

constexpr u64 STORE_SAVE_DELAY_MS = 1000;
constexpr usize STORE_READ_LIMIT = 16777216;

struct StoreEntry {
  String key;
  String value;
};

struct Store {
  String mod_id;             // the store lives in "mods\{mod id}\store.txt"
  bool loaded = false;       // read from the file yet
  Vec<StoreEntry> entries;   // keys unique, in the order first set
  bool dirty = false;        // changed since the last save attempt
  u64 changed_ms = 0;        // time of the latest change
  bool file_kept = false;    // the file is there but could not be read whole: never written over
  bool kept_told = false;    // that was logged (once per load of the library)
};

// Text form. parse_store_text sets every readable pair into `entries` and
// returns the number of unreadable lines.
String format_store_text(const Vec<StoreEntry>& entries);
u64 parse_store_text(Str text, Vec<StoreEntry>& entries);
// Whether `text` is a store file as format_store_text writes it, whole: UTF-8,
// the header line, every line readable and ended by a line feed.
bool store_text_complete(Str text);
void store_escape(String& out, Str text);

// Every operation loads the store first if it is not loaded yet.
Opt<String> store_get(Store& store, Str key);
Opt<bool> store_get_bool(Store& store, Str key);
Opt<i64> store_get_int(Store& store, Str key);
// A pair the file could not give back is refused with an invalid-argument
// error and nothing is stored: an empty key, a key beginning with `#` (read
// as a comment), or a key or value that is not UTF-8.
Status store_set(Store& store, Str key, Str value, u64 now_ms);
Status store_set_bool(Store& store, Str key, bool value, u64 now_ms);
Status store_set_int(Store& store, Str key, i64 value, u64 now_ms);
// Removes the pair of that key; true when there was one (the store is then
// changed and saved like after a set), false and nothing changed when not.
bool store_remove(Store& store, Str key, u64 now_ms);
// Why such a pair cannot be stored; absent when it can.
Opt<Error> store_pair_problem(Str key, Str value);

// Reads the file (missing: empty store); logs the unreadable-line count. A
// file longer than STORE_READ_LIMIT is not cut: it is kept as it is (logged
// once) and the store starts empty and is never saved over it.
void store_load(Store& store);
// The tick's step: saves when dirty and the latest change is at least
// STORE_SAVE_DELAY_MS old. Returns whether a save was attempted.
bool store_flush(Store& store, u64 now_ms);
// Writes the file now and clears the dirty flag whatever the outcome; a
// failure is logged as "store: {error}" and returned. A text longer than
// STORE_READ_LIMIT is not written (the next load could not read it whole);
// a kept file is told once.
Status store_save(Store& store);

// Signed 64-bit decimal with an optional sign, after trimming.
Opt<i64> parse_store_int(Str text);

}  // namespace zelkor
