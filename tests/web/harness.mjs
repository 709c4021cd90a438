// What the web build's browser tests stand on: the built page (build/web/play) served as
// it is by a small static server on a free loopback port, and Debian's Chromium, driven by
// Playwright, in the profile of a phone (a Pixel's portrait screen, touch, its pixel ratio).
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromiumPath } from '../console/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repository = path.resolve(here, '..', '..');
export const playFolder = process.env.MV_PLAY_DIR || path.join(repository, 'build', 'web', 'play');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

export function servePlayFolder() {
  if (!existsSync(path.join(playFolder, 'index.html'))) {
    throw new Error(`no web build in ${playFolder}; build it first (cmake --build --preset web) or set MV_PLAY_DIR`);
  }
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const name = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    const file = path.resolve(playFolder, name);
    if (!file.startsWith(playFolder + path.sep) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      server.base = `http://127.0.0.1:${server.address().port}/`;
      resolve(server);
    });
  });
}

// `extraArgs`: further switches for Chromium (a fake camera, say).
export async function launchBrowser(extraArgs = []) {
  const { chromium } = await import('playwright-core');
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  // WebGL without a GPU: Chromium's own software renderer.
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', ...(root ? ['--no-sandbox'] : []), ...extraArgs];
  return chromium.launch({ executablePath: chromiumPath(), args });
}

export const phone = {
  viewport: { width: 412, height: 915 },
  deviceScaleFactor: 2.6,
  isMobile: true,
  hasTouch: true,
  locale: 'en-GB',
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
};

// A phone's page on the game; any script error on it, and anything the page's
// Content-Security-Policy refused, is kept in page.complaints, which a test's end checks.
export async function openGame(context, base) {
  const page = await context.newPage();
  page.complaints = [];
  page.logged = [];
  page.on('pageerror', (error) => page.complaints.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    page.logged.push(message.text());
    // Chromium writes every refusal of the policy as an error line of its own, naming it.
    if (message.type() === 'error' && message.text().includes('Content Security Policy')) {
      page.complaints.push(`refused by the security policy: ${message.text()}`);
    }
  });
  await page.goto(base);
  await page.evaluate(() => window.mealVillage.ready);
  return page;
}

// The line the driver printed; a line it could not carry out rejects with its "line N: why".
export async function drive(page, line) {
  const answer = await page.evaluate((text) => window.mealVillage.drive(text).then(
    (output) => ({ output }), (error) => ({ error: error instanceof Error ? error.message : `not an Error: ${error}` })), line);
  if ('error' in answer) throw new Error(answer.error);
  return answer.output;
}

// A point of the game's canvas as driver scripts name it (1080 × 1920 units, 0 0 at the top
// left) in the page's units, where a finger would touch it: the picture is fitted whole
// into the canvas and centred.
export async function pagePoint(page, x, y) {
  const box = await page.locator('#canvas').boundingBox();
  const scale = Math.min(box.width / 1080, box.height / 1920);
  return {
    x: box.x + (box.width - 1080 * scale) / 2 + x * scale,
    y: box.y + (box.height - 1920 * scale) / 2 + y * scale,
  };
}
