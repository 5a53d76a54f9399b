// Build macro for the two embedded font classes: both embed the same glyph
// range, read from assets/menu_glyph_range.txt (one line), so the translations
// and the movie can be checked against one definition. The font files come
// from the build (-D menu_font=..., -D menu_font_bold=...).
import haxe.macro.Context;
import haxe.macro.Expr;

class FontEmbed {
  public static macro function embed(define:String, bold:Bool):Array<Field> {
    var file = Context.definedValue(define);
    if (file == null) Context.error("the build must define " + define + " (a .ttf file)", Context.currentPos());
    var rangeFile = Context.definedValue("menu_glyph_range");
    if (rangeFile == null) Context.error("the build must define menu_glyph_range", Context.currentPos());
    // Only the line end is cut: a blank inside the range is a glyph.
    var range = sys.io.File.getContent(rangeFile).split("\n")[0].split("\r")[0];
    var pos = Context.currentPos();
    var params:Array<Expr> = [macro $v{file}, macro $v{range}];
    if (bold) params.push(macro {fontWeight: "bold"});
    Context.getLocalClass().get().meta.add(":font", params, pos);
    return null;
  }
}
