// The menu movie in a real Flash-format player: a page served on 127.0.0.1
// (player.html, the npm player in ruffle/, the test variant of the movie)
// in the system's headless Chromium through playwright-core. Used by the
// player tests and by the demo's pictures.
const path = require('node:path');
const fs = require('node:fs');
const http = require('node:http');
const { chromium } = require('playwright-core');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.gfx': 'application/x-shockwave-flash', '.map': 'application/json' };

function serve(site) {
  const root = path.resolve(site);
  const server = http.createServer((req, res) => {
    const name = path.normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    const file = path.join(root, name);
    if (!file.startsWith(root + path.sep)) { res.writeHead(403); res.end(); return; }
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(server)));
}

// Opens `movie` (a file of `site`) at its stage size; resolves once the
// movie's test bridge answers. `console` collects the page's console lines.
async function openPlayer({ site, movie, executablePath }) {
  const server = await serve(site);
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath, headless: true, args });
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  const consoleLines = [];
  page.on('console', (m) => consoleLines.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => consoleLines.push({ type: 'pageerror', text: String(e) }));
  await page.goto(`http://127.0.0.1:${server.address().port}/player.html?movie=${encodeURIComponent(movie)}`);
  await page.waitForFunction(() => window.menuPlayer && typeof window.menuPlayer.zelkor_inspect === 'function',
    null, { timeout: 30000 });
  return {
    page,
    consoleLines,
    // A root function of the movie with these arguments.
    call: (fn, callArgs) => page.evaluate(([f, a]) => window.menuPlayer[f](...a), [fn, callArgs]),
    // What the movie reports about its fonts, text fields and view.
    inspect: async () => JSON.parse(await page.evaluate(() => window.menuPlayer.zelkor_inspect())),
    // Waits until the player drew, then a PNG of `clip` (default: all of the stage).
    screenshot: async (file, clip) => {
      await page.evaluate(() => new Promise((ok) => setTimeout(() =>
        requestAnimationFrame(() => requestAnimationFrame(ok)), 120)));
      return page.screenshot({ path: file, clip });
    },
    close: async () => {
      await browser.close();
      server.close();
    },
  };
}

// A screenshot (PNG bytes) decoded once with the browser's own image
// decoder; a reader of its pixels in stage pixels: at(x, y) gives [r, g, b],
// count([x, y, w, h], [r, g, b], tol) how many pixels of the rectangle lie
// within `tol` of the colour, countOutside([[x, y, w, h], ...], [r, g, b], tol)
// those outside all the rectangles.
async function pixelsOf(page, png) {
  await page.evaluate(async (data) => {
    const blob = await (await fetch('data:image/png;base64,' + data)).blob();
    const bitmap = await createImageBitmap(blob);
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    window.shotPixels = ctx.getImageData(0, 0, bitmap.width, bitmap.height);
  }, png.toString('base64'));
  return {
    at: (x, y) => page.evaluate(([px, py]) => {
      const img = window.shotPixels;
      const i = (py * img.width + px) * 4;
      return Array.from(img.data.slice(i, i + 3));
    }, [Math.round(x), Math.round(y)]),
    count: (rect, want, tol) => page.evaluate(([r, c, t]) => {
      const img = window.shotPixels;
      let n = 0;
      for (let y = r[1]; y < r[1] + r[3]; y++)
        for (let x = r[0]; x < r[0] + r[2]; x++) {
          const i = (y * img.width + x) * 4;
          if (Math.abs(img.data[i] - c[0]) <= t && Math.abs(img.data[i + 1] - c[1]) <= t
              && Math.abs(img.data[i + 2] - c[2]) <= t) n++;
        }
      return n;
    }, [rect.map(Math.round), want, tol]),
    // How many pixels of the whole picture outside every one of `rects` lie
    // within `tol` of the colour.
    countOutside: (rects, want, tol) => page.evaluate(([rs, c, t]) => {
      const img = window.shotPixels;
      let n = 0;
      for (let y = 0; y < img.height; y++)
        for (let x = 0; x < img.width; x++) {
          if (rs.some((r) => x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3])) continue;
          const i = (y * img.width + x) * 4;
          if (Math.abs(img.data[i] - c[0]) <= t && Math.abs(img.data[i + 1] - c[1]) <= t
              && Math.abs(img.data[i + 2] - c[2]) <= t) n++;
        }
      return n;
    }, [rects.map((r) => r.map(Math.round)), want, tol]),
  };
}

// The player of a test file run by tests/movie/run.sh: the site and the
// browser from its environment, and the artifacts folder made for the
// screenshots the test keeps; `movie` is the menu movie's test variant
// unless named.
async function openTestPlayer(movie = 'menu_movie_test.gfx') {
  const work = process.env.ZK_MOVIE_WORK;
  fs.mkdirSync(path.join(work, 'artifacts'), { recursive: true });
  return openPlayer({ site: path.join(work, 'site'), movie,
    executablePath: process.env.ZK_CHROMIUM });
}

// The arguments of a call the harness recorded ({type, value} each), as the
// movie receives them.
function recordedArgs(call) {
  return call.args.map((a) => (a.type === 'null' ? null : a.value));
}

module.exports = { openPlayer, openTestPlayer, recordedArgs, pixelsOf };
