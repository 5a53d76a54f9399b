// Str: a borrowed run of UTF-8 bytes (pointer and length, not NUL-terminated).
// String: owned UTF-8 bytes from mem_alloc (base/mem.h), always NUL-terminated so
// that c_str() can be handed to the game or the debugger.
#pragma once

#include "zelkor-rt/base/mem.h"
#include "zelkor-rt/base/vec.h"

namespace zelkor {

constexpr usize NPOS = ~usize(0);

inline constexpr bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
inline constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
inline constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
inline constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// A loop, not __builtin_strlen: on a pointer known only at run time the
// builtin becomes a call of strlen, which the DLL (no C runtime) cannot resolve.
inline constexpr usize c_str_length(const char* text) {
  usize n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

class Str {
 public:
  constexpr Str() = default;
  constexpr Str(const char* text, usize length) : data_(text), size_(length) {}
  constexpr Str(const char* text) : data_(text), size_(text ? c_str_length(text) : 0) {}

  constexpr const char* data() const { return data_; }
  constexpr usize size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const char* begin() const { return data_; }
  constexpr const char* end() const { return data_ + size_; }
  char operator[](usize i) const {
    ZK_CHECK(i < size_, "index out of range");
    return data_[i];
  }
  const u8* bytes() const { return reinterpret_cast<const u8*>(data_); }

  // Bytes from `from` on, at most `count` of them (clamped to the end).
  Str slice(usize from, usize count = NPOS) const {
    if (from > size_) from = size_;
    usize rest = size_ - from;
    return Str(data_ + from, count < rest ? count : rest);
  }
  Str prefix(usize count) const { return slice(0, count); }

  bool operator==(Str other) const {
    return size_ == other.size_ && (size_ == 0 || mem_equal(data_, other.data_, size_));
  }
  bool operator!=(Str other) const { return !(*this == other); }
  bool eq_ignore_case(Str other) const {
    if (size_ != other.size_) return false;
    for (usize i = 0; i < size_; ++i)
      if (ascii_lower(data_[i]) != ascii_lower(other.data_[i])) return false;
    return true;
  }
  // Byte order, shorter first on a common prefix.
  bool less_than(Str other) const {
    usize n = size_ < other.size_ ? size_ : other.size_;
    for (usize i = 0; i < n; ++i)
      if (u8(data_[i]) != u8(other.data_[i])) return u8(data_[i]) < u8(other.data_[i]);
    return size_ < other.size_;
  }

  bool starts_with(Str p) const { return p.size_ <= size_ && prefix(p.size_) == p; }
  bool ends_with(Str p) const { return p.size_ <= size_ && slice(size_ - p.size_) == p; }
  bool starts_with_ignore_case(Str p) const {
    return p.size_ <= size_ && prefix(p.size_).eq_ignore_case(p);
  }
  usize find(char c, usize from = 0) const {
    for (usize i = from; i < size_; ++i)
      if (data_[i] == c) return i;
    return NPOS;
  }
  usize find(Str needle, usize from = 0) const {
    if (needle.size_ == 0) return from <= size_ ? from : NPOS;
    for (usize i = from; i + needle.size_ <= size_; ++i)
      if (slice(i, needle.size_) == needle) return i;
    return NPOS;
  }
  usize rfind(char c) const {
    for (usize i = size_; i > 0; --i)
      if (data_[i - 1] == c) return i - 1;
    return NPOS;
  }
  bool contains(char c) const { return find(c) != NPOS; }
  bool contains(Str needle) const { return find(needle) != NPOS; }

  Str trim_start() const {
    usize i = 0;
    while (i < size_ && is_ascii_space(data_[i])) ++i;
    return slice(i);
  }
  Str trim_end() const {
    usize n = size_;
    while (n > 0 && is_ascii_space(data_[n - 1])) --n;
    return prefix(n);
  }
  Str trim() const { return trim_start().trim_end(); }

 private:
  const char* data_ = "";
  usize size_ = 0;
};

class String {
 public:
  String() = default;
  String(Str text) { append(text); }
  String(const char* text) { append(Str(text)); }
  String(const char* text, usize length) { append(Str(text, length)); }

  usize size() const { return bytes_.empty() ? 0 : bytes_.size() - 1; }
  bool empty() const { return size() == 0; }
  const char* data() const { return bytes_.empty() ? "" : bytes_.data(); }
  char* mutable_data() { return bytes_.empty() ? nullptr : bytes_.data(); }
  const char* c_str() const { return data(); }
  Str view() const { return Str(data(), size()); }
  operator Str() const { return view(); }
  const u8* bytes() const { return reinterpret_cast<const u8*>(data()); }
  char operator[](usize i) const { return view()[i]; }

  void reserve(usize n) { bytes_.reserve(n + 1); }
  void clear() { bytes_.clear(); }
  void push(char c) {
    if (bytes_.empty()) bytes_.push('\0');
    bytes_.back() = c;
    bytes_.push('\0');
  }
  String& append(Str text) {
    if (text.empty()) return *this;
    usize old = size();
    usize need = old + text.size() + 1;
    // Grow only when full, and then at least by doubling; a string made from
    // a text gets its room in one allocation.
    if (need > bytes_.capacity())
      bytes_.reserve(need < bytes_.capacity() * 2 ? bytes_.capacity() * 2 : need);
    if (bytes_.empty()) bytes_.push('\0');
    bytes_.resize(old + text.size() + 1, '\0');
    mem_copy(bytes_.data() + old, text.data(), text.size());
    return *this;
  }
  String& operator+=(Str text) { return append(text); }
  String& operator+=(char c) {
    push(c);
    return *this;
  }
  void truncate(usize n) {
    if (n >= size()) return;
    bytes_.resize(n + 1);
    bytes_.back() = '\0';
  }

  bool operator==(Str other) const { return view() == other; }
  bool operator!=(Str other) const { return view() != other; }
  bool operator==(const String& other) const { return view() == other.view(); }
  bool operator!=(const String& other) const { return view() != other.view(); }
  bool operator==(const char* other) const { return view() == Str(other); }

 private:
  Vec<char> bytes_;  // with a trailing NUL once anything was added
};

inline String to_lower_ascii(Str text) {
  String out;
  out.reserve(text.size());
  for (char c : text) out.push(ascii_lower(c));
  return out;
}

// Concatenation for building messages: cat("a", x, "b").
inline void cat_into(String&) {}
template <typename... Rest>
void cat_into(String& out, Str first, Rest... rest) {
  out.append(first);
  cat_into(out, rest...);
}
template <typename... Parts>
String cat(Parts... parts) {
  String out;
  cat_into(out, Str(parts)...);
  return out;
}

}  // namespace zelkor
