// The game's web build against a real mealvillaged that serves it at /play/: a guest signs
// in and reaches the village, its record is on the server, and the next visit resumes it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { drive, openGame, phone } from '../web/harness.mjs';
import { servedToPhones } from '../web/served.mjs';
import { waitFor } from './server.mjs';

let server;
let browser;
servedToPhones((started) => ({ server, browser } = started));

async function inVillage(page) {
  // Before the village scene is there, its node is not found at all.
  try {
    await waitFor('the village', async () => (await drive(page, 'active BuildingRoot').catch(() => '')) === 'true', 30000);
  } catch (error) {
    throw new Error(`${error.message}; the page said:\n${page.logged.join('\n')}`);
  }
}

test('a guest signs in on the phone, reaches the village and is resumed on the next visit', async () => {
  const context = await browser.newContext(phone);
  const page = await openGame(context, `${server.base}/play/`);
  await drive(page, 'press GuestLogin');
  await inVillage(page);
  const id = await drive(page, 'prefs playerId');
  assert.ok(id && id !== '(absent)', `no player id: ${id}`);
  await waitFor('the new village on the server', async () => (await server.stored(`PlayerData/${id}`)) !== null);
  const record = await server.stored(`PlayerData/${id}`);
  assert.equal(record.coin, 2000);
  assert.match(record.playerName, /^Guest [0-9]{4}$/);

  // The village has settled once its friends' records arrived: the write that made them
  // friends is on the server.
  const friends = () => page.logged.map((line) => /listening PlayerData (\S+)/.exec(line)?.[1]).filter((f) => f && f !== id);
  await waitFor('the friends\' records', async () =>
    friends().length > 0 && friends().every((friend) => page.logged.includes(`info: value changed ${friend}`)));
  assert.ok(!page.logged.includes('error: Permission denied'), 'a friend\'s record was refused');

  // The server goes away for a while: the game plays on, and its streams come back.
  await server.stop();
  await waitFor('the game to notice', async () => page.logged.some((line) => line.includes(`stream of PlayerData/${id} ended`)));
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.equal(await drive(page, 'active BuildingRoot'), 'true');
  await server.restart();

  // The profile is in the browser's storage: the next visit goes straight to the village.
  await page.evaluate(() => new Promise((resolve) => {
    window.dispatchEvent(new Event('pagehide'));
    setTimeout(resolve, 500);
  }));
  await page.reload();
  await page.evaluate(() => window.mealVillage.ready);
  await inVillage(page);
  assert.equal(await drive(page, 'prefs playerId'), id, 'the same player');
  assert.ok(!page.logged.some((line) => line.includes('signing in again')), 'resumed by its kept session, not signed in again');
  assert.deepEqual(page.complaints, []);
  await context.close();
});
