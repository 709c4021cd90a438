// What the browser tests stand on: a real mealvillaged on a fresh database and a free
// loopback port, accounts and records made as the game and the operator make them, an
// event-stream reader, and Debian's Chromium driven by Playwright.
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repository = path.resolve(here, '..', '..');
const run = promisify(execFile);

export const daemon = process.env.MV_DAEMON || path.join(repository, 'build', 'default', 'backend', 'mealvillaged');
export const password = 'console-secret-1';

export function nowSeconds() {
  return Math.floor(Date.now() / 1000);
}

export async function waitFor(what, check, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

export class Backend {
  // `serveArgs` go to `mealvillaged serve` after the test's own.
  static async start({ serveArgs = [] } = {}) {
    if (!existsSync(daemon)) throw new Error(`no mealvillaged at ${daemon}; build first (scripts/build) or set MV_DAEMON`);
    const backend = new Backend();
    backend.work = mkdtempSync(path.join(tmpdir(), 'mv-console-'));
    backend.db = path.join(backend.work, 'db.sqlite');
    await backend.tool('seed');
    backend.process = spawn(daemon, ['--db', backend.db, 'serve', '--listen', '127.0.0.1:0',
      '--console', path.join(repository, 'backend', 'console'), '--files', path.join(backend.work, 'files'),
      ...serveArgs],
    { stdio: ['ignore', 'ignore', 'pipe'] });
    backend.log = '';
    backend.base = await new Promise((resolve, reject) => {
      backend.process.stderr.setEncoding('utf8');
      backend.process.stderr.on('data', (chunk) => {
        backend.log += chunk;
        const found = /serving on (http:\/\/127\.0\.0\.1:\d+)/.exec(backend.log);
        if (found) resolve(found[1]);
      });
      backend.process.on('exit', (code) => reject(new Error(`mealvillaged serve ended (${code}):\n${backend.log}`)));
    });
    return backend;
  }

  async stop() {
    if (this.process && this.process.exitCode === null) {
      const ended = new Promise((resolve) => this.process.once('exit', resolve));
      this.process.kill('SIGTERM');
      await ended;
    }
    rmSync(this.work, { recursive: true, force: true });
  }

  // The admin tool on the same database file, beside the running server.
  async tool(...args) {
    const { stdout } = await run(daemon, ['--db', this.db, ...args]);
    return stdout;
  }

  async stored(pathText) {
    return JSON.parse(await this.tool('get', pathText));
  }

  async http(method, url, { body, token, headers = {} } = {}) {
    const sent = { method, headers: { ...headers } };
    if (token) sent.headers.Authorization = `Bearer ${token}`;
    if (body !== undefined) {
      sent.body = typeof body === 'string' || body instanceof Uint8Array ? body : JSON.stringify(body);
    }
    const response = await fetch(this.base + url, sent);
    const text = await response.text();
    let json = null;
    try {
      json = JSON.parse(text);
    } catch {
      json = null;
    }
    return { status: response.status, json, text, headers: response.headers };
  }

  async signUp(email) {
    const answer = await this.http('POST', '/v1/accounts:signUp', { body: { email, password } });
    if (answer.status !== 200) throw new Error(`sign-up of ${email}: ${answer.text}`);
    return { id: answer.json.localId, token: answer.json.idToken, email };
  }

  async signIn(email) {
    const answer = await this.http('POST', '/v1/accounts:signInWithPassword', { body: { email, password } });
    if (answer.status !== 200) throw new Error(`sign-in of ${email}: ${answer.text}`);
    return { id: answer.json.localId, token: answer.json.idToken, email };
  }

  // An account with a role, given as an operator gives it.
  async account(email, role = 'player') {
    const made = await this.signUp(email);
    if (role !== 'player') await this.tool('role', email, role);
    return made;
  }

  // The player's record with the name the game shows, written by the player as the game saves it.
  async savePlayer(player, playerName) {
    const record = { playerName, playerId: player.id, coin: 2000, energy: 30, charge: 1 };
    const answer = await this.http('PUT', `/PlayerData/${player.id}.json`, { body: record, token: player.token });
    if (answer.status !== 200) throw new Error(`saving ${player.email}'s record: ${answer.text}`);
  }

  // The player's quest record, written by the player as the game saves it.
  async saveQuests(player, record) {
    const answer = await this.http('PUT', `/PlayerQuestData/${player.id}.json`, { body: record, token: player.token });
    if (answer.status !== 200) throw new Error(`saving ${player.email}'s quests: ${answer.text}`);
  }

  // A meal photo uploaded as the game uploads it; answers its download address.
  async uploadPhoto(player, bytes, seconds) {
    const name = `${player.id}${seconds}.jpg`;
    const answer = await this.http('POST', `/v0/b/mealvillage-dev.appspot.com/o?name=${name}`,
      { body: bytes, token: player.token, headers: { 'Content-Type': 'image/jpeg' } });
    if (answer.status !== 200) throw new Error(`upload: ${answer.text}`);
    return `${this.base}/v0/b/${answer.json.bucket}/o/${name}?token=${answer.json.downloadTokens}`;
  }

  // Reads an event stream as the game's subscription does.
  async stream(url) {
    const controller = new AbortController();
    const response = await fetch(this.base + url, { headers: { Accept: 'text/event-stream' }, signal: controller.signal });
    const events = [];
    const decoder = new TextDecoder();
    let pending = '';
    (async () => {
      try {
        for await (const chunk of response.body) {
          pending += decoder.decode(chunk, { stream: true });
          let end;
          while ((end = pending.indexOf('\n\n')) >= 0) {
            const block = pending.slice(0, end);
            pending = pending.slice(end + 2);
            const name = /^event: (.*)$/m.exec(block);
            const data = /^data: (.*)$/m.exec(block);
            if (name) events.push({ name: name[1], data: data ? JSON.parse(data[1]) : null });
          }
        }
      } catch {
        // aborted
      }
    })();
    return { events, close: () => controller.abort() };
  }
}

// The quest record of a player as the game writes it, with the given meals' lists.
export function questRecord(meals = {}) {
  const meal = (m = {}) => ({
    pendingSubmissions: [], allSubmissions: m.allSubmissions || [], unseenReplies: m.unseenReplies || [],
    firebase_anchor: '',
  });
  return {
    breakfast: meal(meals.breakfast), lunch: meal(meals.lunch), dinner: meal(meals.dinner), firebase_anchor: '',
  };
}

export function submission(player, seconds, { text = '', imageUrl = '', pending = true } = {}) {
  return { time: seconds, submissionId: `${player.id}${seconds}`, text, imageUrl, pending };
}

export function reply(player, sent, seconds, text, gifts = []) {
  return { time: seconds, submissionId: `${player.id}${sent}`, text, gift: gifts, firebase_anchor: 'test' };
}

export function chromiumPath() {
  if (process.env.MV_CHROMIUM) return process.env.MV_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(folder, 'chromium');
    if (existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

export async function launchBrowser() {
  let chromium;
  try {
    ({ chromium } = await import('playwright-core'));
  } catch {
    throw new Error('playwright-core is missing: run scripts/setup (it runs npm ci in tests/console)');
  }
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  return chromium.launch({ executablePath: chromiumPath(), args: root ? ['--no-sandbox'] : [] });
}

// A page that remembers what the browser complained of: script errors and refusals by the
// content policy. Failed loads the test asked for (401, 403, 412) are not complaints.
export async function openPage(browser, backend) {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'en-GB' });
  const page = await context.newPage();
  page.complaints = [];
  page.on('pageerror', (error) => page.complaints.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() !== 'error' && !/Content Security Policy/i.test(message.text())) return;
    if (/^Failed to load resource/.test(message.text())) return;
    page.complaints.push(message.text());
  });
  await page.goto(`${backend.base}/console/`);
  return page;
}

// The requests the page sends to the server from now until stop(), as "METHOD /path?query"
// (the query decoded, for reading) with their headers; `wanted` picks them by their URL.
export function watchRequests(page, wanted = () => true) {
  const seen = [];
  const onRequest = (request) => {
    const url = new URL(request.url());
    if (!wanted(url)) return;
    seen.push({ line: `${request.method()} ${url.pathname}${decodeURIComponent(url.search)}`, headers: request.headers() });
  };
  page.on('request', onRequest);
  return { seen, lines: () => seen.map((r) => r.line), stop: () => page.off('request', onRequest) };
}

export async function signIn(page, email) {
  await page.fill('#email', email);
  await page.fill('#password', password);
  await page.click('form.sign-in button[type=submit]');
}

export function screenshotFile(name) {
  const folder = process.env.MV_CONSOLE_SCREENSHOTS || path.join(tmpdir(), 'mv-console-screenshots');
  return path.join(folder, `console_${name}.png`);
}

// A meal on a plate, drawn by the browser and encoded as JPEG, for the photo submissions.
export async function mealPhoto(browser) {
  const page = await browser.newPage();
  const bytes = await page.evaluate(async () => {
    const canvas = new OffscreenCanvas(640, 480);
    const g = canvas.getContext('2d');
    g.fillStyle = '#b98a5a';
    g.fillRect(0, 0, 640, 480);
    for (let y = 0; y < 480; y += 24) {
      g.fillStyle = y % 48 ? '#b07f4f' : '#c29465';
      g.fillRect(0, y, 640, 12);
    }
    const circle = (x, y, r, color) => {
      g.beginPath();
      g.arc(x, y, r, 0, Math.PI * 2);
      g.fillStyle = color;
      g.fill();
    };
    circle(320, 240, 200, '#f4f4f0');
    circle(320, 240, 165, '#ffffff');
    for (let i = 0; i < 14; i++) {
      const a = (i / 14) * Math.PI * 2;
      g.beginPath();
      g.ellipse(250 + Math.cos(a) * 55, 230 + Math.sin(a) * 45, 48, 22, a, 0, Math.PI * 2);
      g.fillStyle = i % 2 ? '#5f9e3a' : '#7dbb4b';
      g.fill();
    }
    for (const [x, y] of [[215, 200], [275, 265], [230, 280], [290, 190]]) {
      circle(x, y, 22, '#d8412f');
      circle(x, y, 12, '#f0705c');
    }
    circle(395, 215, 55, '#fbfbf5');
    circle(398, 212, 23, '#f5b21c');
    g.fillStyle = '#d9a55b';
    g.beginPath();
    g.roundRect(345, 285, 110, 70, 18);
    g.fill();
    g.fillStyle = '#f1d39a';
    g.beginPath();
    g.roundRect(355, 293, 90, 54, 12);
    g.fill();
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.9 });
    return [...new Uint8Array(await blob.arrayBuffer())];
  });
  await page.close();
  return new Uint8Array(bytes);
}
