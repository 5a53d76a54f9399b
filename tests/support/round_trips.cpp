/*
 * Checks that text made by the store, settings and feed writers reads back as the values it was
 * made from. Each public function writes, parses the result and compares, and returns an empty
 * string on success or a sentence about the first difference found. Store or feed text too large
 * for its reader counts as success, because saving would not write it. The rewrite check goes
 * further and also follows the lines that were already in the text.
 */
#include "tests/support/round_trips.h"

#include "src/feed/feed_files.h"
#include "src/feed/feed_json.h"
#include "zelkor-rt/base/float_text.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/config_rewrite.h"

using namespace zelkor;

namespace round_trips {
namespace {

std::string text_of(Str s) { return std::string(s.data(), s.size()); }

// [SECTION] Settings

String without_cr(Str value) {
  // Values are expected back without CR, so `a\r\nb` has to be compared as `a\nb`.
  String out;
  for (char c : value)
    if (c != '\r') out.push(c);
  return out;
}

// The sections of a config, in first order (the part of a key before its first dot).
Vec<String> sections_of(const Config& config) {
  Vec<String> out;
  for (const ConfigEntry& e : config.entries) {
    Str key = e.key.view();
    usize dot = key.find('.');
    // Only the first dot counts: `a.b.c` belongs to `a`. A key without a dot is taken whole as a
    // section name.
    String section(dot == NPOS ? key : key.prefix(dot));
    if (!out.contains(section)) out.push(static_cast<String&&>(section));
  }
  return out;
}

// One line of a text without its LF.
Str line_text(Str text, const ConfigLine& line) {
  Str whole = text.slice(line.start, line.next - line.start);
  // Only the LF goes; a line ending in CR LF keeps its CR.
  return line.has_lf ? whole.prefix(whole.size() - 1) : whole;
}

// A line of the written text is the kept line: byte for byte, or, for a
// last line that had no line end, with the CR of an added CR LF.
bool same_line(Str written, Str kept, bool kept_had_lf) {
  if (written == kept) return true;
  // A last line `x = 1` may come back as `x = 1\r` once lines are added after it. Had it ended in
  // LF before, the extra CR would be a change and fail.
  return !kept_had_lf && written.size() == kept.size() + 1 && written.starts_with(kept) &&
         written.ends_with("\r");
}

// [SECTION] Feed

u32 bits(f32 v) {
  // Comparing bits keeps 0.0 and -0.0 apart and lets a NaN equal itself, which == would not.
  u32 b;
  __builtin_memcpy(&b, &v, 4);
  return b;
}

// The value the writer's text stands for.
Opt<u32> as_written(f32 v, u32 decimals) {
  // The writer keeps only a few decimals, so 3.14159 cannot come back exactly. The value to expect
  // is the one its own text parses to.
  String text;
  append_fixed(text, v, decimals);
  Opt<f32> back = parse_f32(text);
  if (!back) return none;
  return bits(*back);
}

// The arguments are not interchangeable: only `written` goes through the text, while `read` is
// taken as it is. Text that does not parse makes this false.
bool same_float(f32 written, f32 read, u32 decimals) {
  Opt<u32> want = as_written(written, decimals);
  return want && *want == bits(read);
}

// `a` must be the post that was written and `b` the one read back. The decimals given here have to
// match those the feed writer uses: two for the position, one for the heading.
bool same_post(const Post& a, const Post& b) {
  return a.id == b.id && a.profile == b.profile && a.kind == b.kind &&
         a.media_files == b.media_files && a.caption == b.caption && a.clock == b.clock &&
         same_float(a.x, b.x, 2) && same_float(a.y, b.y, 2) && same_float(a.z, b.z, 2) &&
         same_float(a.heading, b.heading, 1) && a.likes == b.likes && a.reactions == b.reactions;
}

}  // namespace

std::string store_pairs(const Vec<StoreEntry>& entries) {
  String text = format_store_text(entries);
  if (text.size() > STORE_READ_LIMIT) return "";  // store_save refuses it
  Vec<StoreEntry> back;
  u64 unreadable = parse_store_text(utf8_lossy(text), back);
  if (unreadable != 0) return std::to_string(unreadable) + " unreadable line(s) in what was written";
  if (back.size() != entries.size())
    return std::to_string(entries.size()) + " pairs written, " + std::to_string(back.size()) +
           " read back";
  // Pairs are compared by position, so a change of order fails too. The size check above keeps the
  // index in range.
  for (usize i = 0; i < entries.size(); ++i)
    if (back[i].key != entries[i].key || back[i].value != entries[i].value)
      return "pair " + std::to_string(i) + " (" + text_of(entries[i].key) + ") read back as " +
             text_of(back[i].key) + " = " + text_of(back[i].value);
  return "";
}

std::string settings_text(const Config& config) {
  String text = config_to_text(config);
  Config back = parse_config(text);
  if (!back.errors.empty())
    return "what was written reads with an error at line " +
           std::to_string(back.errors[0].line) + ": " + text_of(back.errors[0].message);
  for (const String& section : sections_of(config)) {
    Vec<SectionEntry> want = section_entries(config, section);
    // Names with a further dot are not expected back. The entries read are not filtered, so one
    // that turned up there would upset the count.
    want.remove_if([](const SectionEntry& e) { return e.name.view().contains('.'); });
    Vec<SectionEntry> got = section_entries(back, section);
    if (got.size() != want.size())
      return "section [" + text_of(section) + "]: " + std::to_string(want.size()) +
             " names written, " + std::to_string(got.size()) + " read back";
    for (usize i = 0; i < want.size(); ++i)
      if (got[i].name != want[i].name || got[i].value != without_cr(want[i].value))
        return "section [" + text_of(section) + "]: " + text_of(want[i].name) + " read back as " +
               text_of(got[i].name) + " = " + text_of(got[i].value);
  }
  return "";
}

std::string settings_rewrite(Str text, const Config& values) {
  // The keys the writer takes, each with its last value.
  Config wanted;
  // Keys without a dot or with an invalid name are skipped, so nothing below expects them in the
  // text.
  for (const ConfigEntry& e : values.entries)
    if (e.key.view().contains('.') && is_valid_config_name(e.key)) config_set(wanted, e.key, e.value);
  // Tells which lines the writer may change; all others must survive.
  auto is_wanted = [&](Str key) { return config_get(wanted, key).has(); };

  String out = rewrite_config_text(text, values);
  Vec<ConfigLine> before_lines, after_lines;
  Config before = parse_config_lines(text, before_lines);
  Config after = parse_config_lines(out, after_lines);
  // Given the text as read, with entries appended since, it writes the same.
  Config read = before;
  // The filler stands for changes made after reading. A writer that took these entries for the
  // content of the file would produce other text.
  for (const ConfigEntry& e : values.entries) config_set(read, e.key, "appended since");
  if (rewrite_config_text(text, before_lines, read, values).view() != out.view())
    return "the writer given the text as read writes another text";
  // Taking the text as read, it writes the same and gives the config the
  // reader makes of it, entry for entry.
  RewrittenConfig taken = rewrite_config(text, before_lines, Config(read), values);
  if (taken.text.view() != out.view()) return "the writer taking the text as read writes another text";
  if (taken.config.entries.size() != after.entries.size())
    return std::to_string(taken.config.entries.size()) + " entries given with the text, " +
           std::to_string(after.entries.size()) + " read from it";
  for (usize i = 0; i < after.entries.size(); ++i) {
    const ConfigEntry &given = taken.config.entries[i], &back = after.entries[i];
    if (given.key != back.key || given.value != back.value || given.origin != back.origin)
      return "entry " + std::to_string(i) + " given as `" + text_of(given.key) + "` = " +
             text_of(given.value) + ", read as `" + text_of(back.key) + "` = " + text_of(back.value);
  }
  if (!taken.config.errors.empty()) return "the config given with the text has errors";

  // Stays true when `wanted` is empty, so with nothing to write the text must come back byte for
  // byte.
  bool all_held = true;
  for (const ConfigEntry& e : wanted.entries) {
    Opt<Str> want = config_get(wanted, e.key);
    Opt<Str> got = config_get(after, e.key);
    // A value the text held already stays as it was, CR and all.
    if (!got || (*got != *want && *got != without_cr(*want)))
      return "`" + text_of(e.key) + "` reads back as " + (got ? text_of(*got) : "nothing") +
             ", not " + text_of(*want);
    Opt<Str> held = config_get(before, e.key);
    // Compared with any CR included, unlike the check above: a value differing only in CR does not
    // count as held.
    if (!held || *held != *want) all_held = false;
  }
  if (all_held && out.view() != text) return "a text that holds every value was changed";

  // Walks both texts in step, and `j` never goes back. With lines A, B, C before, B wanted, and A,
  // B2, C, D after: A matches at 0, B is skipped, C passes over B2 and matches at 2, and the added
  // D is left over. A kept line that moved ahead of its predecessor is not found.
  usize j = 0;
  for (usize i = 0; i < before_lines.size(); ++i) {
    const ConfigLine& line = before_lines[i];
    if (!line.key.empty() && is_wanted(line.key)) continue;
    Str kept = line_text(text, line);
    while (j < after_lines.size() && !same_line(line_text(out, after_lines[j]), kept, line.has_lf))
      ++j;
    if (j == after_lines.size())
      return "line " + std::to_string(i + 1) + " (" + text_of(kept) + ") is gone or moved";
    ++j;
  }
  for (const ConfigEntry& e : before.entries) {
    if (is_wanted(e.key)) continue;
    // Both sides use the lookup and not e.value, so a key with several entries is judged by the
    // value that counts.
    Opt<Str> was = config_get(before, e.key), now = config_get(after, e.key);
    if (!now || *now != *was) return "`" + text_of(e.key) + "` no longer reads as it did";
  }
  // Lines refused before may stay refused, and there may be fewer of them, but not more.
  if (after.errors.size() > before.errors.size())
    return std::to_string(after.errors.size() - before.errors.size()) + " new refused line(s)";
  // A second pass must find everything in place; otherwise each save could add to the file.
  if (rewrite_config_text(out, values).view() != out.view())
    return "writing the same values again changed the text";
  return "";
}

std::string feed_text(const Feed& feed) {
  String text = feed_json_text(feed);
  if (!feed_text_fits_reader(text, feed.posts.size())) return "";  // save_feed does not write it
  if (!utf8_valid(text)) return "what was written is not UTF-8";
  Opt<FeedFile> back = parse_feed_json(text);
  if (!back) return "what was written is refused by the reader";
  if (back->next_id != feed.next_id)
    return "next_id " + std::to_string(feed.next_id) + " read back as " +
           std::to_string(back->next_id);
  // Has to come before the loop, which indexes both lists with the same `i`.
  if (back->posts.size() != feed.posts.size())
    return std::to_string(feed.posts.size()) + " posts written, " +
           std::to_string(back->posts.size()) + " read back";
  for (usize i = 0; i < feed.posts.size(); ++i)
    if (!same_post(feed.posts[i], back->posts[i]))
      return "post " + std::to_string(i) + " (id " + std::to_string(feed.posts[i].id) +
             ") reads back differently";
  // Builds a new feed from only what was read and writes it again. Comparing whole texts also
  // catches a number that changes form on its second trip.
  Feed again;
  again.posts = back->posts;
  again.next_id = back->next_id;
  if (feed_json_text(again) != text) return "written again, the text differs";
  return "";
}

}  // namespace round_trips
