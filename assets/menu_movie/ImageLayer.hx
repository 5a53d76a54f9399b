// The image layer below the menu view, for the image overlay. It keeps the
// text of the last zelkor_images call; the overlay that fills it with
// pictures reads it from here.
import flash.display.Sprite;

class ImageLayer extends Sprite {
  public var last(default, null):String = "";

  public function new() {
    super();
    mouseEnabled = false;
    mouseChildren = false;
  }

  public function apply(text:Dynamic):Void {
    last = text == null ? "" : Std.string(text);
  }
}
