// The menu view's layout, in movie units. The whole view is scaled by SCALE
// and moved by (OFFSET, OFFSET), so (X, Y) lands at (72, 72) on the stage.
class Layout {
  public static inline var X = 72;
  public static inline var Y = 72;
  public static inline var W = 450;
  public static inline var BANNER_H = 100;
  public static inline var SUB_H = 38;
  public static inline var ROW_H = 38;
  public static inline var PAD = 12;
  public static inline var MAX_ROWS = 10;
  public static inline var SCALE = 1.5;
  public static inline var OFFSET = -36;

  public static inline var BANNER = 0x1B4F8A;     // banner and separator
  public static inline var SUB_BG = 0x000000;     // bar background
  public static inline var ROW_BG = 0x000000;     // row background
  public static inline var HIGHLIGHT = 0xF0F0F0;  // selected row background
  public static inline var TEXT = 0xF0F0F0;       // normal text
  public static inline var TEXT_DARK = 0x101010;  // text on the selected row
  public static inline var SUB_TEXT = 0x8FB4E0;   // search line and counter
  public static inline var BOX_INNER = 0x202020;  // check box inside, rows not selected
  public static inline var ROW_ALPHA = 0.6;       // rows not selected, no-matches row, description

  public static inline var TITLE_DY = 25;         // title: below the banner's top
  public static inline var TITLE_H = 54;
  public static inline var TITLE_SIZE = 40;
  public static inline var BAR_TEXT_DY = 8;       // search line and counter: below the bar's top
  public static inline var BAR_TEXT_SIZE = 18;
  public static inline var BAR_TEXT_H = 26;
  public static inline var SEARCH_W = 336;
  public static inline var COUNTER_X = 420;
  public static inline var COUNTER_W = 90;
  public static inline var ROW_TEXT_DY = 7;       // row label and detail: below the row's top
  public static inline var ROW_TEXT_SIZE = 19;
  public static inline var ROW_TEXT_H = 28;
  public static inline var LABEL_W = 276;
  public static inline var DETAIL_X = 320;
  public static inline var DETAIL_W = 190;
  public static inline var VALUE_W = 164;         // a toggle's or sub-page's value: ends 6 before the box or arrow
  public static inline var ARROW_X = 490;         // sub-page arrow: in the check box's column
  public static inline var ARROW_W = 20;
  public static inline var LABEL_GAP = 8;         // at least this between a label and the value's text
  public static inline var BOX_X = 490;           // toggle check box: 20 x 20, 9 below the row's top
  public static inline var BOX_DY = 9;
  public static inline var BOX = 20;
  public static inline var BOX_IN = 16;
  public static inline var BOX_MARK = 10;
  public static inline var WIDE_TEXT_W = 426;     // no-matches text and description
  public static inline var SEPARATOR_DY = 4;      // separator: below the last row
  public static inline var SEPARATOR_H = 4;
  public static inline var DESCRIPTION_DY = 10;   // description text: below the separator's top
  public static inline var DESCRIPTION_SIZE = 17;
  public static inline var DESCRIPTION_EXTRA = 14; // background: the wrapped text's height plus this
}
