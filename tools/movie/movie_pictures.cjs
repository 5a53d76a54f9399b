// Pictures of what the real player draws from root calls the harness
// recorded: each call is played into the menu movie in turn, and the stage
// after it is saved as NN_FUNCTION.png in OUT.
//   node tools/movie/movie_pictures.cjs SITE RECORDED_CALLS.json OUT
// (NODE_PATH must reach playwright-core; ZK_CHROMIUM names the browser.)
const path = require('node:path');
const fs = require('node:fs');
const { openPlayer, recordedArgs } = require('./movie_player.cjs');

async function main() {
  const [site, recorded, out] = process.argv.slice(2);
  if (!out) throw new Error('usage: movie_pictures.cjs SITE RECORDED_CALLS.json OUT');
  const calls = JSON.parse(fs.readFileSync(recorded, 'utf8')).filter((c) => c.outcome === 'done');
  fs.mkdirSync(out, { recursive: true });
  const player = await openPlayer({ site, movie: 'menu_movie_test.gfx', executablePath: process.env.ZK_CHROMIUM });
  try {
    for (const [n, c] of calls.entries()) {
      await player.call(c.function, recordedArgs(c));
      const file = path.join(out, `${String(n + 1).padStart(2, '0')}_${c.function}.png`);
      await player.screenshot(file, { x: 0, y: 0, width: 960, height: 1080 });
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
