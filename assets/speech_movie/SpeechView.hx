// The speech lines: bubbles with a tail down to the speaker's head and
// subtitles, each in the box the library placed it in (stage units). The
// items text has one line per item, fields split by tabs:
//   b, x, y, w, h, anchor x, anchor y, line...   a bubble
//   s, x, y, w, h, line...                        a subtitle
// The library wraps the texts with this font's own advance widths, so each
// line field is one drawn line, 1.3 font sizes below the one before. An
// empty text clears the view. Text fields use the embedded fonts only. Each
// line is still fitted by the menu movie's TextFit (smaller down to 75 %,
// then cut with "…"), so no player's rounding draws a line past its box.
// The tails are drawn first, under every box: one bubble's tail never
// covers another bubble.
import flash.display.Shape;
import flash.display.Sprite;
import flash.text.TextField;
import flash.text.TextFormat;
import flash.text.TextFormatAlign;

class SpeechView extends Sprite {
  static inline var BUBBLE = 0xF0F0F0;
  static inline var BUBBLE_TEXT = 0x101010;
  static inline var BUBBLE_EDGE = 0x1B4F8A;
  static inline var SUBTITLE = 0x000000;
  static inline var SUBTITLE_TEXT = 0xF0F0F0;
  static inline var SUBTITLE_ALPHA = 0.6;
  static inline var TAIL_HALF = 8.0;
  static inline var LINE_EM = 1.3;  // the library's line height, in font sizes

  var shapes:Shape;
  var fields:Array<TextField> = [];
  public var last(default, null):String = "";

  public function new() {
    super();
    mouseEnabled = false;
    mouseChildren = false;
    shapes = new Shape();
    addChild(shapes);
  }

  function field(i:Int):TextField {
    while (fields.length <= i) {
      var f = new TextField();
      f.name = "line" + fields.length;
      f.embedFonts = true;
      f.selectable = false;
      f.mouseEnabled = false;
      f.multiline = false;
      f.wordWrap = false;
      f.visible = false;
      addChild(f);
      fields.push(f);
    }
    return fields[i];
  }

  static function number(s:String):Float {
    var v = Std.parseFloat(s);
    return Math.isNaN(v) ? 0 : v;
  }

  public function apply(fontValue:Dynamic, itemsValue:Dynamic):Void {
    var size = Std.int(number(fontValue == null ? "22" : Std.string(fontValue)));
    if (size < 8) size = 8;
    var items = itemsValue == null ? "" : Std.string(itemsValue);
    last = items;
    var g = shapes.graphics;
    g.clear();
    var used = 0;
    var pad = Math.round(size * 0.5);
    var parsed = [];
    for (line in items.split("\n")) {
      var p = line.split("\t");
      var bubble = p[0] == "b";
      if ((bubble && p.length < 8) || (!bubble && (p[0] != "s" || p.length < 6))) continue;
      parsed.push(p);
    }
    for (p in parsed) {
      if (p[0] != "b") continue;
      var x = number(p[1]), y = number(p[2]), w = number(p[3]), h = number(p[4]);
      var ax = number(p[5]), ay = number(p[6]);
      if (ay <= y + h) continue;
      var bx = Math.max(x + TAIL_HALF * 2, Math.min(x + w - TAIL_HALF * 2, ax));
      g.lineStyle();
      g.beginFill(BUBBLE, 1);
      g.moveTo(bx - TAIL_HALF, y + h - 1);
      g.lineTo(bx + TAIL_HALF, y + h - 1);
      g.lineTo(ax, ay);
      g.lineTo(bx - TAIL_HALF, y + h - 1);
      g.endFill();
    }
    for (p in parsed) {
      var bubble = p[0] == "b";
      var x = number(p[1]), y = number(p[2]), w = number(p[3]), h = number(p[4]);
      if (bubble) {
        g.lineStyle(2, BUBBLE_EDGE, 1);
        g.beginFill(BUBBLE, 1);
        g.drawRoundRect(x, y, w, h, pad * 2, pad * 2);
        g.endFill();
      } else {
        g.lineStyle();
        g.beginFill(SUBTITLE, SUBTITLE_ALPHA);
        g.drawRect(x, y, w, h);
        g.endFill();
      }
      var format = new TextFormat(new MenuFont().fontName, size, bubble ? BUBBLE_TEXT : SUBTITLE_TEXT, false);
      format.align = bubble ? TextFormatAlign.LEFT : TextFormatAlign.CENTER;
      var first = bubble ? 7 : 5;
      for (i in first...p.length) {
        var f = field(used++);
        f.defaultTextFormat = format;
        f.x = x + pad - TextFit.GUTTER;
        f.y = y + pad - 3 + (i - first) * size * LINE_EM;
        f.width = w - 2 * pad + 2 * TextFit.GUTTER;
        f.height = size * LINE_EM + 6;
        TextFit.fit(f, p[i], size);
        f.visible = true;
      }
    }
    for (i in used...fields.length) fields[i].visible = false;
  }
}
