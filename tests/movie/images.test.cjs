// The image overlay's layer of the menu movie in a real Flash-format player
// (the npm player in headless Chromium): texts of zelkor_images are played
// into the test variant of the movie and every pixel cell is checked at its
// place on the stage in a screenshot; then the pictures the harness recorded
// from the real library (the post's photo beside the menu, the main page's
// last screenshot, a Reel's frames in turn) are drawn with the menu they
// were shown beside. Screenshots are kept in the artifacts folder.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const { openTestPlayer, recordedArgs } = require(path.join(process.env.ZK_MOVIE_TOOLS, 'movie_player.cjs'));

const work = process.env.ZK_MOVIE_WORK;
const scenesFile = process.env.ZK_IMAGE_SCENES;  // pictures recorded by the Wine tests, optional
const artifacts = path.join(work, 'artifacts');
const PAGE_BG = [0x3a, 0x5a, 0x40];
const MENU_RIGHT = 72 + 450 * 1.5;  // the menu's right edge on the stage
const BANNER = [0x1b, 0x4f, 0x8a];

let player;
let page;

before(async () => {
  player = await openTestPlayer();
  page = player.page;
});

after(async () => {
  if (player) await player.close();
});

// [SECTION] Pictures as the movie's text.
const hex = (c) => c.map((v) => v.toString(16).padStart(2, '0')).join('');
function record(place, columns, rows, colourAt) {
  let pixels = '';
  for (let r = 0; r < rows; r++) for (let c = 0; c < columns; c++) pixels += hex(colourAt(c, r));
  return [...place, columns, rows, pixels].join(' ');
}
// A record of the text read back: its place, grid and colours.
function parseRecord(text) {
  const f = text.split(' ');
  const [x, y, width, height, columns, rows] = f.slice(0, 6).map(Number);
  const colour = (c, r) => {
    const at = (r * columns + c) * 6;
    return [0, 2, 4].map((k) => parseInt(f[6].slice(at + k, at + k + 2), 16));
  };
  return { x, y, width, height, columns, rows, colour };
}

// Waits for the player to draw, keeps the screenshot, and reads the colour
// at each point of a list in one go (decoded by the browser's own decoder).
async function shot(name, points) {
  const png = await player.screenshot(path.join(artifacts, name + '.png'));
  return page.evaluate(async ([data, pts]) => {
    const blob = await (await fetch('data:image/png;base64,' + data)).blob();
    const bitmap = await createImageBitmap(blob);
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    const img = ctx.getImageData(0, 0, bitmap.width, bitmap.height);
    return pts.map(([x, y]) => {
      const i = (Math.round(y) * img.width + Math.round(x)) * 4;
      return Array.from(img.data.slice(i, i + 3));
    });
  }, [png.toString('base64'), points]);
}

const close = (got, want, tol = 4) => got.every((v, i) => Math.abs(v - want[i]) <= tol);

// Every cell's centre (and, for cells of more than 6 stage pixels, a point
// near each corner) has the cell's colour; the points just outside the
// picture show what is around it.
async function assertDrawn(name, rec, around = PAGE_BG) {
  const cw = rec.width / rec.columns;
  const ch = rec.height / rec.rows;
  const points = [];
  const wants = [];
  for (let r = 0; r < rec.rows; r++)
    for (let c = 0; c < rec.columns; c++) {
      const inset = cw > 6 && ch > 6 ? [[0.5, 0.5], [0.2, 0.2], [0.8, 0.8]] : [[0.5, 0.5]];
      for (const [dx, dy] of inset) {
        points.push([rec.x + (c + dx) * cw, rec.y + (r + dy) * ch]);
        wants.push([rec.colour(c, r), `cell ${c},${r}`]);
      }
    }
  const outside = [[rec.x - 3, rec.y + rec.height / 2], [rec.x + rec.width + 2, rec.y + rec.height / 2],
    [rec.x + rec.width / 2, rec.y - 3], [rec.x + rec.width / 2, rec.y + rec.height + 2]];
  for (const p of outside) if (p[0] >= 0 && p[1] >= 0 && p[0] < 1920 && p[1] < 1080) {
    points.push(p);
    wants.push([around, `outside at ${p}`]);
  }
  const got = await shot(name, points);
  const wrong = got.map((g, i) => [g, wants[i]]).filter(([g, [w]]) => !close(g, w));
  assert.equal(wrong.length, 0, `${name}: ${wrong.length} of ${got.length} points differ, first: `
    + wrong.slice(0, 3).map(([g, [w, what]]) => `${what} rgb(${g}) want rgb(${w})`).join('; '));
}

const inspectImages = async () => JSON.parse(await page.evaluate(() => window.menuPlayer.zelkor_inspect_images()));

// [SECTION] The text's format.
test('a picture is drawn cell by cell at its place and size', async () => {
  // Four quadrants and a checkered top row, so neighbours of every colour meet.
  const colourAt = (c, r) => (r === 0 ? (c % 2 ? [255, 255, 255] : [0, 0, 0])
    : [c < 8 ? 220 : 20, r < 5 ? 200 : 40, (c * 16) & 255]);
  const text = record([800, 100, 640, 360], 16, 9, colourAt);
  await player.call('zelkor_images', [text]);
  await assertDrawn('image_cells', parseRecord(text));
  assert.deepEqual(await inspectImages(), { drawn: 1, pictures: [{ x: 800, y: 100, width: 640, height: 360 }] });
});

test('a full grid of 128 x 72 distinct colours, with no seams between cells', async () => {
  const colourAt = (c, r) => [c * 2, r * 3, (c * 7 + r * 11) & 255];
  const text = record([780, 72, 720, 405], 128, 72, colourAt);
  const started = Date.now();
  await player.call('zelkor_images', [text]);
  await assertDrawn('image_full_grid', parseRecord(text));
  console.log(`# 9,216 cells drawn and shot in ${Date.now() - started} ms`);
});

test('records are drawn in order, a broken one is left out, an empty text takes them all away', async () => {
  const red = record([100, 100, 200, 200], 1, 1, () => [255, 0, 0]);
  const blue = record([150, 150, 200, 200], 2, 2, () => [0, 0, 255]);
  const broken = [
    '10 10 50 50 2 2 FF0000',                 // too few pixels
    '10 10 50 50 0 1 ',                       // no columns
    '10 10 0 50 1 1 FF0000',                  // no width
    '10 10 50 50 1 1 GG0000',                 // not hexadecimal
    '10 10 50 50 257 1 ' + 'FF0000'.repeat(257),  // too wide a grid
    '10 10 50 50 97 96 ' + 'FF0000'.repeat(97 * 96),  // too many cells
    '10 10 50 50 1 1',                        // a field missing
    '1.5 10 50 50 1 1 FF0000',                // not an integer
  ];
  await player.call('zelkor_images', [[red, ...broken, blue].join('\n')]);
  const report = await inspectImages();
  assert.equal(report.drawn, 2);
  const got = await shot('image_order', [[120, 120], [320, 320], [200, 200], [30, 30]]);
  assert.ok(close(got[0], [255, 0, 0]), `red alone: ${got[0]}`);
  assert.ok(close(got[1], [0, 0, 255]), `blue alone: ${got[1]}`);
  assert.ok(close(got[2], [0, 0, 255]), `blue over red: ${got[2]}`);
  assert.ok(close(got[3], PAGE_BG), `nothing of a broken record: ${got[3]}`);

  await player.call('zelkor_images', ['']);
  assert.deepEqual(await inspectImages(), { drawn: 0, pictures: [] });
  const gone = await shot('image_none', [[120, 120], [320, 320]]);
  assert.ok(gone.every((g) => close(g, PAGE_BG)), `taken away: ${gone}`);
});

test('pictures lie under the menu view', async () => {
  await player.call('zelkor_set', ['Photo/Screenshot', null, '1/1', 'a\tx\t', 0, '', 'Search:', 'No matches']);
  await player.call('zelkor_images', [record([0, 0, 400, 400], 1, 1, () => [255, 255, 0])]);
  const got = await shot('image_under_menu', [[100, 100], [20, 20]]);
  assert.ok(close(got[0], BANNER), `the banner over the picture: ${got[0]}`);
  assert.ok(close(got[1], [255, 255, 0]), `the picture around it: ${got[1]}`);
  await player.call('zelkor_hide', []);
  await player.call('zelkor_images', ['']);
});

// [SECTION] Pictures the real library showed beside its menu.
const scenes = scenesFile ? JSON.parse(fs.readFileSync(scenesFile, 'utf8')) : [];
for (const name of ['post_photo', 'main_page_screenshot']) {
  test(`recorded: ${name.replace(/_/g, ' ')}, beside the menu`, { skip: !scenesFile && 'no recorded pictures' }, async () => {
    const scene = scenes.find((s) => s.name === name);
    assert.ok(scene, `the Wine tests recorded ${name}`);
    const [text] = recordedArgs(scene.images[0]);
    const rec = parseRecord(text);
    assert.ok(rec.x > MENU_RIGHT && rec.x + rec.width <= 1920 && rec.y >= 0 && rec.y + rec.height <= 1080,
      `beside the menu and on the stage: ${[rec.x, rec.y, rec.width, rec.height]}`);
    await player.call('zelkor_set', recordedArgs(scene.menu[0]));
    await player.call('zelkor_images', [text]);
    await assertDrawn('recorded_' + name, rec);
    const [banner] = await shot('recorded_' + name, [[80, 80]]);
    assert.ok(close(banner, BANNER), `the menu drawn beside it: ${banner}`);
  });
}

test('recorded: a Reel\'s frames in turn at its 400 ms interval', { skip: !scenesFile && 'no recorded pictures' }, async () => {
  const scene = scenes.find((s) => s.name === 'post_reel');
  assert.ok(scene, 'the Wine tests recorded post_reel');
  assert.ok(scene.images.length >= 4, `${scene.images.length} frame changes`);
  const times = scene.images.map((c) => c.clock_ms);
  for (let i = 1; i < times.length; i++) {
    const gap = times[i] - times[i - 1];
    assert.ok(gap >= 400 && gap < 440, `frame ${i} came ${gap} ms after the one before`);
  }
  await player.call('zelkor_set', recordedArgs(scene.menu[0]));
  const firsts = [];
  for (const [n, call] of scene.images.entries()) {
    const [text] = recordedArgs(call);
    const rec = parseRecord(text);
    firsts.push(hex(rec.colour(0, 0)));
    await player.call('zelkor_images', [text]);
    await assertDrawn(`recorded_post_reel_${n}`, rec);
  }
  // The frames follow each other and come round again.
  const distinct = [...new Set(firsts)];
  assert.ok(distinct.length >= 3, `frames ${firsts}`);
  for (let i = 1; i < firsts.length; i++) assert.notEqual(firsts[i], firsts[i - 1], `frame ${i} is a new one`);
  assert.equal(firsts[distinct.length], firsts[0], 'after the last frame the first again');
});

test('the player logged no error', () => {
  const bad = player.consoleLines.filter((l) => l.type === 'error' || l.type === 'pageerror'
    || /ERROR|panic/i.test(l.text));
  assert.deepEqual(bad, []);
});
