// The speech movie's start-up: the menu movie's embedded fonts, one view of
// the speech lines on the root; a call kept from before this point is
// applied now.
class SpeechMain {
  static function main() {
    flash.text.Font.registerFont(MenuFont);
    flash.text.Font.registerFont(MenuFontBold);
    var root = flash.Lib.current;
    var view = new SpeechView();
    root.addChild(view);
    SpeechCalls.attach(view);
    #if zelkor_test_bridge
    SpeechTestBridge.install(root, view);
    #end
  }
}
