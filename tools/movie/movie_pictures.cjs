// Pictures of what the real player draws from root calls the harness
// recorded: each call is played into the menu movie in turn, and the stage
// after it is saved in OUT, named by its step and what it shows:
// NN_{page title}_{selected row}.png for a page ("03_screenshots_image-format.png"),
// NN_hidden.png when the menu was hidden, NN_{function}.png for any other call
// (NN_zelkor-images.png when the pictures beside the menu changed).
//   node tools/movie/movie_pictures.cjs SITE RECORDED_CALLS.json OUT
// (NODE_PATH must reach playwright-core; ZK_CHROMIUM names the browser.)
const path = require('node:path');
const fs = require('node:fs');
const { openPlayer, recordedArgs } = require('./movie_player.cjs');

// Lower-case ASCII words joined by "-", at most 40 characters.
function slug(text) {
  const words = String(text).normalize('NFKD').toLowerCase().replace(/[^a-z0-9]+/g, '-');
  return words.replace(/^-+|-+$/g, '').slice(0, 40).replace(/-+$/, '') || 'untitled';
}

// What a call shows, for its file name: the page title and the selected
// row's label (zelkor_set's arguments 1, 4 and 5), or the menu hidden.
function shown(call) {
  const args = recordedArgs(call);
  if (call.function === 'zelkor_hide') return 'hidden';
  if (call.function !== 'zelkor_set') return slug(call.function);
  const rows = typeof args[3] === 'string' && args[3] !== '' ? args[3].split('\n') : [];
  const selected = Number.isInteger(args[4]) ? rows[args[4]] : undefined;
  const label = selected !== undefined ? selected.split('\t')[1] : 'no-rows';
  return `${slug(args[0])}_${slug(label)}`;
}

async function main() {
  const [site, recorded, out] = process.argv.slice(2);
  if (!out) throw new Error('usage: movie_pictures.cjs SITE RECORDED_CALLS.json OUT');
  const calls = JSON.parse(fs.readFileSync(recorded, 'utf8')).filter((c) => c.outcome === 'done');
  fs.mkdirSync(out, { recursive: true });
  const player = await openPlayer({ site, movie: 'menu_movie_test.gfx', executablePath: process.env.ZK_CHROMIUM });
  // The menu fills the stage's left half; while pictures are shown beside it
  // the whole stage is kept.
  let picturesShown = false;
  try {
    for (const [n, c] of calls.entries()) {
      await player.call(c.function, recordedArgs(c));
      if (c.function === 'zelkor_images') picturesShown = recordedArgs(c)[0] !== '';
      const file = path.join(out, `${String(n + 1).padStart(2, '0')}_${shown(c)}.png`);
      const width = picturesShown ? 1920 : 960;
      await player.screenshot(file, { x: 0, y: 0, width, height: 1080 });
      console.log(file);
    }
  } finally {
    await player.close();
  }
  const errors = player.consoleLines.filter((l) => l.type === 'error' || l.type === 'pageerror');
  if (errors.length) throw new Error('the player logged errors: ' + JSON.stringify(errors));
}

main().catch((e) => {
  console.error(String(e));
  process.exit(1);
});
