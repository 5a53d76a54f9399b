// Fits one line of text into its text field: drawn at the largest whole font
// size, from the field's own size down to three quarters of it, at which the
// whole text fits the field's width; when it does not fit even then, the
// text is cut at a character boundary and marked with "…" where it was cut.
// The callers send whole texts; only what is drawn is shortened.
//
// Used by every one-line field of the menu view; kept free of the menu's
// layout so any movie with one-line fields can use it.
import flash.text.TextField;
import flash.text.TextFormat;

class TextFit {
  public static inline var ELLIPSIS = "\u2026";
  // A text field keeps this much free on each side of its text.
  public static inline var GUTTER = 2;
  static inline var SMALLEST_PERCENT = 75;

  // `text` in `field` at `size` or the largest smaller size that fits; cut
  // at its end ("Late night in…") when even the smallest does not.
  public static function fit(field:TextField, text:String, size:Int):Void {
    if (shrink(field, text, size)) return;
    var keep = longestFitting(field, function(n) return cutEnd(text, n), text.length);
    field.text = cutEnd(text, keep);
  }

  // `head` and `text` as one line; when they do not fit at any size, `text`
  // loses its start instead ("Search: …the end_"), so the end of a line
  // being typed (and `head`) stays in sight.
  public static function fitKeepingEnd(field:TextField, head:String, text:String, size:Int):Void {
    if (shrink(field, head + text, size)) return;
    var keep = longestFitting(field, function(n) return head + cutStart(text, n), text.length);
    field.text = head + cutStart(text, keep);
  }

  // The smallest size allowed for a field whose own size is `size`.
  public static function smallest(size:Int):Int {
    return Std.int((size * SMALLEST_PERCENT + 99) / 100);
  }

  public static function fits(field:TextField):Bool {
    return field.textWidth + 2 * GUTTER <= field.width;
  }

  // Tries the sizes from `size` down; true when one fits. Leaves the field
  // at the smallest size otherwise.
  static function shrink(field:TextField, text:String, size:Int):Bool {
    var last = smallest(size);
    field.text = text;
    var s = size;
    while (s >= last) {
      setSize(field, s);
      if (fits(field)) return true;
      s--;
    }
    return false;
  }

  // The size for the text shown and for texts set later. (Setting the same
  // text again does not lay it out anew in every player, so the text shown
  // gets the size itself.)
  static function setSize(field:TextField, size:Int):Void {
    var format:TextFormat = field.defaultTextFormat;
    format.size = size;
    field.defaultTextFormat = format;
    if (field.length > 0) field.setTextFormat(format);
  }

  // The largest count of kept characters (0 ... most) whose text `make`
  // gives fits the field; the width grows with the count, so it is found
  // by halving.
  static function longestFitting(field:TextField, make:Int->String, most:Int):Int {
    var low = 0, high = most;
    while (low < high) {
      var mid = Std.int((low + high + 1) / 2);
      field.text = make(mid);
      if (fits(field)) low = mid else high = mid - 1;
    }
    return low;
  }

  // The first `n` characters, moved back to a character boundary, without
  // the blanks before the cut, and the mark.
  static function cutEnd(text:String, n:Int):String {
    var at = boundaryBefore(text, n);
    while (at > 0 && text.charCodeAt(at - 1) == " ".code) at--;
    return text.substr(0, at) + ELLIPSIS;
  }

  // The mark and the last `n` characters, from a character boundary,
  // without the blanks after the cut.
  static function cutStart(text:String, n:Int):String {
    var at = text.length - n;
    while (at < text.length && !isBoundary(text, at)) at++;
    while (at < text.length && text.charCodeAt(at) == " ".code) at++;
    return ELLIPSIS + text.substr(at);
  }

  static function boundaryBefore(text:String, n:Int):Int {
    var at = n;
    while (at > 0 && !isBoundary(text, at)) at--;
    return at;
  }

  // Whether a cut before index `at` keeps every character whole: not
  // inside a surrogate pair, not before a combining mark.
  public static function isBoundary(text:String, at:Int):Bool {
    if (at <= 0 || at >= text.length) return true;
    var c = text.charCodeAt(at);
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    return !isCombining(c);
  }

  static function isCombining(c:Int):Bool {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
      || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
  }
}
