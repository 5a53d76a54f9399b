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
  assert.match(await page.locator('.empty').textContent(), /Photo\/Screenshot menu/);
  await page.click('.tab[data-tab="lucia"]');
  assert.deepEqual(await visible_banners(page), ['banner-lucia']);
  assert.deepEqual(await page.$$eval('#banner-lucia .stat-val', (vs) => vs.map((v) => v.textContent)), ['0', '0', '0']);
  await page.screenshot({ path: path.join(work, 'artifacts', 'gallery-empty.png') });
  assert.deepEqual(errors, []);
  await page.close();
});

test('the style sheet gives the dark theme its shapes and colours', async () => {
  const { page, errors } = await open('feed');
  const style = (selector, props) => page.$eval(selector, (el, props) => {
    const cs = getComputedStyle(el);
    return Object.fromEntries(props.map((p) => [p, cs.getPropertyValue(p).trim()]));
  }, props);
  const root = await style(':root', ['--bg', '--surface', '--surface2', '--border', '--text', '--muted',
    '--accent', '--accent2', '--jason', '--lucia']);
  assert.deepEqual(root, { '--bg': '#0b0d12', '--surface': '#141821', '--surface2': '#1c2230',
    '--border': '#283044', '--text': '#f3f5fa', '--muted': '#9aa6be', '--accent': '#ff4d8d',
    '--accent2': '#ffb84d', '--jason': '#3b82f6', '--lucia': '#ec4899' });
  assert.equal((await style('.card', ['box-sizing']))['box-sizing'], 'border-box');

  const body = await style('body', ['margin', 'background-image', 'color', 'font-family']);
  assert.equal(body.margin, '0px');
  assert.match(body['background-image'], /^radial-gradient\(.*rgb\(23, 29, 44\).*rgb\(11, 13, 18\)/);
  assert.equal(body.color, 'rgb(243, 245, 250)');
  assert.match(body['font-family'], /sans-serif$/);

  const bar = await style('.topbar', ['position', 'top', 'backdrop-filter', 'display', 'flex-wrap',
    'border-bottom-style', 'background-color']);
  assert.deepEqual(bar, { position: 'sticky', top: '0px', 'backdrop-filter': 'blur(12px)', display: 'flex',
    'flex-wrap': 'wrap', 'border-bottom-style': 'solid', 'background-color': 'rgba(11, 13, 18, 0.78)' });
  const brand = await style('.brand', ['font-size', 'font-weight', 'background-image']);
  assert.equal(brand['font-size'], '20px');
  assert.equal(brand['font-weight'], '800');
  assert.match(brand['background-image'], /linear-gradient\(.*rgb\(255, 77, 141\).*rgb\(255, 184, 77\)/);

  const tab = await style('.tab:not(.active)', ['border-radius', 'background-color', 'color']);
  assert.deepEqual(tab, { 'border-radius': '999px', 'background-color': 'rgb(20, 24, 33)',
    color: 'rgb(154, 166, 190)' });
  const active = await style('.tab.active', ['background-image', 'color']);
  assert.equal(active['background-image'], 'linear-gradient(90deg, rgb(255, 77, 141), rgb(255, 122, 89))');
  assert.equal(active.color, 'rgb(255, 255, 255)');
  assert.equal((await style('.container', ['max-width']))['max-width'], '1080px');

  const avatars = await page.$$eval('.card .avatar', (els) => els.map((el) => {
    const cs = getComputedStyle(el);
    return [el.className, cs.width, cs.height, cs.borderRadius, cs.backgroundImage];
  }));
  const gradient = { 'avatar-jason': 'linear-gradient(135deg, rgb(37, 99, 235), rgb(6, 182, 212))',
    'avatar-lucia': 'linear-gradient(135deg, rgb(219, 39, 119), rgb(249, 115, 22))',
    'avatar-leonida': 'linear-gradient(135deg, rgb(124, 58, 237), rgb(20, 184, 166))' };
  assert.equal(avatars.length, 4);
  for (const [cls, w, h, radius, image] of avatars) {
    assert.deepEqual([w, h, radius], ['40px', '40px', '50%'], cls);
    assert.equal(image, gradient[cls.split(' ')[1]], cls);
  }
  await page.click('.tab[data-tab="jason"]');
  const large = await style('#banner-jason .avatar-lg', ['width', 'height']);
  assert.deepEqual(large, { width: '58px', height: '58px' });
  const banner = await style('#banner-jason', ['display', 'justify-content']);
  assert.deepEqual(banner, { display: 'flex', 'justify-content': 'space-between' });
  assert.equal((await style('#banner-jason .profile-name', ['font-size']))['font-size'], '18px');
  assert.deepEqual(await style('#banner-jason .profile-bio', ['font-size', 'color']),
    { 'font-size': '13px', color: 'rgb(154, 166, 190)' });
  assert.deepEqual(await style('#banner-jason .stat-lbl', ['text-transform', 'color']),
    { 'text-transform': 'uppercase', color: 'rgb(154, 166, 190)' });
  await page.click('.tab[data-tab="all"]');

  const grid = await style('#feed-grid', ['display', 'column-gap', 'row-gap', 'grid-template-columns']);
  assert.equal(grid.display, 'grid');
  assert.equal(grid['column-gap'], '18px');
  assert.equal(grid['row-gap'], '18px');
  for (const column of grid['grid-template-columns'].split(' ')) assert.ok(parseFloat(column) >= 310, column);

  const box = await page.$eval('.media-box', (el) => [el.clientWidth, el.clientHeight,
    getComputedStyle(el).backgroundColor]);
  assert.ok(Math.abs(box[0] / box[1] - 16 / 9) < 0.02, String(box));
  assert.equal(box[2], 'rgb(5, 6, 10)');
  assert.equal((await style('.post-img', ['object-fit']))['object-fit'], 'cover');
  const badge = await style('.badge-reel', ['position', 'background-color', 'border-radius']);
  assert.deepEqual(badge, { position: 'absolute', 'background-color': 'rgba(236, 72, 153, 0.9)',
    'border-radius': '999px' });
  // The badge sits top left, the toggle bottom right and the counter bottom left.
  const spots = await page.$eval('.reel-box', (boxEl) => {
    const b = boxEl.getBoundingClientRect();
    const at = (sel) => boxEl.querySelector(sel).getBoundingClientRect();
    const [badgeR, toggle, pill] = [at('.badge'), at('.reel-toggle'), at('.frame-pill')];
    return { badge: [badgeR.left - b.left < b.width / 2, badgeR.top - b.top < b.height / 2],
      toggle: [toggle.left - b.left > b.width / 2, toggle.top - b.top > b.height / 2],
      pill: [pill.left - b.left < b.width / 2, pill.top - b.top > b.height / 2] };
  });
  assert.deepEqual(spots, { badge: [true, true], toggle: [true, true], pill: [true, true] });
  assert.deepEqual(await style('.kind-tag', ['text-transform', 'color']),
    { 'text-transform': 'uppercase', color: 'rgb(154, 166, 190)' });
  assert.deepEqual(await style('.reactions', ['display', 'flex-wrap']), { display: 'flex', 'flex-wrap': 'wrap' });
  assert.equal((await style('.rx-chip', ['border-radius']))['border-radius'], '999px');
  assert.deepEqual(errors, []);
  await page.close();

  const empty = await open('empty');
  const box_style = await empty.page.$eval('.empty', (el) => {
    const cs = getComputedStyle(el);
    return [cs.textAlign, cs.borderTopStyle, cs.color];
  });
  assert.deepEqual(box_style, ['center', 'dashed', 'rgb(154, 166, 190)']);
  await empty.page.close();
});

test('paths, captions and contacts from a hostile feed.json stay inside their attributes', async () => {
  const { page, errors } = await open('hostile');
  // Long enough for the Reel to cycle through its frames and for every
  // picture to fail to load.
  await page.waitForTimeout(1500);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.locator('img').count(), 2);
  assert.equal(await page.locator('script').count(), 1);
  assert.equal(await page.locator('.card:has(.post-id:text-is("#1")) .post-img').getAttribute('src'),
    'media/x.bmp" onerror="window.__pwned=1');
  assert.deepEqual((await page.locator('.reel-box').getAttribute('data-frames')).split('|'),
    ["media/a.bmp' onload='window.__pwned=2", 'media/b.bmp"><script>window.__pwned=3</script>',
      'javascript:window.__pwned=6']);
  assert.equal(await page.locator('.card:has(.post-id:text-is("#1")) .caption').textContent(),
    '@lucia_caminos </p><img src=x onerror="window.__pwned=4">');
  assert.equal(await page.locator('.rx-chip').textContent(), '<img src=x onerror=window.__pwned=5> \u2764\uFE0F');
  assert.deepEqual(errors, []);
  await page.close();
});
