// The web build's budgets on a phone, measured in Debian's Chromium against a real
// mealvillaged serving build/web/play: what a first play transfers from a cold cache; how
// soon the loading screen moves, the sign-in form is up and the files the game fetches while
// it runs are in, on slow and middling networks (the phone's CPU four times slower); and the
// village's frame time beside the desktop game's. Prints one table; `scripts/bench-web` builds everything first.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { Backend, repository } from '../../tests/console/harness.mjs';
import { drive, launchBrowser, pagePoint, phone, playFolder } from '../../tests/web/harness.mjs';

const megabyte = 1e6;
const budgets = { firstPlayBytes: 5 * megabyte, progressSeconds: 1 };
const networks = [
  { name: '1.6 Mbit/s, 150 ms', latency: 150, bitsPerSecond: 1.6e6, signInSeconds: 8 },
  { name: '10 Mbit/s, 40 ms', latency: 40, bitsPerSecond: 10e6, signInSeconds: 3 },
];
const cpuSlowdown = 4;
const frameSeconds = Number(process.env.MV_FRAME_SECONDS || 5);
const guestButton = { x: 540, y: 1270 };

const rows = [];
function row(what, measured, budget = '', verdict = '') {
  rows.push([what, measured, budget, verdict]);
}
const within = (value, limit) => (value <= limit ? 'within' : 'MISSED');
const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;
const kilobytes = (bytes) => `${(bytes / 1000).toFixed(0)} kB`;

// A new context is a cold cache: nothing in the HTTP cache, no service worker. The slowed
// network is the page's alone; its service worker registers once the game is up, so every
// byte up to the sign-in form comes through the page.
async function coldPhone(browser, network) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpuSlowdown });
  if (network) {
    const bytesPerSecond = network.bitsPerSecond / 8;
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: network.latency, downloadThroughput: bytesPerSecond, uploadThroughput: bytesPerSecond,
    });
  }
  return { context, page, cdp };
}

// Bytes on the wire (headers and compressed bodies) per file, the page's and its service
// worker's alike.
function countTransfers(context) {
  const files = new Map();
  context.on('requestfinished', async (request) => {
    const sizes = await request.sizes().catch(() => null);
    if (!sizes) return;
    const name = new URL(request.url()).pathname.replace(/^\/play\//, '') || 'index.html';
    const by = request.serviceWorker() ? ' (service worker)' : '';
    const key = name + by;
    files.set(key, (files.get(key) || 0) + sizes.responseBodySize + sizes.responseHeadersSize);
  });
  return files;
}

// Milliseconds since the navigation began at which the page marked `name` (or painted first).
function markTime(page, name, timeout) {
  return page.waitForFunction((mark) => {
    const entry = performance.getEntriesByName(mark)[0];
    return entry ? entry.startTime : null;
  }, name, { polling: 50, timeout }).then((handle) => handle.jsonValue());
}

async function signInFormTime(page, timeout) {
  await page.evaluate(() => window.mealVillage.ready);
  const end = Date.now() + timeout;
  for (;;) {
    const at = await page.evaluate(async () => ((await window.mealVillage.drive('active LoginCanvas/SignIn')) === 'true'
      ? performance.now() : null));
    if (at !== null) return at;
    if (Date.now() > end) throw new Error('the sign-in form did not come up');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function firstPlay(browser, base) {
  const { context, page } = await coldPhone(browser, null);
  const files = countTransfers(context);
  await page.goto(base);
  await signInFormTime(page, 60000);
  // What the service worker keeps on install is part of the first play's transfer.
  await page.evaluate(() => navigator.serviceWorker?.ready);
  await page.waitForTimeout(1000);
  await context.close();
  let total = 0;
  const sorted = [...files].sort((a, b) => b[1] - a[1]);
  for (const [, bytes] of sorted) total += bytes;
  row(`first play, cold cache, CPU ×${cpuSlowdown}: bytes transferred`, kilobytes(total),
    `${budgets.firstPlayBytes / 1000} kB`, within(total, budgets.firstPlayBytes));
  // Files the page had from the service worker's copy (or the worker from the browser's cache) cost nothing.
  for (const [name, bytes] of sorted) if (bytes >= 500) row(`  ${name}`, kilobytes(bytes));
}

async function loading(browser, base, network) {
  const { context, page } = await coldPhone(browser, network);
  await page.goto(base, { waitUntil: 'commit', timeout: 60000 });
  const painted = await markTime(page, 'first-contentful-paint', 60000);
  // A bar that moved before the first paint is seen moving with it.
  const progress = Math.max(await markTime(page, 'mealvillage-progress', 60000), painted);
  const signIn = await signInFormTime(page, 120000);
  const laterFiles = await markTime(page, 'mealvillage-later-files', 120000);
  await context.close();
  row(`${network.name}, CPU ×${cpuSlowdown}: loading screen painted`, seconds(painted),
    seconds(budgets.progressSeconds * 1000), within(painted, budgets.progressSeconds * 1000));
  row(`${network.name}, CPU ×${cpuSlowdown}: loading bar first moves`, seconds(progress),
    seconds(budgets.progressSeconds * 1000), within(progress, budgets.progressSeconds * 1000));
  row(`${network.name}, CPU ×${cpuSlowdown}: sign-in form up`, seconds(signIn),
    seconds(network.signInSeconds * 1000), within(signIn, network.signInSeconds * 1000));
  // The village's pictures and the other sounds, fetched once the first download is in.
  row(`${network.name}, CPU ×${cpuSlowdown}: the later files in`, seconds(laterFiles));
}

function spread(intervals) {
  const sorted = [...intervals].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const mean = sorted.reduce((a, b) => a + b, 0) / sorted.length;
  return `mean ${mean.toFixed(1)} ms, median ${at(0.5).toFixed(1)} ms, 95th ${at(0.95).toFixed(1)} ms (${sorted.length} frames)`;
}

// The village by a finger on the guest button; the page's frame intervals over a few seconds.
async function webFrames(browser, base) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  await page.goto(base);
  await signInFormTime(page, 60000);
  await drive(page, 'press Close');  // the first launch's tutorial
  const guest = await pagePoint(page, guestButton.x, guestButton.y);
  await page.touchscreen.tap(guest.x, guest.y);
  let where = 'village';
  const end = Date.now() + 20000;
  // BuildingRoot is there once the village is built.
  while ((await drive(page, 'active BuildingRoot').catch(() => 'false')) !== 'true') {
    if (Date.now() > end) {
      where = `sign-in form (the village was not reached: ${(await drive(page, 'tips')) || 'no tip'})`;
      break;
    }
    await page.waitForTimeout(200);
  }
  await page.waitForTimeout(2000);
  const intervals = await page.evaluate((span) => new Promise((resolve) => {
    const times = [];
    function frame(now) {
      times.push(now);
      if (now - times[0] < span) requestAnimationFrame(frame);
      else resolve(times.slice(1).map((t, i) => t - times[i]));
    }
    requestAnimationFrame(frame);
  }), frameSeconds * 1000);
  await context.close();
  row(`frame time, web, 412×915 at ×2.6 (SwiftShader), ${where}`, spread(intervals));
}

// The desktop game in a window of SDL's offscreen driver at the default 540 × 960, driven
// to the same guest village; a frame's time is the wall clock over a run of frames.
function desktopFrames() {
  const game = path.join(repository, 'build', 'default', 'src', 'app', 'mealvillage');
  const profile = mkdtempSync(path.join(tmpdir(), 'mv-bench-desktop-'));
  const frames = Math.round(frameSeconds * 60);
  return new Promise((resolve, reject) => {
    const child = spawn(game, ['--profile', profile, '--drive', '-'], {
      cwd: repository, env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    const answers = [];
    let errors = '';
    let pending = '';
    child.stderr.on('data', (chunk) => { errors += chunk; });
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      pending += chunk;
      const lines = pending.split('\n');
      pending = lines.pop();
      for (const line of lines) answers.push({ line, at: performance.now() });
      if (answers.length === 3) child.stdin.end('quit\n');
    });
    child.on('exit', (code) => {
      rmSync(profile, { recursive: true, force: true });
      if (answers.length < 3) {
        reject(new Error(`the desktop game ended (${code}) before its frames were timed:\n${errors.slice(-2000)}`));
        return;
      }
      const per = (answers[2].at - answers[1].at) / frames;
      const where = answers[0].line === 'true' ? 'village' : 'sign-in form (the village was not reached)';
      row(`frame time, desktop, 540×960 (SDL offscreen, software renderer), ${where}`,
        `mean ${per.toFixed(1)} ms (${frames} frames)`);
      resolve();
    });
    // Each `active` prints one line: the first says where the game is, the next two bracket the frames.
    child.stdin.write(`press GuestLogin\nwait 3\nactive BuildingRoot\nwait 2\nactive BuildingRoot\nframes ${frames}\nactive BuildingRoot\n`);
  });
}

async function main() {
  const backend = await Backend.start({ serveArgs: ['--web', playFolder] });
  const browser = await launchBrowser();
  try {
    const base = `${backend.base}/play/`;
    await firstPlay(browser, base);
    for (const network of networks) await loading(browser, base, network);
    await webFrames(browser, base);
    await desktopFrames();
  } finally {
    await browser.close();
    await backend.stop();
  }
  const widths = [0, 1, 2].map((i) => Math.max(...rows.map((r) => r[i].length), 8));
  console.log(`bench-web: ${new Date().toISOString()}, ${playFolder}`);
  console.log(['what', 'measured', 'budget', ''].map((h, i) => (i < 3 ? h.padEnd(widths[i]) : h)).join('  '));
  for (const r of rows) console.log(r.map((cell, i) => (i < 3 ? cell.padEnd(widths[i]) : cell)).join('  ').trimEnd());
}

await main();
