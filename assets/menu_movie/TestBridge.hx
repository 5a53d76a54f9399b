// Test builds only (-D zelkor_test_bridge): the root functions registered
// with ExternalInterface so a test page can call them on the player, and
// zelkor_inspect, which reports every text field on the display list with
// the font it draws with, since a player that lacks a font falls back to its
// own without saying so on screen.
import flash.display.DisplayObject;
import flash.display.DisplayObjectContainer;
import flash.external.ExternalInterface;
import flash.text.Font;
import flash.text.TextField;

class TestBridge {
  static var root:DisplayObjectContainer;
  static var view:MenuView;
  static var layer:ImageLayer;

  public static function install(r:DisplayObjectContainer, v:MenuView, l:ImageLayer):Void {
    root = r;
    view = v;
    layer = l;
    if (!ExternalInterface.available) return;
    ExternalInterface.addCallback("zelkor_set", function(a, b, c, d, e, f, g, h) {
      RootCalls.set(a, b, c, d, e, f, g, h);
    });
    ExternalInterface.addCallback("zelkor_hide", function() RootCalls.hide());
    ExternalInterface.addCallback("zelkor_images", function(t) RootCalls.images(t));
    ExternalInterface.addCallback("zelkor_inspect", inspect);
    ExternalInterface.addCallback("zelkor_inspect_images", function() return layer.report());
    // The views taken away and handed back, as before and at the start-up.
    ExternalInterface.addCallback("zelkor_test_detach", function() RootCalls.detach());
    ExternalInterface.addCallback("zelkor_test_attach", function() RootCalls.attach(view, layer));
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

  static function fields(node:DisplayObjectContainer, out:Array<String>):Void {
    for (i in 0...node.numChildren) {
      var child:DisplayObject = node.getChildAt(i);
      if (untyped __is__(child, TextField)) {
        var f:TextField = cast child;
        // An empty field has no runs: its default format is what it draws with.
        var format = f.length > 0 ? f.getTextFormat() : f.defaultTextFormat;
        out.push('{"name":' + quote(f.name) + ',"visible":' + f.visible + ',"embedFonts":' + f.embedFonts
          + ',"font":' + quote(format.font == null ? "" : format.font) + ',"bold":' + (format.bold == true)
          + ',"size":' + format.size + ',"text":' + quote(f.text) + ',"x":' + f.x + ',"y":' + f.y
          + ',"width":' + f.width + ',"textWidth":' + f.textWidth + ',"textHeight":' + f.textHeight + ',"color":' + f.textColor
          + ',"hasGlyphs":' + hasGlyphs(format.font, format.bold == true, f.text) + '}');
      } else if (untyped __is__(child, DisplayObjectContainer)) {
        fields(cast child, out);
      }
    }
  }

  // Whether an embedded font of that name and weight holds every character.
  static function hasGlyphs(name:String, bold:Bool, text:String):Bool {
    for (font in Font.enumerateFonts(false))
      if (font.fontName == name && (Std.string(font.fontStyle) == "bold") == bold) return font.hasGlyphs(text);
    return false;
  }

  static function inspect():String {
    var fonts = [for (font in Font.enumerateFonts(false))
      '{"name":' + quote(font.fontName) + ',"style":' + quote(Std.string(font.fontStyle)) + ',"type":'
        + quote(Std.string(font.fontType)) + '}'];
    var list = [];
    fields(root, list);
    return '{"fonts":[' + fonts.join(",") + '],"fields":[' + list.join(",") + '],"view":{"visible":' + view.visible
      + ',"x":' + view.x + ',"y":' + view.y + ',"scaleX":' + view.scaleX + ',"scaleY":' + view.scaleY + '},"images":'
      + quote(layer.last) + '}';
  }
}
