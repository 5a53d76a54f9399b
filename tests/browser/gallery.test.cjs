// The gallery page as a player sees it: tabs, banners, the Reel player, a
// missing picture and text from the feed shown as text.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const { chromium } = require('playwright-core');

const work = process.env.ZK_BROWSER_WORK;
const fixtures = process.env.ZK_BROWSER_FIXTURES;
const page_of = (name) =>
  'file://' + path.join(fixtures, name, 'mods', 'zelkor-pictavo', 'gallery.html');

let browser;
let context;

before(async () => {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const profile = path.join(work, 'profile');
  fs.rmSync(profile, { recursive: true, force: true });
  // A persistent context is the way to hand Chromium its own fresh profile folder.
  context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.ZK_CHROMIUM,
    headless: true,
    args,
    viewport: { width: 1200, height: 900 },
  });
  browser = context;
  fs.mkdirSync(path.join(work, 'artifacts'), { recursive: true });
});

after(async () => {
  if (browser) await browser.close();
});

async function open(name) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(page_of(name));
  await page.waitForLoadState('load');
  return { page, errors };
}

async function visible_cards(page) {
  return page.$$eval('.card', (cards) =>
    cards.filter((c) => getComputedStyle(c).display !== 'none').map((c) => c.getAttribute('data-profile')));
}

async function visible_banners(page) {
  return page.$$eval('.profile-banner', (bs) =>
    bs.filter((b) => getComputedStyle(b).display !== 'none').map((b) => b.id));
}

test('tabs show and hide the right cards and banners', async () => {
  const { page, errors } = await open('feed');
  assert.deepEqual(await page.$$eval('.tab', (ts) => ts.map((t) => t.textContent)),
    ['All (4)', '@jason_duval (2)', '@lucia_caminos (1)', '@leonida_local (1)']);
  assert.deepEqual(await page.$$eval('.tab.active', (ts) => ts.map((t) => t.dataset.tab)), ['all']);
  // Newest first: #4 Jason, #3 Leonida, #2 Lucia's Reel, #1 Jason.
  assert.deepEqual(await visible_cards(page), ['jason', 'leonida', 'lucia', 'jason']);
  assert.deepEqual(await visible_banners(page), []);

  await page.click('.tab[data-tab="jason"]');
  assert.deepEqual(await visible_cards(page), ['jason', 'jason']);
  assert.deepEqual(await visible_banners(page), ['banner-jason']);
  assert.deepEqual(await page.$$eval('.tab.active', (ts) => ts.map((t) => t.dataset.tab)), ['jason']);
  assert.deepEqual(await page.$$eval('#banner-jason .stat-val', (vs) => vs.map((v) => v.textContent)).then((v) => v.slice(0, 2)), ['2', '0']);

  await page.click('.tab[data-tab="lucia"]');
  assert.deepEqual(await visible_cards(page), ['lucia']);
  assert.deepEqual(await visible_banners(page), ['banner-lucia']);

  await page.click('.tab[data-tab="leonida"]');
  assert.deepEqual(await visible_cards(page), ['leonida']);
  assert.deepEqual(await visible_banners(page), []);

  await page.click('.tab[data-tab="all"]');
  assert.equal((await visible_cards(page)).length, 4);
  assert.deepEqual(await visible_banners(page), []);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the Reel plays its frames and stops when paused', async () => {
  const { page, errors } = await open('feed');
  const box = page.locator('.reel-box');
  assert.equal(await box.count(), 1);
  const frames = (await box.getAttribute('data-frames')).split('|');
  assert.ok(frames.length >= 4, frames.join(','));
  const pill = box.locator('.frame-pill');
  assert.equal(await pill.textContent(), `1/${frames.length}`);
  await page.waitForFunction(() => document.querySelector('.frame-pill').textContent.startsWith('3/'),
    null, { timeout: 5000 });
  const src = await box.locator('.post-img').getAttribute('src');
  assert.equal(src, frames[2]);

  await box.locator('.reel-toggle').click();
  assert.equal(await box.locator('.reel-toggle').textContent(), 'Play');
  assert.equal(await box.getAttribute('data-playing'), '0');
  const paused_at = await pill.textContent();
  await page.waitForTimeout(1300);
  assert.equal(await pill.textContent(), paused_at);

  await box.locator('.reel-toggle').click();
  assert.equal(await box.locator('.reel-toggle').textContent(), 'Pause');
  await page.waitForFunction((p) => document.querySelector('.frame-pill').textContent !== p,
    paused_at, { timeout: 5000 });
  assert.deepEqual(errors, []);
  await page.close();
});

test('a missing picture hides itself and text stays text', async () => {
  const { page } = await open('feed');
  const missing = page.locator('.card:has(.post-id:text-is("#4")) .post-img');
  await page.waitForFunction(() => {
    const img = document.querySelector('img[src="media/snap_4.bmp"]');
    return img && img.style.display === 'none';
  }, null, { timeout: 5000 });
  assert.equal(await missing.evaluate((img) => getComputedStyle(img).display), 'none');
  // A picture that exists is shown, decoded.
  const shown = page.locator('img[src="media/snap_1.bmp"]');
  assert.ok(await shown.evaluate((img) => img.complete && img.naturalWidth === 16));

  const caption = page.locator('.card:has(.post-id:text-is("#4")) .caption');
  assert.equal(await caption.textContent(), "@jason_duval <b>Bold</b> move, it's late");
  assert.equal(await caption.locator('b').count(), 0);
  assert.equal(await missing.getAttribute('alt'), "<b>Bold</b> move, it's late");
  assert.deepEqual(await page.$$eval('.card:has(.post-id:text-is("#4")) .rx-chip', (cs) => cs.map((c) => c.textContent)),
    ['Lucia \u2764\uFE0F']);
  assert.equal(await page.title(), 'Better Pictavo \u2014 Leonida Feed');
  fs.mkdirSync(path.join(work, 'artifacts'), { recursive: true });
  await page.screenshot({ path: path.join(work, 'artifacts', 'gallery.png'), fullPage: true });
  await page.close();
});

test('an empty feed shows the empty state', async () => {
  const { page, errors } = await open('empty');
  assert.deepEqual(await page.$$eval('.tab', (ts) => ts.map((t) => t.textContent)),
    ['All (0)', '@jason_duval (0)', '@lucia_caminos (0)']);
  assert.equal(await page.locator('.card').count(), 0);
  assert.ok(await page.locator('.empty').isVisible());
  assert.match(await page.locator('.empty').textContent(), /Photo & Screenshot menu/);
  await page.click('.tab[data-tab="lucia"]');
  assert.deepEqual(await visible_banners(page), ['banner-lucia']);
  assert.deepEqual(await page.$$eval('#banner-lucia .stat-val', (vs) => vs.map((v) => v.textContent)), ['0', '0', '0']);
  await page.screenshot({ path: path.join(work, 'artifacts', 'gallery-empty.png') });
  assert.deepEqual(errors, []);
  await page.close();
});
