// Where the root functions land. A call that comes before the views exist
// (the game may call as soon as the root is there) is kept, the last of each
// kind, and applied when attach() hands over the views.
class RootCalls {
  static var view:MenuView;
  static var layer:ImageLayer;
  static var pendingSet:Array<Dynamic>;
  static var pendingHide = false;
  static var pendingImages:Dynamic;
  static var hasPendingImages = false;

  public static function attach(menu:MenuView, images:ImageLayer):Void {
    view = menu;
    layer = images;
    if (pendingSet != null) {
      var a = pendingSet;
      pendingSet = null;
      view.apply(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    }
    if (pendingHide) view.hide();
    pendingHide = false;
    if (hasPendingImages) layer.apply(pendingImages);
    hasPendingImages = false;
    pendingImages = null;
  }

  #if zelkor_test_bridge
  // Test builds: back to the state before the views existed.
  public static function detach():Void {
    view = null;
    layer = null;
  }
  #end

  public static function set(title:Dynamic, search:Dynamic, counter:Dynamic, rows:Dynamic, selected:Dynamic,
      description:Dynamic, searchLabel:Dynamic, noMatches:Dynamic):Void {
    if (view != null) {
      view.apply(title, search, counter, rows, selected, description, searchLabel, noMatches);
      return;
    }
    pendingSet = [title, search, counter, rows, selected, description, searchLabel, noMatches];
    pendingHide = false;
  }

  public static function hide():Void {
    if (view != null) {
      view.hide();
      return;
    }
    pendingSet = null;
    pendingHide = true;
  }

  public static function images(text:Dynamic):Void {
    if (layer != null) {
      layer.apply(text);
      return;
    }
    pendingImages = text;
    hasPendingImages = true;
  }
}
