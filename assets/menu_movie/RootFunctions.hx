// Build macro applied to the class the movie's root is made from. The root's
// class is sealed, so functions assigned at run time would be refused; the
// three root functions are declared here as its methods instead, and exist
// from the moment the root does. Each one hands its arguments to RootCalls,
// which keeps a call that comes before the views exist.
import haxe.macro.Context;
import haxe.macro.Expr;

class RootFunctions {
  public static macro function build():Array<Field> {
    var fields = Context.getBuildFields();
    var added:Array<Field> = [
      {
        name: "zelkor_set",
        access: [APublic],
        pos: Context.currentPos(),
        kind: FFun({
          args: [for (n in ["title", "search", "counter", "rows", "selected", "description", "searchLabel", "noMatches"])
            {name: n, type: macro:Dynamic, opt: true, value: macro null}],
          ret: macro:Void,
          expr: macro RootCalls.set(title, search, counter, rows, selected, description, searchLabel, noMatches)
        })
      },
      {
        name: "zelkor_hide",
        access: [APublic],
        pos: Context.currentPos(),
        kind: FFun({args: [], ret: macro:Void, expr: macro RootCalls.hide()})
      },
      {
        name: "zelkor_images",
        access: [APublic],
        pos: Context.currentPos(),
        kind: FFun({
          args: [{name: "text", type: macro:Dynamic, opt: true, value: macro null}],
          ret: macro:Void,
          expr: macro RootCalls.images(text)
        })
      }
    ];
    return fields.concat(added);
  }
}
