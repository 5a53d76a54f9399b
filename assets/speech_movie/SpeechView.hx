// The speech lines: bubbles with a tail down to the speaker's head and
// subtitles, each in the box the library placed it in (stage units). The
// items text has one line per item, fields split by tabs:
//   b, x, y, w, h, anchor x, anchor y, text   a bubble
//   s, x, y, w, h, text                        a subtitle
// An empty text clears the view. Text fields use the embedded fonts only. A
// box one line high holds its text on that line, fitted by the menu movie's
// TextFit (smaller down to 75 %, then cut with "…"), since the library only
// estimates how wide a text is.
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
      f.multiline = true;
      f.wordWrap = true;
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
    for (line in items.split("\n")) {
      var p = line.split("\t");
      var bubble = p[0] == "b";
      if ((bubble && p.length < 8) || (!bubble && (p[0] != "s" || p.length < 6))) continue;
      var x = number(p[1]), y = number(p[2]), w = number(p[3]), h = number(p[4]);
      var text = bubble ? p.slice(7).join(" ") : p.slice(5).join(" ");
      if (bubble) {
        var ax = number(p[5]), ay = number(p[6]);
        var bx = Math.max(x + TAIL_HALF * 2, Math.min(x + w - TAIL_HALF * 2, ax));
        g.lineStyle(2, BUBBLE_EDGE, 1);
        g.beginFill(BUBBLE, 1);
        g.drawRoundRect(x, y, w, h, pad * 2, pad * 2);
        g.endFill();
        if (ay > y + h) {
          g.lineStyle();
          g.beginFill(BUBBLE, 1);
          g.moveTo(bx - TAIL_HALF, y + h - 1);
          g.lineTo(bx + TAIL_HALF, y + h - 1);
          g.lineTo(ax, ay);
          g.lineTo(bx - TAIL_HALF, y + h - 1);
          g.endFill();
        }
      } else {
        g.lineStyle();
        g.beginFill(SUBTITLE, SUBTITLE_ALPHA);
        g.drawRect(x, y, w, h);
        g.endFill();
      }
      var f = field(used++);
      var format = new TextFormat(new MenuFont().fontName, size, bubble ? BUBBLE_TEXT : SUBTITLE_TEXT, false);
      format.align = bubble ? TextFormatAlign.LEFT : TextFormatAlign.CENTER;
      f.defaultTextFormat = format;
      f.x = x + pad - 2;
      f.y = y + pad - 3;
      f.width = w - 2 * pad + 4;
      f.height = h - 2 * pad + 6;
      var oneLine = h <= size * LINE_EM + 2 * pad + 1;
      f.multiline = !oneLine;
      f.wordWrap = !oneLine;
      if (oneLine) {
        TextFit.fit(f, text, size);
      } else {
        f.text = text;
        f.setTextFormat(format);
      }
      f.visible = true;
    }
    for (i in used...fields.length) fields[i].visible = false;
  }
}
