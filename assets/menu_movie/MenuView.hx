// The menu view: banner with the title, the bar with the search line and the
// counter, up to ten rows, the no-matches row and the description, drawn by
// zelkor_set from its eight arguments (see apply). Hidden until the first
// zelkor_set, hidden again by zelkor_hide. Every one-line text is fitted to
// its field (TextFit); a row's label also stays clear of its value's text.
import flash.display.Shape;
import flash.display.Sprite;
import flash.text.TextField;
import flash.text.TextFieldAutoSize;
import flash.text.TextFormat;
import flash.text.TextFormatAlign;
import Layout.*;

class MenuView extends Sprite {
  var shapes:Shape;
  var title:TextField;
  var search:TextField;
  var counter:TextField;
  var labels:Array<TextField> = [];
  var details:Array<TextField> = [];
  var arrows:Array<TextField> = [];
  var noMatches:TextField;
  var description:TextField;

  public function new() {
    super();
    visible = false;
    x = OFFSET;
    y = OFFSET;
    scaleX = SCALE;
    scaleY = SCALE;
    mouseEnabled = false;
    mouseChildren = false;
    shapes = new Shape();
    addChild(shapes);
    title = field("title", X, Y + TITLE_DY, W, TITLE_H, TITLE_SIZE, true, TextFormatAlign.CENTER);
    search = field("search", X + PAD, 0, SEARCH_W, BAR_TEXT_H, BAR_TEXT_SIZE, false, TextFormatAlign.LEFT);
    counter = field("counter", COUNTER_X, 0, COUNTER_W, BAR_TEXT_H, BAR_TEXT_SIZE, false, TextFormatAlign.RIGHT);
    for (i in 0...MAX_ROWS) {
      labels.push(field("label" + i, X + PAD, 0, LABEL_W, ROW_TEXT_H, ROW_TEXT_SIZE, false, TextFormatAlign.LEFT));
      details.push(field("detail" + i, DETAIL_X, 0, DETAIL_W, ROW_TEXT_H, ROW_TEXT_SIZE, false, TextFormatAlign.RIGHT));
      arrows.push(field("arrow" + i, ARROW_X, 0, ARROW_W, ROW_TEXT_H, ROW_TEXT_SIZE, false, TextFormatAlign.RIGHT));
    }
    noMatches = field("noMatches", X + PAD, 0, WIDE_TEXT_W, ROW_TEXT_H, ROW_TEXT_SIZE, false, TextFormatAlign.LEFT);
    description = field("description", X + PAD, 0, WIDE_TEXT_W, ROW_TEXT_H, DESCRIPTION_SIZE, false, TextFormatAlign.LEFT);
    description.multiline = true;
    description.wordWrap = true;
    description.autoSize = TextFieldAutoSize.LEFT;
  }

  function field(name:String, fx:Float, fy:Float, fw:Float, fh:Float, size:Int, bold:Bool, align:TextFormatAlign):TextField {
    var f = new TextField();
    f.name = name;
    f.embedFonts = true;
    f.selectable = false;
    f.mouseEnabled = false;
    var format = new TextFormat(bold ? new MenuFontBold().fontName : new MenuFont().fontName, size, TEXT, bold);
    format.align = align;
    f.defaultTextFormat = format;
    f.x = fx;
    f.y = fy;
    f.width = fw;
    f.height = fh;
    f.visible = false;
    addChild(f);
    return f;
  }

  // A one-line text, fitted to the field (its own size at most).
  static function show(f:TextField, text:String, color:Int, fy:Float, size:Int):Void {
    TextFit.fit(f, text, size);
    place(f, color, fy);
  }

  static function place(f:TextField, color:Int, fy:Float):Void {
    f.textColor = color;
    f.y = fy;
    f.visible = true;
  }

  // Where the text of a right-aligned field begins.
  static function textLeft(f:TextField):Float {
    return f.x + f.width - TextFit.GUTTER - f.textWidth;
  }

  static function text(value:Dynamic):String {
    return value == null ? "" : Std.string(value);
  }

  function rect(color:Int, alpha:Float, rx:Float, ry:Float, rw:Float, rh:Float):Void {
    shapes.graphics.beginFill(color, alpha);
    shapes.graphics.drawRect(rx, ry, rw, rh);
    shapes.graphics.endFill();
  }

  // The arguments of zelkor_set, in its order: title, search text (null: the
  // page has no search field), counter text, rows text (lines of kind, tab,
  // label, tab, value), selected row in the window (-1: no rows), the
  // selected row's description, the search label, the no-matches text.
  public function apply(titleText:Dynamic, searchText:Dynamic, counterText:Dynamic, rowsText:Dynamic,
      selected:Dynamic, descriptionText:Dynamic, searchLabel:Dynamic, noMatchesText:Dynamic):Void {
    var g = shapes.graphics;
    g.clear();
    var top:Float = Y;

    rect(BANNER, 1, X, top, W, BANNER_H);
    show(title, text(titleText), TEXT, top + TITLE_DY, TITLE_SIZE);
    top += BANNER_H;

    rect(SUB_BG, 1, X, top, W, SUB_H);
    var label = searchLabel == null ? "Search:" : text(searchLabel);
    // The edit line keeps its end (the cursor and what was typed last) in sight.
    if (searchText == null) TextFit.fit(search, "", BAR_TEXT_SIZE)
    else TextFit.fitKeepingEnd(search, label + " ", text(searchText) + "_", BAR_TEXT_SIZE);
    place(search, SUB_TEXT, top + BAR_TEXT_DY);
    show(counter, text(counterText), SUB_TEXT, top + BAR_TEXT_DY, BAR_TEXT_SIZE);
    top += SUB_H;

    var lines = text(rowsText) == "" ? [] : text(rowsText).split("\n");
    var chosen:Int = selected == null ? -1 : Std.int(selected);
    var drawn = lines.length < MAX_ROWS ? lines.length : MAX_ROWS;
    for (i in 0...MAX_ROWS) {
      if (i >= drawn) {
        labels[i].visible = false;
        details[i].visible = false;
        arrows[i].visible = false;
        continue;
      }
      var parts = lines[i].split("\t");
      var kind = parts.length > 0 ? parts[0] : "";
      var rowLabel = parts.length > 1 ? parts[1] : "";
      var value = parts.length > 2 ? parts[2] : "";
      var isSelected = i == chosen;
      var color = isSelected ? TEXT_DARK : TEXT;
      if (isSelected) rect(HIGHLIGHT, 1, X, top, W, ROW_H) else rect(ROW_BG, ROW_ALPHA, X, top, W, ROW_H);
      var toggle = kind == "0" || kind == "1";
      var subPage = kind == "s";
      // The value: in the whole detail column, or before the box or arrow.
      var detail = details[i];
      detail.width = toggle || subPage ? VALUE_W : DETAIL_W;
      if (value == "") detail.visible = false else show(detail, value, color, top + ROW_TEXT_DY, ROW_TEXT_SIZE);
      var labelRight = value == "" ? X + PAD + LABEL_W : Math.min(X + PAD + LABEL_W, textLeft(detail) - LABEL_GAP);
      labels[i].width = labelRight - labels[i].x;
      show(labels[i], rowLabel, color, top + ROW_TEXT_DY, ROW_TEXT_SIZE);
      if (subPage) show(arrows[i], "\u203A", color, top + ROW_TEXT_DY, ROW_TEXT_SIZE) else arrows[i].visible = false;
      if (toggle) {
        var bx = BOX_X, by = top + BOX_DY;
        rect(color, 1, bx, by, BOX, BOX);
        var inset = (BOX - BOX_IN) / 2;
        rect(isSelected ? HIGHLIGHT : BOX_INNER, 1, bx + inset, by + inset, BOX_IN, BOX_IN);
        if (kind == "1") {
          var mark = (BOX - BOX_MARK) / 2;
          rect(color, 1, bx + mark, by + mark, BOX_MARK, BOX_MARK);
        }
      }
      top += ROW_H;
    }

    if (drawn == 0) {
      rect(ROW_BG, ROW_ALPHA, X, top, W, ROW_H);
      show(noMatches, noMatchesText == null ? "No matches" : text(noMatchesText), TEXT, top + ROW_TEXT_DY, ROW_TEXT_SIZE);
      top += ROW_H;
    } else {
      noMatches.visible = false;
    }

    var about = text(descriptionText);
    if (about != "") {
      var separator = top + SEPARATOR_DY;
      rect(BANNER, 1, X, separator, W, SEPARATOR_H);
      // Wrapped over as many lines as it needs, never shortened.
      description.text = about;
      place(description, TEXT, separator + DESCRIPTION_DY);
      rect(ROW_BG, ROW_ALPHA, X, separator + SEPARATOR_H, W, description.textHeight + DESCRIPTION_EXTRA);
    } else {
      description.visible = false;
    }
    visible = true;
  }

  public function hide():Void {
    visible = false;
  }
}
