// The image layer below the menu view, for the image overlay: zelkor_images
// hands it one text that holds every picture to show, and each call replaces
// what the layer shows.
//
// The text: empty for no pictures, else one record per picture, records
// joined by a line feed, each one seven fields joined by single spaces:
//
//   {x} {y} {width} {height} {columns} {rows} {pixels}
//
// x, y: the picture's top-left corner on the 1920 x 1080 stage; width,
// height: its size there (at least 1); columns, rows: its pixel grid (1 to
// MAX_SIDE each, at most MAX_CELLS pixels); pixels: six hexadecimal digits
// per pixel (RRGGBB), rows from top to bottom, each from left to right. All
// numbers are decimal integers. A record that breaks any of these is not
// drawn; the others still are, later ones over earlier ones.
//
// Each pixel is a filled rectangle (the drawing calls the menu view uses
// too), a run of equal pixels in a row one rectangle. A rectangle reaches a
// quarter pixel into the next one, which paints over it: the edges of
// neighbouring fills then leave no seam of the background.
import flash.display.Shape;
import flash.display.Sprite;

class ImageLayer extends Sprite {
  public static inline var MAX_SIDE = 256;
  public static inline var MAX_CELLS = 9216;
  static inline var OVERLAP = 0.25;

  public var last(default, null):String = "";
  public var drawn(default, null):Int = 0;  // records drawn by the last call

  public function new() {
    super();
    mouseEnabled = false;
    mouseChildren = false;
  }

  public function apply(text:Dynamic):Void {
    last = text == null ? "" : Std.string(text);
    while (numChildren > 0) removeChildAt(0);
    drawn = 0;
    if (last == "") return;
    for (record in last.split("\n")) {
      var picture = draw(record);
      if (picture == null) continue;
      addChild(picture);
      drawn++;
    }
  }

  // A decimal integer, or null.
  static function integer(text:String):Null<Int> {
    var start = text.charCodeAt(0) == "-".code ? 1 : 0;
    if (text.length <= start || text.length > start + 6) return null;
    var value = 0;
    for (i in start...text.length) {
      var c = text.charCodeAt(i);
      if (c < "0".code || c > "9".code) return null;
      value = value * 10 + (c - "0".code);
    }
    return start == 1 ? -value : value;
  }

  static function hexDigit(c:Int):Int {
    if (c >= "0".code && c <= "9".code) return c - "0".code;
    if (c >= "A".code && c <= "F".code) return c - "A".code + 10;
    if (c >= "a".code && c <= "f".code) return c - "a".code + 10;
    return -1;
  }

  // The colours of the pixel text, or null when it is not all hexadecimal.
  static function colours(pixels:String, count:Int):Array<Int> {
    var out = new Array<Int>();
    for (p in 0...count) {
      var colour = 0;
      for (k in 0...6) {
        var d = hexDigit(pixels.charCodeAt(p * 6 + k));
        if (d < 0) return null;
        colour = colour * 16 + d;
      }
      out.push(colour);
    }
    return out;
  }

  // One record as a shape in pixel units, placed and scaled onto the stage.
  static function draw(record:String):Shape {
    var f = record.split(" ");
    if (f.length != 7) return null;
    var x = integer(f[0]), y = integer(f[1]), w = integer(f[2]), h = integer(f[3]);
    var columns = integer(f[4]), rows = integer(f[5]);
    if (x == null || y == null || w == null || h == null || columns == null || rows == null) return null;
    if (w < 1 || h < 1 || columns < 1 || rows < 1 || columns > MAX_SIDE || rows > MAX_SIDE) return null;
    if (columns * rows > MAX_CELLS || f[6].length != columns * rows * 6) return null;
    var colour = colours(f[6], columns * rows);
    if (colour == null) return null;
    var shape = new Shape();
    var g = shape.graphics;
    for (r in 0...rows) {
      var c = 0;
      while (c < columns) {
        var first = r * columns + c;
        var run = 1;
        while (c + run < columns && colour[first + run] == colour[first]) run++;
        var right = c + run < columns ? OVERLAP : 0.0;
        var down = r + 1 < rows ? OVERLAP : 0.0;
        g.beginFill(colour[first], 1.0);
        g.drawRect(c, r, run + right, 1 + down);
        g.endFill();
        c += run;
      }
    }
    shape.x = x;
    shape.y = y;
    shape.scaleX = w / columns;
    shape.scaleY = h / rows;
    return shape;
  }

  #if zelkor_test_bridge
  // Test builds: where each picture landed on the stage, in drawing order.
  public function report():String {
    var list = [];
    for (i in 0...numChildren) {
      var s = getChildAt(i);
      list.push('{"x":' + s.x + ',"y":' + s.y + ',"width":' + s.width + ',"height":' + s.height + '}');
    }
    return '{"drawn":' + drawn + ',"pictures":[' + list.join(",") + ']}';
  }
  #end
}
