// Error: the single error type of the framework and the mod, from the lowest
// layer up. A kind, and for five kinds a detail text. Renderings: the log
// text (English) and a debug form with the kind's name here; the localized
// text through the translations in zelkor/error.h.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"

namespace zelkor {

enum class ErrorKind : u8 {
  NotInGame,
  EntityGone,
  UnknownModel,
  WrongModelKind,
  ModelStreaming,
  ModelNotLoaded,
  UnknownWeapon,
  NoInventory,
  NotFound,
  InvalidArgument,  // what
  Refused,          // what
  Unsupported,      // what
  Io,               // what
  NoSuchExport,
  Busy,
  Failed,  // what
  NotReady,
};
constexpr u32 ERROR_KIND_COUNT = 17;

// The five kinds that carry a detail text (`what`).
constexpr bool error_kind_has_detail(ErrorKind kind) {
  return kind == ErrorKind::InvalidArgument || kind == ErrorKind::Refused ||
         kind == ErrorKind::Unsupported || kind == ErrorKind::Io || kind == ErrorKind::Failed;
}

class Error {
 public:
  Error(ErrorKind kind) : kind_(kind) {}
  // A detail given to a kind without one is dropped, so equal kinds compare
  // equal there and render the same.
  Error(ErrorKind kind, Str what)
      : kind_(kind), what_(error_kind_has_detail(kind) ? what : Str()) {}

  static Error not_found() { return Error(ErrorKind::NotFound); }
  static Error invalid_argument(Str what) { return Error(ErrorKind::InvalidArgument, what); }
  static Error refused(Str what) { return Error(ErrorKind::Refused, what); }
  static Error unsupported(Str what) { return Error(ErrorKind::Unsupported, what); }
  static Error io(Str what) { return Error(ErrorKind::Io, what); }
  static Error failed(Str what) { return Error(ErrorKind::Failed, what); }

  ErrorKind kind() const { return kind_; }
  Str what() const { return what_; }
  bool has_detail() const;

  String log_text() const;    // "failed: x"
  String debug_text() const;  // Failed("x")
  static Str kind_name(ErrorKind kind);
  static Str translation_key(ErrorKind kind);  // "error.failed"

  bool operator==(const Error& other) const { return kind_ == other.kind_ && what_ == other.what_; }
  bool operator!=(const Error& other) const { return !(*this == other); }

 private:
  ErrorKind kind_;
  String what_;
};

// Replaces every "{what}" of `pattern` with `what`.
String fill_what(Str pattern, Str what);

// Success or an Error.
class Status {
 public:
  Status() = default;
  Status(Error error) : error_(static_cast<Error&&>(error)) {}
  static Status ok() { return Status(); }
  bool is_ok() const { return !error_.has(); }
  explicit operator bool() const { return is_ok(); }
  const Error& error() const { return *error_; }

 private:
  Opt<Error> error_;
};

// A value or an Error.
template <typename T>
class Result {
 public:
  Result(T value) : value_(static_cast<T&&>(value)) {}
  Result(Error error) : error_(static_cast<Error&&>(error)) {}
  bool is_ok() const { return value_.has(); }
  bool has() const { return value_.has(); }
  explicit operator bool() const { return is_ok(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const Error& error() const { return *error_; }

 private:
  Opt<T> value_;
  Opt<Error> error_;
};

}  // namespace zelkor
