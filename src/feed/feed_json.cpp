// feed.json writer and reader.
//
// [SECTION] Writer
// [SECTION] Reader: tokens
// [SECTION] Reader: values
// [SECTION] Reader: the feed's members
#include "src/feed/feed_json.h"

#include "zelkor-rt/base/float_text.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/number.h"
#include "zelkor-rt/base/utf.h"

namespace zelkor {

// [SECTION] Writer ----------------------------------------------------------------

void append_json_string(String& out, Str text) {
  out.push('"');
  for (char c : text) {
    switch (c) {
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      default:
        if (u8(c) < 0x20) {
          out.append("\\u");
          append_hex(out, u8(c), 4);
        } else {
          out.push(c);
        }
    }
  }
  out.push('"');
}

String json_string(Str text) {
  String out;
  append_json_string(out, text);
  return out;
}

namespace {

// The key goes out unescaped, so it must be plain text without quotes or backslashes; the callers
// here pass literals.
void member(String& out, Str key) {
  out.append("      \"");
  out.append(key);
  out.append("\": ");
}

void string_member(String& out, Str key, Str value) {
  member(out, key);
  append_json_string(out, value);
  out.append(",\n");
}

// The value is cut to `decimals` places, so a position or heading read back from the file can
// differ slightly from the one that was in memory.
void float_member(String& out, Str key, f32 value, u32 decimals) {
  member(out, key);
  append_fixed(out, value, decimals);
  out.append(",\n");
}

void append_post(String& out, const Post& post) {
  out.append("    {\n");
  member(out, "id");
  append_u64(out, post.id);
  out.append(",\n");
  string_member(out, "profile", profile_info(post.profile).slug);
  string_member(out, "kind", kind_slug(post.kind));
  member(out, "media_files");
  out.push('[');
  for (usize i = 0; i < post.media_files.size(); ++i) {
    if (i != 0) out.append(", ");
    append_json_string(out, post.media_files[i]);
  }
  out.append("],\n");
  string_member(out, "caption", post.caption);
  string_member(out, "clock", post.clock);
  float_member(out, "x", post.x, 2);
  float_member(out, "y", post.y, 2);
  float_member(out, "z", post.z, 2);
  float_member(out, "heading", post.heading, 1);
  member(out, "likes");
  append_u64(out, post.likes);
  out.append(",\n");
  member(out, "reactions");
  out.push('[');
  for (usize i = 0; i < post.reactions.size(); ++i) {
    if (i != 0) out.append(", ");
    out.append("{\"contact\": ");
    append_json_string(out, post.reactions[i].contact);
    out.append(", \"emoji\": ");
    append_json_string(out, post.reactions[i].emoji);
    out.push('}');
  }
  // The last member ends without a comma because read_object refuses one before the closing brace.
  // The other helpers end in a comma, so a new member belongs above this one.
  out.append("]\n");
  out.append("    }");
}

}  // namespace

// The reader has no case for "version" and skips it like an unknown key. The result is not checked
// for size here; save_feed asks feed_text_fits_reader before writing it.
String feed_json_text(const Feed& feed) {
  String out;
  out.append("{\n  \"version\": 1,\n  \"next_id\": ");
  append_u64(out, feed.next_id);
  out.append(",\n  \"posts\": [");
  if (feed.posts.empty()) {
    out.append("]\n}\n");
    return out;
  }
  out.push('\n');
  for (usize i = 0; i < feed.posts.size(); ++i) {
    append_post(out, feed.posts[i]);
    out.append(i + 1 < feed.posts.size() ? ",\n" : "\n");
  }
  out.append("  ]\n}\n");
  return out;
}

// [SECTION] Reader: tokens -----------------------------------------------------------
namespace {

// One cursor runs forward over the text and is never moved back after a failed read, so a false
// result has to be handed up through the callbacks until parse_feed_json gives up on the file. The
// text is only viewed, so its owner must outlive the Reader and the tokens taken from it.
class Reader {
 public:
  explicit Reader(Str text) : text_(text) {}

  void skip_space() {
    while (pos_ < text_.size()) {
      char c = text_.data()[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }
  // The next character after white space, or 0 at the end.
  char peek() {
    skip_space();
    return pos_ < text_.size() ? text_.data()[pos_] : '\0';
  }
  bool at_end() {
    skip_space();
    return pos_ >= text_.size();
  }
  bool eat(char c) {
    if (at_end() || text_.data()[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // Clears `out` first, so a repeated key replaces the earlier string and a scratch string can be
  // reused. Bytes other than quotes and backslashes are copied as they are, raw line breaks
  // included; the UTF-8 check is done by load_feed and feed_text_complete before parsing.
  bool read_string(String& out) {
    out.clear();
    if (!eat('"')) return false;
    const char* s = text_.data();
    while (pos_ < text_.size()) {
      char c = s[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out.push(c);
        continue;
      }
      if (pos_ >= text_.size()) return false;
      char e = s[pos_++];
      switch (e) {
        case '"': out.push('"'); break;
        case '/': out.push('/'); break;
        case '\\': out.push('\\'); break;
        case 'b': out.push('\b'); break;
        case 'f': out.push('\f'); break;
        case 'n': out.push('\n'); break;
        case 'r': out.push('\r'); break;
        case 't': out.push('\t'); break;
        case 'u': {
          if (text_.size() - pos_ < 4) return false;
          u32 cp = 0;
          for (u32 k = 0; k < 4; ++k) {
            char h = s[pos_++];
            u32 digit;
            if (h >= '0' && h <= '9') digit = u32(h - '0');
            else if (h >= 'a' && h <= 'f') digit = u32(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') digit = u32(h - 'A' + 10);
            else return false;
            cp = cp * 16 + digit;
          }
          // Halves of surrogate pairs are dropped, never combined.
          if (cp < 0xD800 || cp > 0xDFFF) append_code_point(out, cp);
          break;
        }
        default:
          return false;
      }
    }
    return false;  // no closing quote
  }

  // A number token as written: "-"? digits ("." digits*)? ([eE] [+-]? digits)?
  bool read_number_token(Str& out) {
    skip_space();
    usize start = pos_, n = text_.size();
    const char* s = text_.data();
    if (pos_ < n && s[pos_] == '-') ++pos_;
    usize digits = pos_;
    while (pos_ < n && is_ascii_digit(s[pos_])) ++pos_;
    // At least one digit is required, so a lone "-" fails. Leading zeros, as in "007", and a bare
    // point, as in "1.", pass as tokens.
    if (pos_ == digits) return false;
    if (pos_ < n && s[pos_] == '.') {
      ++pos_;
      while (pos_ < n && is_ascii_digit(s[pos_])) ++pos_;
    }
    if (pos_ < n && (s[pos_] == 'e' || s[pos_] == 'E')) {
      ++pos_;
      if (pos_ < n && (s[pos_] == '+' || s[pos_] == '-')) ++pos_;
      usize exp_digits = pos_;
      while (pos_ < n && is_ascii_digit(s[pos_])) ++pos_;
      if (pos_ == exp_digits) return false;
    }
    out = text_.slice(start, pos_ - start);
    return true;
  }

  bool read_u64(u64& out) {
    Str token;
    if (!read_number_token(token)) return false;
    Opt<u64> value = parse_digits(token);  // no sign, point or exponent
    if (!value) return false;
    out = *value;
    return true;
  }

  bool read_f32(f32& out) {
    Str token;
    if (!read_number_token(token)) return false;
    Opt<f32> value = parse_f32(token);
    if (!value) return false;
    out = *value;
    return true;
  }

  bool eat_literal(Str word) {
    skip_space();
    // The length is compared first so the slice stays inside the text. What follows the word is
    // not looked at: in "nullx" the null is taken, and the x then fails where the container
    // expects a comma or its closing bracket.
    if (text_.size() - pos_ < word.size() || text_.slice(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // [SECTION] Reader: values ---------------------------------------------------------
  // Skips one value of any kind; `depth` counts the containers around it.
  bool skip_value(u32 depth) {
    char c = peek();
    if (c == '"') {
      String ignored;
      return read_string(ignored);
    }
    if (c == '-' || is_ascii_digit(c)) {
      Str ignored;
      return read_number_token(ignored);
    }
    if (c == 't') return eat_literal("true");
    if (c == 'f') return eat_literal("false");
    if (c == 'n') return eat_literal("null");
    if (c == '{' || c == '[') {
      // Each nested container adds a level of recursion, and this bound stops it. An unknown
      // member of the root object starts at depth 1, so containers at depths 1 to 63 are followed
      // and one at 64 fails the whole file.
      if (depth >= FEED_JSON_MAX_DEPTH) return false;
      if (c == '{') {
        return read_object([&](Str) { return skip_value(depth + 1); });
      }
      return read_array([&]() { return skip_value(depth + 1); });
    }
    return false;
  }

  // `{` then members (string key, `:`, value via on_member) separated by
  // commas, then `}`. A comma before `}` is an error.
  template <typename OnMember>
  bool read_object(OnMember on_member) {
    if (!eat('{')) return false;
    if (eat('}')) return true;
    String key;
    for (;;) {
      if (peek() != '"' || !read_string(key)) return false;
      if (!eat(':')) return false;
      // The callback must consume exactly the member's value, since the next character has to be a
      // comma or the closing brace. The key it receives is a view of `key`, which the next member
      // overwrites.
      if (!on_member(key.view())) return false;
      if (eat(',')) continue;
      return eat('}');
    }
  }

  // The bracket is tested only before the first element, so after a comma `on_element` is called
  // even when "]" comes next. Callbacks must refuse that character, which is how "[1,]" fails.
  template <typename OnElement>
  bool read_array(OnElement on_element) {
    if (!eat('[')) return false;
    if (eat(']')) return true;
    for (;;) {
      if (!on_element()) return false;
      if (eat(',')) continue;
      return eat(']');
    }
  }

 private:
  Str text_;
  usize pos_ = 0;
};

// [SECTION] Reader: the feed's members -------------------------------------------------

Profile profile_from(Str text) {
  if (text.eq_ignore_case("jason") || text.eq_ignore_case("@jason_duval")) return Profile::Jason;
  if (text.eq_ignore_case("lucia") || text.eq_ignore_case("@lucia_caminos")) return Profile::Lucia;
  // An unknown name does not fail the file; the post falls to this profile.
  return Profile::Leonida;
}

bool read_reaction(Reader& r, Vec<Reaction>& out) {
  if (r.peek() != '{') return false;
  Reaction reaction;
  // Set before reading, so a reaction without an "emoji" member still has one.
  reaction.emoji = String("<3");
  bool ok = r.read_object([&](Str key) {
    if (key == "contact") return r.read_string(reaction.contact);
    if (key == "emoji") return r.read_string(reaction.emoji);
    return r.skip_value(3);
  });
  if (!ok) return false;
  // A reaction without a contact is dropped, yet it still counts as read, so the rest of the file
  // goes on loading.
  if (!reaction.contact.empty()) out.push(std::move(reaction));
  return true;
}

// Fills a local post and adds it only once its object has closed properly. Members missing from
// the file keep the defaults of Post, and "{}" is accepted as a post.
bool read_post(Reader& r, Vec<Post>& out) {
  if (r.peek() != '{') return false;
  Post post;
  String text;
  bool ok = r.read_object([&](Str key) {
    if (key == "id") return r.read_u64(post.id);
    if (key == "profile") {
      if (!r.read_string(text)) return false;
      post.profile = profile_from(text);
      return true;
    }
    if (key == "kind") {
      if (!r.read_string(text)) return false;
      // Any text other than "reel", in whatever case, makes the post a photo.
      post.kind = text.view().eq_ignore_case("reel") ? PostKind::Reel : PostKind::Photo;
      return true;
    }
    if (key == "media_files") {
      // Without this a second "media_files" member would add to the first one's names instead of
      // replacing them.
      post.media_files.clear();
      return r.read_array([&]() {
        if (r.peek() != '"') return false;
        String file;
        if (!r.read_string(file)) return false;
        post.media_files.push(std::move(file));
        return true;
      });
    }
    if (key == "caption") return r.read_string(post.caption);
    if (key == "clock") return r.read_string(post.clock);
    if (key == "x") return r.read_f32(post.x);
    if (key == "y") return r.read_f32(post.y);
    if (key == "z") return r.read_f32(post.z);
    if (key == "heading") return r.read_f32(post.heading);
    if (key == "likes") {
      u64 likes;
      if (!r.read_u64(likes)) return false;
      post.likes = u32(likes);
      return true;
    }
    if (key == "reactions") {
      post.reactions.clear();
      return r.read_array([&]() { return read_reaction(r, post.reactions); });
    }
    // Unknown members are passed over without being stored, so they are gone from the file after
    // the next save.
    return r.skip_value(2);
  });
  if (!ok) return false;
  out.push(std::move(post));
  return true;
}

}  // namespace

Opt<FeedFile> parse_feed_json(Str text) {
  Reader r(text);
  if (r.peek() != '{') return none;
  FeedFile file;
  u64 next_id = 1;
  bool ok = r.read_object([&](Str key) {
    if (key == "next_id") {
      if (!r.read_u64(next_id)) return false;
      if (next_id == 0) next_id = 1;
      return true;
    }
    if (key == "posts") {
      file.posts.clear();
      if (r.peek() != '[') return false;
      return r.read_array([&]() {
        // With 4096 posts already held, one more element returns false, which refuses the whole
        // file rather than cutting the list short. feed_text_fits_reader applies the same limit
        // before a save, so a feed of exactly 4096 posts can still be read back.
        return file.posts.size() < FEED_JSON_MAX_POSTS && read_post(r, file.posts);
      });
    }
    return r.skip_value(1);
  });
  if (!ok) return none;
  // Anything after the closing brace is ignored.
  // A next_id past MAX_POST_ID counts as not given, and an id past it (the
  // load gives that post a fresh one) raises nothing.
  if (next_id > MAX_POST_ID) next_id = 1;
  // Raises next_id past the ids in use whatever the order of the posts: a given 5 with posts 3 and
  // 9 ends at 10. An id equal to MAX_POST_ID is left out too, as one more would pass the limit;
  // take_post_id steps over ids that are held.
  for (const Post& post : file.posts)
    if (post.id >= next_id && post.id < MAX_POST_ID) next_id = post.id + 1;
  file.next_id = next_id;
  return file;
}

}  // namespace zelkor
