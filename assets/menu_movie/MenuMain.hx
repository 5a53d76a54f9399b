// The movie's start-up: the image layer, above it the menu view (hidden),
// both on the root; calls kept from before this point are applied now.
class MenuMain {
  static function main() {
    flash.text.Font.registerFont(MenuFont);
    flash.text.Font.registerFont(MenuFontBold);
    var root = flash.Lib.current;
    var layer = new ImageLayer();
    var view = new MenuView();
    root.addChild(layer);
    root.addChild(view);
    RootCalls.attach(view, layer);
    #if zelkor_test_bridge
    TestBridge.install(root, view, layer);
    #end
  }
}
