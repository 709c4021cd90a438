// What the browser tests of the web build against a real mealvillaged share: the server on
// a fresh database serving the page at /play/, a phone's page on it, and a guest's way into
// the village and its quest window.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before } from 'node:test';

import { Server, waitFor } from '../browser/server.mjs';
import { drive, launchBrowser, openGame, phone, playFolder } from './harness.mjs';

// The server and the phone browser of a group of tests (a file, or a describe block): started
// before its first test and handed to `use` ({ server, browser }), gone after its last.
export function servedToPhones(use) {
  let started = {};
  before(async () => {
    assert.ok(existsSync(path.join(playFolder, 'index.html')), `no web build in ${playFolder}`);
    started = { server: await startServer(), browser: await launchBrowser() };
    use(started);
  });
  after(async () => {
    await started.browser?.close();
    await started.server?.remove();
  });
}

export async function startServer() {
  const server = new Server(playFolder);
  server.bucket = 'mealvillage-dev.appspot.com';  // the one config/settings.json names for uploads
  await server.start();
  return server;
}

// `options`: more of the browser context's options; `initScript`: run before the page's own,
// given `initArgument`.
export async function phonePage(browser, server, { options = {}, initScript, initArgument } = {}) {
  const context = await browser.newContext({ ...phone, ...options });
  if (initScript) await context.addInitScript(initScript, initArgument);
  const page = await openGame(context, `${server.base}/play/`);
  page.done = async () => {
    assert.deepEqual(page.complaints, [], `the page complained:\n${page.logged.join('\n')}`);
    await context.close();
  };
  return page;
}

// The new guest's player id.
export async function signInAsGuest(page) {
  await drive(page, 'press GuestLogin');
  await waitFor('the village', async () => (await drive(page, 'active BuildingRoot').catch(() => '')) === 'true', 30000);
  return drive(page, 'prefs playerId');
}

export async function openQuestWindow(page) {
  // The village's buttons come a few frames after the village itself.
  await waitFor('the quest button', async () => drive(page, 'press OpenTaskWnd').then(() => true, () => false), 20000);
}
