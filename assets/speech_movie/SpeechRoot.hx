// Build macro applied to the class the movie's root is made from (its class
// is sealed, so the root function is declared as a method and exists from
// the moment the root does): zelkor_speech(font, items), handed to
// SpeechCalls.
import haxe.macro.Context;
import haxe.macro.Expr;

class SpeechRoot {
  public static macro function build():Array<Field> {
    var fields = Context.getBuildFields();
    fields.push({
      name: "zelkor_speech",
      access: [APublic],
      pos: Context.currentPos(),
      kind: FFun({
        args: [for (n in ["font", "items"]) {name: n, type: macro:Dynamic, opt: true, value: macro null}],
        ret: macro:Void,
        expr: macro SpeechCalls.show(font, items)
      })
    });
    return fields;
  }
}
