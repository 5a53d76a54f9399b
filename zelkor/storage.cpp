#include "zelkor/storage.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/number.h"
#include "zelkor-rt/base/text_index.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/config.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/log.h"

namespace zelkor {

namespace {

constexpr Str STORE_HEADER = "# Zelkor store 1";
constexpr Str STORE_FILE = "store.txt";

// Reverses store_escape; false on a backslash before anything else or at
// the end.
bool unescape(Str text, String& out) {
  for (usize i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out.push(c);
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': out.push('\\'); break;
      case 'n': out.push('\n'); break;
      case 'r': out.push('\r'); break;
      case 't': out.push('\t'); break;
      default: return false;
    }
  }
  return true;
}

void set_entry(Vec<StoreEntry>& entries, Str key, Str value) {
  for (StoreEntry& entry : entries) {
    if (entry.key == key) {
      entry.value = String(value);
      return;
    }
  }
  entries.push(StoreEntry{String(key), String(value)});
}

// Sets the pairs of a file through an index of the entries by key: looking
// each line's key up among all earlier ones would make a file of many keys
// cost the square of its length, long enough to stall the game at its first
// access.
class KeyIndex {
 public:
  explicit KeyIndex(Vec<StoreEntry>& entries) : entries_(entries), key_of_{entries} {
    for (u32 i = 0; i < entries_.size(); ++i) index_.add(entries_[i].key, i, key_of_);
  }

  void set(Str key, Str value) {
    if (Opt<u32> at = index_.find(key, key_of_)) {
      entries_[*at].value = String(value);
      return;
    }
    index_.add(key, u32(entries_.size()), key_of_);
    entries_.push(StoreEntry{String(key), String(value)});
  }

 private:
  struct KeyOf {
    const Vec<StoreEntry>& entries;
    Str operator()(u32 i) const { return entries[i].key.view(); }
  };

  Vec<StoreEntry>& entries_;
  KeyOf key_of_;
  TextIndex index_;
};

void ensure_loaded(Store& store) {
  if (!store.loaded) store_load(store);
}

WString mod_folder_path(Str mod_id) {
  WString path = game_folder();
  append_utf16(path, cat("mods\\", mod_id));
  path.push(0);
  return path;
}

}  // namespace

void store_escape(String& out, Str text) {
  for (char c : text) {
    switch (c) {
      case '\\': out.append("\\\\"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      default: out.push(c);
    }
  }
}

String format_store_text(const Vec<StoreEntry>& entries) {
  String out(STORE_HEADER);
  out.push('\n');
  for (const StoreEntry& entry : entries) {
    store_escape(out, entry.key);
    out.push('\t');
    store_escape(out, entry.value);
    out.push('\n');
  }
  return out;
}

u64 parse_store_text(Str text, Vec<StoreEntry>& entries) {
  KeyIndex index(entries);
  u64 unreadable = 0;
  usize start = 0;
  while (start < text.size()) {
    usize end = text.find('\n', start);
    if (end == NPOS) end = text.size();
    Str line = text.slice(start, end - start);
    start = end + 1;
    // A CR before the LF goes with the line end; any other CR cuts the line.
    usize cr = line.find('\r');
    if (cr != NPOS) line = line.prefix(cr);
    if (line.empty() || line[0] == '#') continue;

    usize tab = line.find('\t');
    String key, value;
    if (tab == NPOS || !unescape(line.prefix(tab), key) || !unescape(line.slice(tab + 1), value) ||
        key.empty()) {
      ++unreadable;
      continue;
    }
    index.set(key, value);
  }
  return unreadable;
}

Opt<i64> parse_store_int(Str text) {
  text = text.trim();
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text = text.slice(1);
  }
  if (text.empty()) return none;
  // Magnitude up to 2^63 (the most negative number) fits in u64.
  const u64 limit = negative ? u64(1) << 63 : (u64(1) << 63) - 1;
  Opt<u64> value = parse_digits(text, limit);
  if (!value) return none;
  if (negative) return i64(0 - *value);
  return i64(*value);
}

bool store_text_complete(Str text) {
  if (!utf8_valid(text) || !text.starts_with(STORE_HEADER) || !text.ends_with("\n")) return false;
  if (text.size() <= STORE_HEADER.size() || text[STORE_HEADER.size()] != '\n') return false;
  Vec<StoreEntry> entries;
  return parse_store_text(text, entries) == 0;
}

void store_load(Store& store) {
  store.loaded = true;
  store.entries.clear();
  WString path = mod_file_path(store.mod_id, STORE_FILE);
  Result<String> bytes = read_file(path, STORE_READ_LIMIT + 1);
  if (!bytes) {
    // A file that is there but cannot be opened (another program holds it)
    // still holds every pair: saving what this load saw would wipe them.
    store.file_kept = path_exists(path);
    // A save that could neither finish nor undo itself left the pairs whole
    // beside it.
    if (Opt<String> kept = restore_from_temporary(path, STORE_READ_LIMIT, store_text_complete,
                                                  !store.file_kept))
      parse_store_text(*kept, store.entries);
    return;
  }
  if (bytes->size() > STORE_READ_LIMIT) {
    // Reading it up to the limit would cut a pair in two and lose the rest
    // at the next save.
    store.file_kept = true;
    store.kept_told = true;
    log_line(cat("store: ", STORE_FILE, " is longer than ", u64_text(STORE_READ_LIMIT),
                 " bytes; it is left as it is"));
    return;
  }
  // Empty or cut: every save writes the file whole, so the whole copy of a
  // save that failed half-way takes its place.
  if (!store_text_complete(*bytes)) {
    if (Opt<String> kept =
            restore_from_temporary(path, STORE_READ_LIMIT, store_text_complete, true)) {
      parse_store_text(*kept, store.entries);
      return;
    }
  }
  String text = utf8_lossy(*bytes);
  u64 unreadable = parse_store_text(text, store.entries);
  if (unreadable > 0)
    log_line(cat("store: ", u64_text(unreadable), " unreadable line(s) in ", STORE_FILE,
                 " ignored"));
}

Opt<String> store_get(Store& store, Str key) {
  ensure_loaded(store);
  for (const StoreEntry& entry : store.entries)
    if (entry.key == key) return entry.value;
  return none;
}

Opt<bool> store_get_bool(Store& store, Str key) {
  Opt<String> value = store_get(store, key);
  if (!value) return none;
  return parse_bool(*value);
}

Opt<i64> store_get_int(Store& store, Str key) {
  Opt<String> value = store_get(store, key);
  if (!value) return none;
  return parse_store_int(*value);
}

Opt<Error> store_pair_problem(Str key, Str value) {
  if (key.empty()) return Error::invalid_argument("a store key can't be empty");
  if (key[0] == '#') return Error::invalid_argument("a store key can't begin with #");
  if (!utf8_valid(key)) return Error::invalid_argument("a store key must be UTF-8 text");
  if (!utf8_valid(value)) return Error::invalid_argument("a store value must be UTF-8 text");
  return none;
}

Status store_set(Store& store, Str key, Str value, u64 now_ms) {
  if (Opt<Error> problem = store_pair_problem(key, value)) return *problem;
  ensure_loaded(store);
  set_entry(store.entries, key, value);
  store.dirty = true;
  store.changed_ms = now_ms;
  return Status::ok();
}

bool store_remove(Store& store, Str key, u64 now_ms) {
  ensure_loaded(store);
  for (usize i = 0; i < store.entries.size(); ++i) {
    if (store.entries[i].key != key) continue;
    store.entries.remove_at(i);
    store.dirty = true;
    store.changed_ms = now_ms;
    return true;
  }
  return false;
}

Status store_set_bool(Store& store, Str key, bool value, u64 now_ms) {
  return store_set(store, key, value ? "true" : "false", now_ms);
}

Status store_set_int(Store& store, Str key, i64 value, u64 now_ms) {
  return store_set(store, key, i64_text(value), now_ms);
}

bool store_flush(Store& store, u64 now_ms) {
  if (!store.dirty) return false;
  u64 age = now_ms >= store.changed_ms ? now_ms - store.changed_ms : 0;
  if (age < STORE_SAVE_DELAY_MS) return false;
  (void)store_save(store);
  return true;
}

Status store_save(Store& store) {
  store.dirty = false;  // a failed save is not retried until the next change
  String text = format_store_text(store.entries);

  Status status;
  WString mods = game_folder();
  append_utf16(mods, "mods");
  mods.push(0);
  if (store.file_kept) {
    status = Error::io("can't read the file; it is left as it is");
    if (store.kept_told) return status;
    store.kept_told = true;
  } else if (text.size() > STORE_READ_LIMIT) {
    status = Error::io("the store is too long to be read back; the file is left as it is");
  } else if (!create_folder(mods) || !create_folder(mod_folder_path(store.mod_id))) {
    status = Error::io("can't create the mod's folder");
  } else if (!write_file_atomic(mod_file_path(store.mod_id, STORE_FILE), text)) {
    status = Error::io("can't write the file");
  }
  if (!status) log_line(cat("store: ", status.error().log_text()));
  return status;
}

}  // namespace zelkor
