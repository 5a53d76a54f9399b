// The speech movie in a real Flash-format player (the npm player in headless
// Chromium): zelkor_speech calls are played into the test variant of the
// movie and what it draws is checked by the pixels of a screenshot and by
// what the movie reports about its text fields: a bubble in its box with its
// tail down to the point the library projected, a subtitle on its dimmed
// box, an empty text that clears the stage, and the calls the harness
// recorded from the real library (a ped straight ahead of the camera, so
// its bubble points at the stage's centre; long lines in several languages
// from three mods over three peds side by side, whose every text stays
// inside its box and whose bubbles stay apart). Screenshots in the
// artifacts folder.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const { openTestPlayer, recordedArgs, pixelsOf } = require(path.join(process.env.ZK_MOVIE_TOOLS, 'movie_player.cjs'));

const work = process.env.ZK_MOVIE_WORK;
const replayFile = process.env.ZK_SPEECH_REPLAY;  // speech calls recorded by the harness, optional
const longReplayFile = process.env.ZK_SPEECH_LONG_REPLAY;  // its call with long lines in many languages
const artifacts = path.join(work, 'artifacts');

// [SECTION] Colours (assets/speech_movie/SpeechView.hx) and the page behind the player.
const BUBBLE = 0xf0f0f0;
const BUBBLE_TEXT = 0x101010;
const BUBBLE_EDGE = 0x1b4f8a;
const SUBTITLE_TEXT = 0xf0f0f0;
const PAGE_BG = 0x3a5a40;
const rgb = (c) => [(c >> 16) & 255, (c >> 8) & 255, c & 255];
const blend = (fg, alpha, bg) => [16, 8, 0].map((s) =>
  Math.round(((fg >> s) & 255) * alpha + ((bg >> s) & 255) * (1 - alpha)));
const DIM = blend(0x000000, 0.6, PAGE_BG);

let player;
let page;

before(async () => {
  player = await openTestPlayer('speech_movie_test.gfx');
  page = player.page;
});

after(async () => {
  if (player) await player.close();
});

// A screenshot of the whole stage, decoded once by the browser; a pixel reader over it.
async function shot(name) {
  const pixels = await pixelsOf(page, await player.screenshot(path.join(artifacts, 'speech_' + name + '.png')));
  return { at: pixels.at, count: (r, c, tol = 40) => pixels.count(r, rgb(c), tol),
    countOutside: (rs, c, tol = 40) => pixels.countOutside(rs, rgb(c), tol) };
}

function near(got, want, what, tol = 3) {
  const w = Array.isArray(want) ? want : rgb(want);
  assert.ok(got.every((v, i) => Math.abs(v - w[i]) <= tol), `${what}: got rgb(${got}) want rgb(${w})`);
}

const inspect = () => player.inspect();
const speak = (font, items) => player.call('zelkor_speech', [font, items]);

// Every visible text field draws with the embedded regular font, which has
// every character it shows.
function assertEmbeddedFonts(report) {
  assert.ok(report.fonts.some((f) => f.name === 'DejaVu Sans'), JSON.stringify(report.fonts));
  assert.ok(report.fonts.some((f) => f.name === 'DejaVu Sans Bold'), JSON.stringify(report.fonts));
  for (const f of report.fields) {
    assert.equal(f.embedFonts, true, `${f.name} does not use embedded fonts`);
    if (f.visible) {
      assert.equal(f.font, 'DejaVu Sans', `${f.name} draws with "${f.font}"`);
      assert.equal(f.hasGlyphs, true, `${f.name}: the font lacks glyphs of "${f.text}"`);
    }
  }
}

// What a bubble item of the items text must look like on the stage.
async function assertBubble(s, item, what) {
  const [x, y, w, h, ax, ay] = item.slice(1, 7).map(Number);
  near(await s.at(x + w - 12, y + h - 8), BUBBLE, `${what}: inside the box`);
  near(await s.at(x, y + h / 2), BUBBLE_EDGE, `${what}: left edge`, 40);
  near(await s.at(x - 6, y + h / 2), PAGE_BG, `${what}: left of the box`);
  near(await s.at(x + w / 2, y - 6), PAGE_BG, `${what}: above the box`);
  // A third of the way from the tip to the middle of the tail's base, which
  // sits on the box's lower edge above the speaker (kept 16 from the corners).
  const bx = Math.max(x + 16, Math.min(x + w - 16, ax));
  near(await s.at(ax + (bx - ax) / 3, ay + (y + h - ay) / 3), BUBBLE, `${what}: the tail, down to the speaker`);
  near(await s.at(ax, ay + 4), PAGE_BG, `${what}: nothing below the speaker`);
  assert.ok(await s.count([x + 4, y + 4, w - 8, h - 8], BUBBLE_TEXT, 60) > 40, `${what}: text drawn dark`);
}

async function assertSubtitle(s, item, what) {
  const [x, y, w, h] = item.slice(1, 5).map(Number);
  near(await s.at(x + 2, y + 2), DIM, `${what}: its dimmed box`);
  near(await s.at(x + w - 3, y + h - 3), DIM, `${what}: the box's far corner`);
  near(await s.at(x - 4, y + h / 2), PAGE_BG, `${what}: left of the box`);
  assert.ok(await s.count([x, y, w, h], SUBTITLE_TEXT, 60) > 40, `${what}: text drawn light`);
}

// [SECTION] Drawing.
test('a bubble in its box with its tail down to the speaker', async () => {
  const item = ['b', 771, 450, 378, 79, 960, 540, 'Over here! \u00c7a va? \u0416'];
  await speak(22, item.join('\t'));
  const s = await shot('bubble');
  await assertBubble(s, item, 'bubble');
  const r = await inspect();
  assertEmbeddedFonts(r);
  const shown = r.fields.filter((f) => f.visible);
  assert.deepEqual(shown.map((f) => [f.text, f.size]), [[item[7], 22]]);
});

test('a subtitle and a bubble at once, the size from the first argument', async () => {
  const bubble = ['b', 200, 300, 300, 102, 350, 460, 'Bigger text'];
  const subtitle = ['s', 700, 950, 520, 60, 'An ambient line below'];
  await speak(30, bubble.join('\t') + '\n' + subtitle.join('\t'));
  const s = await shot('bubble_and_subtitle');
  await assertBubble(s, bubble, 'bubble');
  await assertSubtitle(s, subtitle, 'subtitle');
  const r = await inspect();
  assertEmbeddedFonts(r);
  assert.deepEqual(r.fields.filter((f) => f.visible).map((f) => [f.text, f.size]),
    [['Bigger text', 30], ['An ambient line below', 30]]);
});

test('a one-line box keeps its text on the line: smaller, then cut with an ellipsis', async () => {
  const long = 'A subtitle far longer than the box the library estimated for it, so it must be cut';
  const item = ['s', 600, 900, 400, 51, long];
  await speak(22, item.join('\t'));
  const s = await shot('subtitle_fitted');
  await assertSubtitle(s, item, 'fitted subtitle');
  const f = (await inspect()).fields.find((x) => x.visible);
  assert.ok(f.text.endsWith('\u2026') && long.startsWith(f.text.slice(0, -1).trimEnd()), f.text);
  assert.ok(f.size >= 17 && f.size <= 22, `size ${f.size}`);
  assert.equal(await s.count([1000, 900, 40, 51], SUBTITLE_TEXT, 60), 0, 'nothing drawn past the box');
});

test('an empty text clears the stage', async () => {
  await speak(22, '');
  const s = await shot('cleared');
  near(await s.at(780, 470), PAGE_BG, 'where the first bubble was');
  near(await s.at(720, 960), PAGE_BG, 'where the subtitle was');
  const r = await inspect();
  assert.equal(r.fields.filter((f) => f.visible).length, 0);
  assert.equal(r.items, '');
});

// [SECTION] Calls the harness recorded from the real library.
test('the speech calls the library sent are drawn where it placed them', { skip: !replayFile && 'no recorded calls' }, async () => {
  const recorded = JSON.parse(fs.readFileSync(replayFile, 'utf8')).filter((c) => c.outcome === 'done');
  assert.ok(recorded.length > 0);
  let bubbles = 0;
  for (const [n, c] of recorded.entries()) {
    const [font, items] = recordedArgs(c);
    await speak(font, items);
    const s = await shot(`replay_${String(n).padStart(2, '0')}`);
    assertEmbeddedFonts(await inspect());
    for (const line of items.split('\n').filter((l) => l !== '')) {
      const item = line.split('\t');
      if (item[0] === 'b') {
        // The scenario's ped stands straight ahead of the camera.
        assert.deepEqual(item.slice(5, 7).map(Number), [960, 540], `call ${n}: projected to the centre`);
        await assertBubble(s, item, `call ${n}`);
        bubbles++;
      } else {
        await assertSubtitle(s, item, `call ${n}`);
      }
    }
  }
  assert.ok(bubbles > 0, 'a bubble was recorded');
});

// The items of an items text: kind, box, the bubble's anchor and its lines.
function parseItems(items) {
  return items.split('\n').filter((l) => l !== '').map((line) => {
    const p = line.split('\t');
    const bubble = p[0] === 'b';
    const [x, y, w, h] = p.slice(1, 5).map(Number);
    return { bubble, x, y, w, h, ax: Number(p[5]), ay: Number(p[6]), lines: p.slice(bubble ? 7 : 5) };
  });
}

const inside = (px, py, b) => px >= b.x && px <= b.x + b.w && py >= b.y && py <= b.y + b.h;

test('long lines in several languages: every text inside its box, the bubbles apart',
  { skip: !longReplayFile && 'no recorded calls' }, async () => {
    const recorded = JSON.parse(fs.readFileSync(longReplayFile, 'utf8')).filter((c) => c.outcome === 'done');
    assert.equal(recorded.length, 1);
    const [font, items] = recordedArgs(recorded[0]);
    await speak(font, items);
    const s = await shot('long_lines');
    const report = await inspect();
    assertEmbeddedFonts(report);
    const boxes = parseItems(items);
    const bubbles = boxes.filter((b) => b.bubble);
    assert.equal(bubbles.length, 3, items);
    assert.equal(boxes.length - bubbles.length, 3, items);

    // Bubbles apart, their 2-unit edges included.
    for (const [i, a] of bubbles.entries())
      for (const b of bubbles.slice(i + 1))
        assert.ok(a.x + a.w + 1 < b.x - 1 || b.x + b.w + 1 < a.x - 1 || a.y + a.h + 1 < b.y - 1 || b.y + b.h + 1 < a.y - 1,
          `bubbles ${JSON.stringify(a)} and ${JSON.stringify(b)} overlap`);

    // and on the screen: no bubble covers another's edge, all round.
    for (const [i, b] of bubbles.entries())
      for (const [px, py, side] of [[b.x, b.y + b.h / 2, 'left'], [b.x + b.w, b.y + b.h / 2, 'right'],
        [b.x + b.w / 2, b.y, 'top'], [b.x + b.w / 4, b.y + b.h, 'bottom']])
        near(await s.at(px, py), BUBBLE_EDGE, `bubble ${i}: its ${side} edge`, 40);

    // Every text field as the player laid it out: the whole text shown (not
    // clipped by its field) and inside the box it belongs to.
    const shown = new Map(boxes.map((b) => [b, []]));
    for (const f of report.fields.filter((x) => x.visible)) {
      const box = boxes.find((b) => inside(f.x + f.width / 2, f.y + 4, b));
      assert.ok(box, `field "${f.text}" at ${f.x},${f.y} is in no box`);
      shown.get(box).push(f.text);
      assert.ok(f.textHeight + 4 <= f.height + 1, `"${f.text}": ${f.textHeight} high in a field ${f.height} high`);
      assert.ok(f.textWidth + 4 <= f.width + 1, `"${f.text}": ${f.textWidth} wide in a field ${f.width} wide`);
      const left = f.x + 2 + (f.align === 'center' ? (f.width - 4 - f.textWidth) / 2 : 0);
      const top = f.y + 2;
      assert.ok(inside(left, top, box) && inside(left + f.textWidth, top + f.textHeight, box),
        `"${f.text}" drawn from ${left},${top} to ${left + f.textWidth},${top + f.textHeight}, past its box ${JSON.stringify(box)}`);
    }
    // What each box shows is what the library sent it, line by line.
    for (const b of boxes) assert.deepEqual(shown.get(b), b.lines, `the lines of ${JSON.stringify(b)}`);

    // On the screen: no text outside the boxes (a tail is a bubble's white,
    // the dimmed subtitle boxes are near the dark text's colour), and text
    // in every box.
    const rect = (b) => [b.x, b.y, b.w, b.h];
    const tails = bubbles.map((b) => {
      const bx = Math.max(b.x + 16, Math.min(b.x + b.w - 16, b.ax));  // the middle of its base
      return [Math.min(bx, b.ax) - 9, b.y + b.h - 2, Math.abs(bx - b.ax) + 18, b.ay - (b.y + b.h) + 3];
    });
    assert.equal(await s.countOutside(boxes.map(rect), BUBBLE_TEXT, 60), 0, 'dark text outside the boxes');
    assert.equal(await s.countOutside(boxes.map(rect).concat(tails), SUBTITLE_TEXT, 60), 0,
      'light text outside the boxes');
    for (const b of boxes)
      assert.ok(await s.count(rect(b), b.bubble ? BUBBLE_TEXT : SUBTITLE_TEXT, 60) > 40, `text in ${JSON.stringify(b)}`);
  });

test('the player logged no error', () => {
  const bad = player.consoleLines.filter((l) => l.type === 'error' || l.type === 'pageerror'
    || /ERROR|Unknown device font|panic/i.test(l.text));
  assert.deepEqual(bad, []);
});
