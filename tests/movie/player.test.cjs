// The menu movie in a real Flash-format player (the npm player in headless
// Chromium): argument lists of zelkor_set are played into the test variant
// of the movie, and what is drawn is checked against the menu's layout by
// the pixels of a screenshot and by what the movie reports about its text
// fields. Screenshots are kept in the artifacts folder.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const { openTestPlayer, recordedArgs, pixelsOf } = require(path.join(process.env.ZK_MOVIE_TOOLS, 'movie_player.cjs'));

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
  const pixels = await pixelsOf(page, await player.screenshot(path.join(artifacts, name + '.png'), SHOT));
  return {
    at: pixels.at,
    // How many pixels of the movie-unit rectangle lie within `tol` of colour c.
    count: (rect, c, tol = 40) => pixels.count([stage(rect[0]), stage(rect[1]), rect[2] * L.SCALE,
      rect[3] * L.SCALE], rgb(c), tol),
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

// [SECTION] Texts fitted to their fields.
// Each one-line field's own font size; a text that does not fit is drawn
// smaller, down to 75 % of it, and only then cut with "…".
const FULL_SIZE = { title: 40, search: 18, counter: 18, label: 19, detail: 19, arrow: 19, noMatches: 19 };
const GUTTER = 2;  // a text field keeps this much free on each side of its text
const ELLIPSIS = '\u2026';
const fullSize = (name) => FULL_SIZE[name.replace(/\d+$/, '')];
const smallestSize = (size) => Math.ceil(size * 0.75);
const textLeft = (f) => f.x + f.width - GUTTER - f.textWidth;  // a right-aligned field

// Whether cutting `text` before index i keeps every character whole.
function isBoundary(text, i) {
  if (i <= 0 || i >= text.length) return true;
  const c = text.charCodeAt(i);
  if (c >= 0xdc00 && c <= 0xdfff) return false;
  return !/\p{M}/u.test(text[i]);
}

// Field f shows `whole` as the fitting rule allows: the whole text at a size
// from its own down to 75 % of it, inside the field; or, at the smallest
// size only, the text cut at a character boundary with "…" at the cut (at
// the end; at the start of what follows `head` for the edit line). Each
// fault found is added to `problems`, so one run names every text that does
// not fit. Returns 'whole', 'cut' or 'wrong'.
function fitted(f, whole, what, problems, head = null) {
  const fault = (message) => { problems.push(`${what}: ${message}`); return 'wrong'; };
  if (!f) return fault('no such field');
  const full = fullSize(f.name);
  if (!f.visible) return fault('not drawn');
  if (f.textWidth + 2 * GUTTER > f.width + 0.01)
    return fault(`"${f.text}" is ${f.textWidth} wide in a ${f.width}-unit field (sent: "${whole}")`);
  if (f.size > full || f.size < smallestSize(full)) return fault(`size ${f.size} (own size ${full})`);
  if (f.text === whole) return 'whole';
  if (f.size !== smallestSize(full)) return fault(`"${f.text}" cut at size ${f.size}, not at the smallest`);
  let kept;
  let cutAt;
  if (head === null) {
    if (!f.text.endsWith(ELLIPSIS)) return fault(`"${f.text}" is neither "${whole}" nor cut with the mark`);
    kept = f.text.slice(0, -1);
    if (!whole.startsWith(kept)) return fault(`"${f.text}" is not the start of "${whole}"`);
    cutAt = kept.length;
  } else {
    if (!whole.startsWith(head) || !f.text.startsWith(head + ELLIPSIS)) return fault(`"${f.text}" lost "${head}"`);
    kept = f.text.slice(head.length + 1);
    if (!whole.endsWith(kept)) return fault(`"${f.text}" is not the end of "${whole}"`);
    cutAt = whole.length - kept.length;
  }
  if (!isBoundary(whole, cutAt)) return fault(`"${f.text}" cuts "${whole}" inside a character`);
  return 'cut';
}

function assertFitted(f, whole, what) {
  const problems = [];
  const how = fitted(f, whole, what, problems);
  assert.deepEqual(problems, []);
  return how;
}

// Everything one zelkor_set drew against its arguments: every one-line
// field fitted, each row's label clear of its value, the value of a toggle
// or sub-page before the box or arrow; faults are added to `problems`.
// Returns how each field was drawn ({name: 'whole' | 'cut' | 'wrong'}).
function pageFitted(r, args, what, problems) {
  const drawn = {};
  const fault = (message) => problems.push(`${what} ${message}`);
  const check = (name, whole, head) => { drawn[name] = fitted(field(r, name), whole, `${what} ${name}`, problems, head); };
  check('title', args[0] == null ? '' : String(args[0]));
  if (args[1] != null) {
    const label = (args[6] == null ? 'Search:' : args[6]) + ' ';
    check('search', label + args[1] + '_', label);
  }
  check('counter', String(args[2]));
  const lines = args[3] === '' ? [] : String(args[3]).split('\n').slice(0, 10);
  lines.forEach((line, i) => {
    const [kind, label, value = ''] = line.split('\t');
    check('label' + i, label);
    const detail = field(r, 'detail' + i);
    if (value === '') {
      if (detail.visible) fault(`row ${i}: an empty value draws "${detail.text}"`);
    } else if (check('detail' + i, value) !== 'wrong') {
      const beforeBox = kind === '0' || kind === '1' || kind === 's';
      const right = detail.x + detail.width;
      if (right !== (beforeBox ? L.BOX_X - 6 : 510)) fault(`row ${i}: the value's column ends at ${right}`);
      const l = field(r, 'label' + i);
      if (l.x + GUTTER + l.textWidth >= textLeft(detail)) fault(`row ${i}: "${l.text}" runs into "${detail.text}"`);
    }
    const arrow = field(r, 'arrow' + i);
    const arrowShown = arrow !== undefined && arrow.visible && arrow.text === '\u203a';
    if (arrowShown !== (kind === 's')) fault(`row ${i}: the arrow ${arrowShown ? 'drawn' : 'missing'}`);
  });
  if (lines.length === 0) check('noMatches', args[7] == null ? 'No matches' : String(args[7]));
  return drawn;
}

function assertPageFitted(r, args, what) {
  assertEmbeddedFonts(r);
  const problems = [];
  const drawn = pageFitted(r, args, what, problems);
  assert.deepEqual(problems, []);
  return drawn;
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
  assert.equal(field(r, 'detail0').visible, false, 'a toggle without a value');
  assert.deepEqual([field(r, 'detail1').text, place('detail1')], ['on', [320, rowTop(1) + 7, 164]],
    'a toggle\'s value, before its box');

  // The button's value and the sub-page's arrow on the right.
  assert.equal(field(r, 'detail2').text, 'Pause');
  assert.equal(field(r, 'arrow3').text, '\u203a');
  assert.deepEqual(place('arrow3'), [490, rowTop(3) + 7, 20]);
  assert.ok(await s.count([490, rowTop(3) + 7, 20, 24], L.TEXT) > 5, 'arrow drawn');
  assert.equal(await s.count([320, rowTop(0) + 7, 160, 24], L.TEXT), 0, 'no detail on a toggle without a value');
  assert.ok(await s.count([440, rowTop(1) + 7, 44, 24], L.TEXT_DARK) > 10, 'the toggle\'s value drawn before its box');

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

// [SECTION] Fitting.
// Texts of the mod's pages that are wider than their fields at their own
// size: some fit a little smaller, some only cut.
test('texts wider than their fields are drawn smaller, and cut with "…" only when that is not enough', async () => {
  const rows = [
    'a\t@jason_duval | 14P 0R | 140 Likes\t0 <3',
    's\t[Reel] Late night in Vice City [Reel]\t23:59 | 136L 7<3',
    'a\tClean Frame Removes\tDepth of field + vignette',
    'a\tSnap & Post Photo\tNum 5 \u00b7 @jason_duval',
    '1\tClean Frame\tCtrl+Shift+NumpadDecimal',
    's\t[Reel] Vice City looks better from the fast lane, with the whole gang in the car\t23:59 | 143 likes',
    'a\tNachts in Vice City: Lichter \u00fcber dem Ozean und den Stra\u00dfen\tEntfernen',
    'a\t\u041d\u043e\u0447\u044c \u0432 \u0412\u0430\u0439\u0441-\u0421\u0438\u0442\u0438: '
      + '\u043e\u0433\u043d\u0438 \u043d\u0430\u0434 \u043e\u043a\u0435\u0430\u043d\u043e\u043c '
      + '\u0438 \u0443\u043b\u0438\u0446\u0430\u043c\u0438\t\u0423\u0434\u0430\u043b\u0438\u0442\u044c',
  ].join('\n');
  const args = ["@lucia_caminos's Profile", 'W'.repeat(40), '120/120', rows, 1,
    'Reactions: Lucia <3, Jason <3', 'Search:', 'No matches'];
  await call('zelkor_set', args);
  await shot('fitted_texts');
  const r = await inspect();
  const drawn = assertPageFitted(r, args, 'fitted texts');
  // Drawn whole, at a smaller size.
  for (const name of ['title', 'label0', 'detail2', 'detail3']) {
    assert.equal(drawn[name], 'whole', name);
    assert.ok(field(r, name).size < fullSize(name), `${name} drawn smaller (${field(r, name).size})`);
  }
  assert.equal(field(r, 'counter').text, '120/120');
  // Too long even at 75 %: cut, with the end of the edit line kept. A label
  // gives way to its value's text (row 1: the caption, not the counts, is
  // cut); a toggle's value has the column before its box (row 4).
  for (const name of ['label1', 'detail4', 'label5', 'label6', 'label7', 'search']) {
    assert.equal(drawn[name], 'cut', name);
  }
  assert.equal(drawn.detail1, 'whole');
  assert.ok(field(r, 'search').text.endsWith('W_'), field(r, 'search').text);
  // A cut never leaves the blank before it: "…" follows a letter.
  assert.ok(!/ \u2026$/.test(field(r, 'label5').text), field(r, 'label5').text);
  // The description is wrapped, never cut.
  assert.equal(field(r, 'description').text, 'Reactions: Lucia <3, Jason <3');
});

test('a text that fits is drawn whole at its own size, and a shorter text after a cut one is whole again', async () => {
  const long = 's\t' + 'Sunset '.repeat(12) + '\t' + '9'.repeat(40);
  await call('zelkor_set', ['Long', null, '1/1', long, 0, '', 'Search:', 'No matches']);
  let r = await inspect();
  assert.equal(assertPageFitted(r, ['Long', null, '1/1', long, 0, '', 'Search:', 'No matches'], 'long').label0, 'cut');
  const short = 's\tSunset\t1 post';
  await call('zelkor_set', ['Photo/Screenshot', null, '1/1', short, 0, '', 'Search:', 'No matches']);
  r = await inspect();
  assertPageFitted(r, ['Photo/Screenshot', null, '1/1', short, 0, '', 'Search:', 'No matches'], 'short');
  for (const [name, text] of [['title', 'Photo/Screenshot'], ['label0', 'Sunset'], ['detail0', '1 post']]) {
    assert.equal(field(r, name).text, text);
    assert.equal(field(r, name).size, fullSize(name), `${name} back at its own size`);
  }
});

test('a cut never splits a letter from its combining mark or a surrogate pair', async () => {
  // The fonts carry neither, so only where the cut falls is checked here.
  const cases = [['marks', 'Caf\u00e9 ' + 'e\u0301'.repeat(60)], ['pairs', 'Sun ' + 'a\ud83c\udf05'.repeat(60)]];
  for (const [what, label] of cases) {
    await call('zelkor_set', [what, null, '1/1', `a\t${label}\t`, 0, '', 'Search:', 'No matches']);
    const f = field(await inspect(), 'label0');
    assert.equal(assertFitted(f, label, what), 'cut');
  }
});

// [SECTION] The framework's own pages in every language with a menu font:
// the text prompt (a typed line of 40 of the widest letters), the hotkey
// prompt, the controller picker, the console with results and a failure,
// and a search without matches, from the translation texts the library
// carries.
const LANG_DIR = path.join(__dirname, '..', '..', 'assets', 'lang');

// The translation text format: [section] lines, then key = "value" (with
// \" \\ \n \t \uXXXX escapes) or key = 'literal'.
function readTranslations(file) {
  const texts = {};
  let section = '';
  for (const raw of fs.readFileSync(file, 'utf8').split('\n')) {
    const line = raw.replace(/^\ufeff/, '').trim();
    if (line === '' || line.startsWith('#')) continue;
    const header = /^\[(.*)\]/.exec(line);
    if (header) { section = header[1].trim() + '.'; continue; }
    const m = /^([^=]+?)\s*=\s*(?:"((?:[^"\\]|\\.)*)"|'([^']*)')/.exec(line);
    assert.ok(m, `${path.basename(file)}: unreadable line ${line}`);
    texts[section + m[1]] = m[3] !== undefined ? m[3] : m[2].replace(/\\(u[0-9a-fA-F]{4}|.)/g, (_, e) =>
      e[0] === 'u' ? String.fromCharCode(parseInt(e.slice(1), 16)) : ({ n: '\n', t: '\t' }[e] || e));
  }
  return texts;
}

// A translated text with its {placeholders} filled in, as the library fills them.
const filled = (text, values) => Object.entries(values).reduce((t, [k, v]) => t.split(`{${k}}`).join(v), text);

const LANG_FILES = fs.readdirSync(LANG_DIR).filter((f) => f.endsWith('.txt')).sort();
test('the translation texts are there, one per language with a menu font', () => {
  assert.equal(LANG_FILES.length, 21, LANG_FILES.join(' '));
});
for (const file of LANG_FILES) {
  const lang = file.replace(/\.txt$/, '');
  test(`the framework's pages in ${lang} fit their fields`, async () => {
    const t = readTranslations(path.join(LANG_DIR, file));
    const typed = 'W'.repeat(40);
    // The console's rows: its command line, results newest first (one
    // failed with an error's text), then the lines typed before.
    const failed = (name, error) => filled(t['console.result_failed'], { name, error });
    const consoleRows = ['a\t> \t',
      `a\t${filled(t['console.result'], { name: 'teleport', result: 'done' })}\t`,
      `a\t${failed('invincible', filled(t['error.invalid_argument'], { what: 'use invincible on|off' }))}\t`,
      `a\t${failed('weapon', t['error.unknown_weapon'])}\t`,
      'a\t> teleport -1034.5 -2730.25 13.75\t'].join('\n');
    const pages = {
      prompt: ['Caption', typed, '1/2', `a\t${t['prompt.ok']}\t${typed}\na\t${t['prompt.cancel']}\t`, 0,
        t['prompt.enter_accepts'], t['menu.search'], t['menu.no_matches']],
      hotkey: ['Snap & Post Photo', null, '1/1', `a\t${t['prompt.press_hotkey']}\tCtrl+Shift+NumpadDecimal`, 0,
        t['prompt.escape_cancels'], t['menu.search'], t['menu.no_matches']],
      console: [t['console.title'], null, '3/5', consoleRows, 2, '', t['menu.search'], t['menu.no_matches']],
      picker: [t['pad.picker_title'], null, '2/3',
        ['s\tBetter Pictavo\t', 's\tVice City Photo Mode And Screenshot Tools Deluxe\t', 's\tTestmod\t'].join('\n'),
        1, '', t['menu.search'], t['menu.no_matches']],
      no_matches: ['Find', 'zz', '0/0', '', -1, '', t['menu.search'], t['menu.no_matches']],
    };
    for (const [name, args] of Object.entries(pages)) {
      for (const key of ['prompt.ok', 'prompt.cancel', 'prompt.enter_accepts', 'prompt.escape_cancels',
        'prompt.press_hotkey', 'menu.search', 'menu.no_matches', 'pad.picker_title', 'console.title',
        'console.result', 'console.result_failed', 'error.invalid_argument', 'error.unknown_weapon'])
        assert.ok(t[key], `${file} has ${key}`);
      await call('zelkor_set', args);
      await shot(`framework_${lang}_${name}`);
      const drawn = assertPageFitted(await inspect(), args, `${lang} ${name}`);
      if (name === 'prompt') assert.equal(drawn.search, 'cut', 'the typed line keeps its end in sight');
    }
  });
}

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
  const problems = [];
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
    const lines = args[3] === '' ? [] : args[3].split('\n');
    for (let i = 0; i < 10; i++) assert.equal(field(r, 'label' + i).visible, i < lines.length, `label ${i}`);
    // Every text of the pages the library really sends, fitted.
    pageFitted(r, args, `call ${n} "${args[0]}"`, problems);
    assert.equal(field(r, 'noMatches').visible, lines.length === 0);
    if (args[4] >= 0) near(await at(s, 74, rowTop(args[4]) + 1), L.HIGHLIGHT, `call ${n}: selected row`);
  }
  assert.deepEqual(problems, [], 'texts of the pages sent that are not fitted');
});

// [SECTION] The player's console.
test('the player logged no error', () => {
  const consoleLines = player.consoleLines;
  const bad = consoleLines.filter((l) => l.type === 'error' || l.type === 'pageerror'
    || /ERROR|Unknown device font|panic/i.test(l.text));
  assert.deepEqual(bad, []);
  assert.ok(consoleLines.some((l) => /Ruffle instance created|Loading SWF/.test(l.text)), 'the player started');
});
