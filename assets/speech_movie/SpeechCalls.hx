// Where zelkor_speech lands. A call that comes before the view exists is
// kept (the last one) and applied when attach() hands the view over.
class SpeechCalls {
  static var view:SpeechView;
  static var pending:Array<Dynamic>;

  public static function attach(v:SpeechView):Void {
    view = v;
    if (pending != null) {
      var a = pending;
      pending = null;
      view.apply(a[0], a[1]);
    }
  }

  public static function show(font:Dynamic, items:Dynamic):Void {
    if (view != null) {
      view.apply(font, items);
      return;
    }
    pending = [font, items];
  }
}
