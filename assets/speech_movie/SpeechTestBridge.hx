// Test builds only (-D zelkor_test_bridge): zelkor_speech registered with
// ExternalInterface so a test page can call it on the player, and
// zelkor_inspect, which reports every text field with the font it draws
// with, its place and size and the size its text takes (laid out by the player) (a player that lacks a font falls back to its own without a word).
import flash.display.DisplayObjectContainer;
import flash.external.ExternalInterface;
import flash.text.Font;
import flash.text.TextField;

class SpeechTestBridge {
  static var root:DisplayObjectContainer;
  static var view:SpeechView;

  public static function install(r:DisplayObjectContainer, v:SpeechView):Void {
    root = r;
    view = v;
    if (!ExternalInterface.available) return;
    ExternalInterface.addCallback("zelkor_speech", function(a, b) SpeechCalls.show(a, b));
    ExternalInterface.addCallback("zelkor_inspect", inspect);
  }

  static function quote(s:String):String {
    var out = new StringBuf();
    out.add('"');
    for (i in 0...s.length) {
      var c = s.charCodeAt(i);
      if (c == '"'.code || c == "\\".code) {
        out.add("\\");
        out.addChar(c);
      } else if (c < 0x20) {
        out.add("\\u" + StringTools.hex(c, 4));
      } else {
        out.addChar(c);
      }
    }
    out.add('"');
    return out.toString();
  }

  static function hasGlyphs(name:String, text:String):Bool {
    for (font in Font.enumerateFonts(false))
      if (font.fontName == name && Std.string(font.fontStyle) != "bold") return font.hasGlyphs(text);
    return false;
  }

  static function inspect():String {
    var fonts = [for (font in Font.enumerateFonts(false))
      '{"name":' + quote(font.fontName) + ',"style":' + quote(Std.string(font.fontStyle)) + '}'];
    var list = [];
    for (i in 0...view.numChildren) {
      var child = view.getChildAt(i);
      if (!untyped __is__(child, TextField)) continue;
      var f:TextField = cast child;
      var format = f.length > 0 ? f.getTextFormat() : f.defaultTextFormat;
      var font = format.font == null ? "" : format.font;
      list.push('{"name":' + quote(f.name) + ',"visible":' + f.visible + ',"embedFonts":' + f.embedFonts
        + ',"font":' + quote(font) + ',"size":' + format.size + ',"text":' + quote(f.text) + ',"x":' + f.x
        + ',"y":' + f.y + ',"width":' + f.width + ',"height":' + f.height + ',"textWidth":' + f.textWidth
        + ',"textHeight":' + f.textHeight + ',"align":' + quote(Std.string(format.align))
        + ',"hasGlyphs":' + hasGlyphs(font, f.text) + '}');
    }
    return '{"fonts":[' + fonts.join(",") + '],"fields":[' + list.join(",") + '],"items":' + quote(view.last) + '}';
  }
}
