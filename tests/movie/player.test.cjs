// The menu movie in a real Flash-format player (the npm player in headless
// Chromium): argument lists of zelkor_set are played into the test variant
// of the movie, and what is drawn is checked against the menu's layout by
// the pixels of a screenshot and by what the movie reports about its text
// fields. Screenshots are kept in the artifacts folder.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const { openTestPlayer, recordedArgs } = require(path.join(process.env.ZK_MOVIE_TOOLS, 'movie_player.cjs'));

const work = process.env.ZK_MOVIE_WORK;          // site/ and artifacts/ live here
const replayFile = process.env.ZK_MOVIE_REPLAY;  // calls recorded by the harness, optional
const artifacts = path.join(work, 'artifacts');

// [SECTION] Layout of the menu view (movie units), and where it lands on the stage.
const L = {
  X: 72, Y: 72, W: 450, BANNER_H: 100, SUB_H: 38, ROW_H: 38, SCALE: 1.5, OFFSET: -36,
  BANNER: 0x1b4f8a, HIGHLIGHT: 0xf0f0f0, TEXT: 0xf0f0f0, TEXT_DARK: 0x101010, SUB_TEXT: 0x8fb4e0,
  BOX_INNER: 0x202020, ROWS_TOP: 210, BOX_X: 490, BOX_DY: 9,
};
const PAGE_BG = 0x3a5a40;  // the page behind the player shows through the 0.6 rows
const stage = (v) => v * L.SCALE + L.OFFSET;
const blend = (fg, alpha, bg) => [16, 8, 0].map((s) =>
  Math.round(((fg >> s) & 255) * alpha + ((bg >> s) & 255) * (1 - alpha)));
const rgb = (c) => [(c >> 16) & 255, (c >> 8) & 255, c & 255];
const DIM_ROW = blend(0x000000, 0.6, PAGE_BG);
const rowTop = (i) => L.ROWS_TOP + i * L.ROW_H;

// [SECTION] The player.
let player;
let page;

before(async () => {
  player = await openTestPlayer();
  page = player.page;
});

after(async () => {
  if (player) await player.close();
});

// [SECTION] Driving the movie and reading what it drew.
const call = (fn, args) => player.call(fn, args);
const inspect = () => player.inspect();

// Waits for the player to draw, keeps the screenshot (the part of the stage
// the menu can cover), and decodes it once with the browser's own image
// decoder; returns a pixel reader over it.
const SHOT = { x: 0, y: 0, width: 800, height: 1080 };
async function shot(name) {
  const png = await player.screenshot(path.join(artifacts, name + '.png'), SHOT);
  await page.evaluate(async (data) => {
    const blob = await (await fetch('data:image/png;base64,' + data)).blob();
    const bitmap = await createImageBitmap(blob);
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    window.shotPixels = ctx.getImageData(0, 0, bitmap.width, bitmap.height);
  }, png.toString('base64'));
  return {
    async at(x, y) {
      return page.evaluate(([px, py]) => {
        const img = window.shotPixels;
        const i = (py * img.width + px) * 4;
        return Array.from(img.data.slice(i, i + 3));
      }, [Math.round(x), Math.round(y)]);
    },
    // How many pixels of the movie-unit rectangle lie within `tol` of colour c.
    async count(rect, c, tol = 40) {
      return page.evaluate(([r, want, t]) => {
        const img = window.shotPixels;
        let n = 0;
        for (let y = r[1]; y < r[1] + r[3]; y++)
          for (let x = r[0]; x < r[0] + r[2]; x++) {
            const i = (y * img.width + x) * 4;
            if (Math.abs(img.data[i] - want[0]) <= t && Math.abs(img.data[i + 1] - want[1]) <= t
                && Math.abs(img.data[i + 2] - want[2]) <= t) n++;
          }
        return n;
      }, [[Math.round(stage(rect[0])), Math.round(stage(rect[1])),
        Math.round(rect[2] * L.SCALE), Math.round(rect[3] * L.SCALE)], rgb(c), tol]);
    },
  };
}

function near(got, want, what, tol = 3) {
  const w = Array.isArray(want) ? want : rgb(want);
  assert.ok(got.every((v, i) => Math.abs(v - w[i]) <= tol), `${what}: got rgb(${got}) want rgb(${w})`);
}

const at = (s, x, y) => s.at(stage(x), stage(y));
const field = (report, name) => report.fields.find((f) => f.name === name);

// Every text field on the display list draws with an embedded font that has
// every character it shows (a player without the font falls back silently).
function assertEmbeddedFonts(report) {
  const embedded = report.fonts.filter((f) => f.type === 'embedded');
  assert.ok(embedded.some((f) => f.name === 'DejaVu Sans' && f.style === 'regular'), JSON.stringify(report.fonts));
  assert.ok(embedded.some((f) => f.name === 'DejaVu Sans Bold' && f.style === 'bold'), JSON.stringify(report.fonts));
  assert.ok(report.fields.length >= 25, `only ${report.fields.length} text fields`);
  for (const f of report.fields) {
    assert.equal(f.embedFonts, true, `${f.name} does not use embedded fonts`);
    assert.ok(embedded.some((e) => e.name === f.font && (e.style === 'bold') === f.bold),
      `${f.name} uses "${f.font}" bold=${f.bold}, which is not embedded`);
    if (f.visible) assert.equal(f.hasGlyphs, true, `${f.name}: the font lacks glyphs of "${f.text}"`);
  }
}

const ROWS = ['0\tClean frame\t', '1\tSound\ton', 'a\tTake screenshot\tPause', 's\tPictavo\t'].join('\n');

// [SECTION] Layout.
test('a page with toggles, a button, a sub-page and a description', async () => {
  await call('zelkor_set', ['Photo/Screenshot', null, '2/4', ROWS, 1, 'Plays a sound when a picture is saved.',
    'Search:', 'No matches']);
  const s = await shot('layout_en');
  const r = await inspect();
  assertEmbeddedFonts(r);
  assert.deepEqual(r.view, { visible: true, x: -36, y: -36, scaleX: 1.5, scaleY: 1.5 });

  // Banner in its colour, its corner at (72, 72) on the stage; the bar black.
  near(await s.at(72, 72), L.BANNER, 'banner top-left');
  near(await s.at(70, 72), PAGE_BG, 'left of the banner');
  near(await s.at(72, 70), PAGE_BG, 'above the banner');
  near(await at(s, 74, 170), L.BANNER, 'banner bottom');
  near(await at(s, 520, 100), L.BANNER, 'banner right');
  near(await s.at(stage(522) + 2, 100), PAGE_BG, 'right of the banner');
  near(await at(s, 74, 174), 0x000000, 'bar');
  near(await at(s, 74, 208), 0x000000, 'bar bottom');
  assert.deepEqual([field(r, 'title').text, field(r, 'title').bold, field(r, 'title').size], ['Photo/Screenshot', true, 40]);
  assert.ok(await s.count([L.X, 97, 450, 54], L.TEXT) > 200, 'title drawn in white');
  assert.deepEqual([field(r, 'counter').text, field(r, 'search').text], ['2/4', '']);
  // Where the fields sit, in movie units: title across the banner 25 below
  // its top, search line from 84 (336 wide) and counter from 420 (90 wide)
  // 8 below the bar's top.
  const place = (name) => { const f = field(r, name); return [f.x, f.y, f.width]; };
  assert.deepEqual(place('title'), [72, 97, 450]);
  assert.deepEqual(place('search'), [84, 180, 336]);
  assert.deepEqual(place('counter'), [420, 180, 90]);
  assert.deepEqual(place('detail2'), [320, rowTop(2) + 7, 190]);

  // Rows at 38-unit steps; the selected one in white with dark text.
  for (let i = 0; i < 4; i++) {
    const want = i === 1 ? rgb(L.HIGHLIGHT) : DIM_ROW;
    near(await at(s, 74, rowTop(i) + 1), want, `row ${i} top`);
    near(await at(s, 74, rowTop(i) + 37), want, `row ${i} bottom`);
    assert.equal(field(r, 'label' + i).y, rowTop(i) + 7);
    assert.equal(field(r, 'label' + i).color, i === 1 ? L.TEXT_DARK : L.TEXT);
  }
  near(await at(s, 74, rowTop(4) + 2), PAGE_BG, 'the gap above the separator');
  assert.ok(await s.count([84, rowTop(1) + 7, 200, 24], L.TEXT_DARK) > 50, 'selected label drawn dark');
  assert.equal(field(r, 'label4').visible, false);

  // Check boxes: outer square in the text colour, the inner one, the mark for "1".
  const box = (i) => [L.BOX_X, rowTop(i) + L.BOX_DY];
  const [b0x, b0y] = box(0);
  near(await at(s, b0x + 1, b0y + 1), L.TEXT, 'box 0 edge');
  near(await at(s, b0x + 3, b0y + 3), L.BOX_INNER, 'box 0 inside');
  near(await at(s, b0x + 10, b0y + 10), L.BOX_INNER, 'box 0 has no mark');
  const [b1x, b1y] = box(1);
  near(await at(s, b1x + 1, b1y + 1), L.TEXT_DARK, 'box 1 edge on the selected row');
  near(await at(s, b1x + 3, b1y + 3), L.HIGHLIGHT, 'box 1 inside on the selected row');
  near(await at(s, b1x + 10, b1y + 10), L.TEXT_DARK, 'box 1 mark');
  assert.equal(field(r, 'detail0').visible, false);
  assert.equal(field(r, 'detail1').visible, false);

  // The button's value and the sub-page's arrow on the right.
  assert.equal(field(r, 'detail2').text, 'Pause');
  assert.equal(field(r, 'detail3').text, '\u203a');
  assert.ok(await s.count([490, rowTop(3) + 7, 20, 24], L.TEXT) > 5, 'arrow drawn');
  assert.equal(await s.count([320, rowTop(0) + 7, 160, 24], L.TEXT), 0, 'no detail on a toggle');

  // Separator 4 below the last row, then the description on its background.
  const sep = rowTop(4) + 4;
  near(await at(s, 74, sep + 2), L.BANNER, 'separator');
  const d = field(r, 'description');
  assert.equal(d.y, sep + 10);
  const bgBottom = sep + 4 + d.textHeight + 14;
  near(await s.at(stage(74), stage(bgBottom) - 2), DIM_ROW, 'description background bottom');
  near(await s.at(stage(74), stage(bgBottom) + 2), PAGE_BG, 'below the description');
});


test('a search line with its cursor and a long wrapped description', async () => {
  const about = 'A longer description that does not fit on one line of the menu, so the movie wraps it '
    + 'onto more lines and grows its background to match.';
  await call('zelkor_set', ['Find', 'ab', '1/1', 'a\tabc\t', 0, about, 'Search:', 'No matches']);
  const s = await shot('search_wrapped');
  const r = await inspect();
  assertEmbeddedFonts(r);
  assert.equal(field(r, 'search').text, 'Search: ab_');
  assert.ok(await s.count([84, 180, 150, 24], L.SUB_TEXT) > 30, 'search line drawn in its colour');
  const d = field(r, 'description');
  assert.ok(d.textHeight > 40, `wrapped to more lines (${d.textHeight})`);
  const sep = rowTop(1) + 4;
  const bgBottom = sep + 4 + d.textHeight + 14;
  near(await s.at(stage(74), stage(bgBottom) - 2), DIM_ROW, 'background as tall as the text');
  near(await s.at(stage(74), stage(bgBottom) + 2), PAGE_BG, 'and no taller');
});

test('a page without rows shows the no-matches row and a label of its own', async () => {
  await call('zelkor_set', ['Find', '', '0/0', '', -1, '', 'Suche:', 'Keine Treffer']);
  const s = await shot('no_matches');
  const r = await inspect();
  assertEmbeddedFonts(r);
  assert.equal(field(r, 'search').text, 'Suche: _');
  assert.deepEqual([field(r, 'noMatches').visible, field(r, 'noMatches').text], [true, 'Keine Treffer']);
  near(await at(s, 74, rowTop(0) + 2), DIM_ROW, 'the no-matches row');
  near(await at(s, 74, rowTop(1) + 2), PAGE_BG, 'nothing below it');
  for (let i = 0; i < 10; i++) assert.equal(field(r, 'label' + i).visible, false);
  assert.equal(field(r, 'description').visible, false);
});

test('null labels fall back to the built-in texts', async () => {
  await call('zelkor_set', ['Find', 'x', '0/0', '', -1, '', null, null]);
  const r = await inspect();
  assert.equal(field(r, 'search').text, 'Search: x_');
  assert.equal(field(r, 'noMatches').text, 'No matches');
});

test('ten rows at most, at 38-unit steps', async () => {
  const lines = Array.from({ length: 12 }, (_, i) => `a\tRow ${i}\t${i}`).join('\n');
  await call('zelkor_set', ['Long', null, '10/12', lines, 9, '', 'Search:', 'No matches']);
  const s = await shot('ten_rows');
  const r = await inspect();
  for (let i = 0; i < 10; i++) assert.equal(field(r, 'label' + i).text, `Row ${i}`);
  near(await at(s, 74, rowTop(9) + 1), L.HIGHLIGHT, 'tenth row selected');
  near(await s.at(stage(74), stage(rowTop(9)) - 2), DIM_ROW, 'ninth row above it');
  near(await at(s, 74, rowTop(10) + 6), PAGE_BG, 'no eleventh row');
});

// [SECTION] Languages of the translations: the fonts carry their letters.
const LANGUAGES = [
  ['en', 'Photo/Screenshot', 'Take screenshot', 'Search:', 'No matches'],
  ['ru', 'Фото/Скриншот', 'Сделать снимок экрана', 'Поиск:', 'Ничего не найдено'],
  ['el', 'Φωτογραφία', 'Λήψη στιγμιότυπου', 'Αναζήτηση:', 'Κανένα αποτέλεσμα'],
  ['vi', 'Ảnh/Chụp màn hình', 'Chụp ảnh màn hình', 'Tìm kiếm:', 'Không có kết quả'],
];
for (const [lang, title, label, searchLabel, none] of LANGUAGES) {
  test(`texts in ${lang} are drawn with the embedded fonts`, async () => {
    await call('zelkor_set', [title, 'ä', '1/2', `a\t${label}\t«ß»\n1\t${none}\t`, 0, label, searchLabel, none]);
    const s = await shot('language_' + lang);
    const r = await inspect();
    assertEmbeddedFonts(r);
    assert.equal(field(r, 'title').text, title);
    assert.equal(field(r, 'label0').text, label);
    assert.equal(field(r, 'search').text, `${searchLabel} ä_`);
    assert.ok(await s.count([72, 97, 450, 54], L.TEXT) > 150, 'title drawn');
    assert.ok(await s.count([84, rowTop(0) + 7, 270, 24], L.TEXT_DARK) > 40, 'label drawn');
    assert.ok(await s.count([84, rowTop(1) + 7, 270, 24], L.TEXT) > 40, 'second label drawn');
  });
}

// [SECTION] Hiding.
test('zelkor_hide takes the menu off the stage', async () => {
  await call('zelkor_set', ['Photo/Screenshot', null, '1/1', 'a\tx\t', 0, '', 'Search:', 'No matches']);
  await call('zelkor_hide', []);
  const s = await shot('hidden');
  const r = await inspect();
  assert.equal(r.view.visible, false);
  near(await s.at(80, 80), PAGE_BG, 'banner gone');
  near(await at(s, 74, rowTop(0) + 2), PAGE_BG, 'row gone');
});

// [SECTION] Calls that come before the views exist.
test('calls made before the views exist are kept, the last of each kind, and applied when they come', async () => {
  await call('zelkor_hide', []);
  await call('zelkor_test_detach', []);
  await call('zelkor_set', ['Early', null, '1/1', 'a\tfirst\t', 0, '', 'Search:', 'No matches']);
  await call('zelkor_set', ['Earlier kept?', null, '1/1', 'a\tsecond\t', 0, '', 'Search:', 'No matches']);
  await call('zelkor_images', ['pictures']);
  let r = await inspect();
  assert.equal(r.view.visible, false, 'nothing drawn before the views exist');
  assert.equal(r.images, '');
  await call('zelkor_test_attach', []);
  r = await inspect();
  assert.equal(r.view.visible, true);
  assert.equal(field(r, 'title').text, 'Earlier kept?');
  assert.equal(field(r, 'label0').text, 'second');
  assert.equal(r.images, 'pictures');

  // A hide after a set, both early: hidden when the views come.
  await call('zelkor_test_detach', []);
  await call('zelkor_set', ['Gone', null, '1/1', 'a\tx\t', 0, '', 'Search:', 'No matches']);
  await call('zelkor_hide', []);
  await call('zelkor_test_attach', []);
  r = await inspect();
  assert.equal(r.view.visible, false);
  assert.equal(field(r, 'title').text, 'Earlier kept?', 'the set before the hide was dropped');
});

// [SECTION] Calls the harness recorded from the real library.
test('the argument lists the library sent are drawn as sent', { skip: !replayFile && 'no recorded calls' }, async () => {
  const recorded = JSON.parse(fs.readFileSync(replayFile, 'utf8')).filter((c) => c.outcome === 'done');
  assert.ok(recorded.length > 0);
  for (const [n, c] of recorded.entries()) {
    const args = recordedArgs(c);
    await call(c.function, args);
    const s = await shot(`replay_${String(n).padStart(2, '0')}_${c.function}`);
    const r = await inspect();
    assertEmbeddedFonts(r);
    if (c.function === 'zelkor_hide') {
      assert.equal(r.view.visible, false);
      continue;
    }
    assert.equal(r.view.visible, true);
    assert.equal(field(r, 'title').text, args[0]);
    assert.equal(field(r, 'counter').text, args[2]);
    const lines = args[3] === '' ? [] : args[3].split('\n');
    for (let i = 0; i < 10; i++) {
      const f = field(r, 'label' + i);
      assert.equal(f.visible, i < lines.length, `label ${i}`);
      if (i < lines.length) assert.equal(f.text, lines[i].split('\t')[1]);
    }
    assert.equal(field(r, 'noMatches').visible, lines.length === 0);
    if (args[4] >= 0) near(await at(s, 74, rowTop(args[4]) + 1), L.HIGHLIGHT, `call ${n}: selected row`);
  }
});

// [SECTION] The player's console.
test('the player logged no error', () => {
  const consoleLines = player.consoleLines;
  const bad = consoleLines.filter((l) => l.type === 'error' || l.type === 'pageerror'
    || /ERROR|Unknown device font|panic/i.test(l.text));
  assert.deepEqual(bad, []);
  assert.ok(consoleLines.some((l) => /Ruffle instance created|Loading SWF/.test(l.text)), 'the player started');
});
