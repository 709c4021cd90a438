// Two players' phones on one server through the web build: an account made on one signs in
// on another, and a friend's raid reaches the open page of the player raided.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { drive, openGame, phone } from '../web/harness.mjs';
import { servedToPhones } from '../web/served.mjs';
import { waitFor } from './server.mjs';

const badge = 'GameRoot/Canvas/MainCity/BtnProfile/UnreadBadge';
const inboxRow = 'GameRoot/Canvas/InboxWnd/Board/ListCtt/InboxLstPfb (Clone)';

let server;
let browser;
servedToPhones((started) => ({ server, browser } = started));

// What the page logged, for a failure's message.
function said(page) {
  return `; the page said:\n${page.logged.join('\n')}`;
}

async function until(page, what, check, timeout = 30000) {
  try {
    return await waitFor(what, check, timeout);
  } catch (error) {
    throw new Error(`${error.message}${said(page)}`);
  }
}

async function inVillage(page) {
  // Before the village scene is there, its node is not found at all.
  await until(page, 'the village', async () => (await drive(page, 'active BuildingRoot').catch(() => '')) === 'true');
}

// A phone on a slow uplink: its database writes take a while to reach the server, so that
// what the page reads meanwhile goes ahead of them.
async function phoneGame() {
  const context = await browser.newContext(phone);
  await context.route('**/PlayerData/**', async (route) => {
    if (route.request().method() === 'PUT') await new Promise((resolve) => setTimeout(resolve, 1000));
    await route.continue();
  });
  return { context, page: await openGame(context, `${server.base}/play/`) };
}

async function guest(page) {
  await drive(page, 'press GuestLogin');
  await inVillage(page);
  const id = await drive(page, 'prefs playerId');
  await until(page, 'the village on the server', async () => (await server.stored(`PlayerData/${id}`)) !== null);
  return { id, name: (await server.stored(`PlayerData/${id}`)).playerName };
}

test('an account made on one phone signs in on another', async () => {
  const first = await phoneGame();
  for (const line of ['press ShowSignUp', 'type NameInputBoxChanges cleo@example.com',
    'type PasswordInputBoxChanges cleo-password-1', 'press CreateNewAccount']) await drive(first.page, line);
  await inVillage(first.page);
  const id = await drive(first.page, 'prefs playerId');
  await until(first.page, 'the account\'s village on the server', async () => (await server.stored(`PlayerData/${id}`)) !== null);

  const second = await phoneGame();
  for (const line of ['type InputBoxChanged cleo@example.com', 'type PasswordInputBoxChanges cleo-password-1',
    'press EnterGame']) await drive(second.page, line);
  await inVillage(second.page);
  assert.equal(await drive(second.page, 'prefs playerId'), id, 'the same player');
  // Signing in befriends the house account: its record is read once that is stored, not
  // refused (which would leave the sign-in waiting for it).
  const house = await until(second.page, 'the house account as a friend', async () =>
    (await server.stored(`PlayerData/${id}`)).friends?.[0]?.playerId);
  await until(second.page, 'the house account\'s record', async () =>
    second.page.logged.includes(`info: value changed ${house}`));
  assert.ok(!second.page.logged.includes('error: Permission denied'), `a record was refused${said(second.page)}`);
  for (const { page, context } of [first, second]) {
    assert.deepEqual(page.complaints, []);
    await context.close();
  }
});

test('a friend raids a village and the raided player\'s open page shows the notice', async () => {
  const a = await phoneGame();
  const victim = await guest(a.page);
  await until(a.page, 'nothing unread', async () => (await drive(a.page, `active ${badge}`)) === 'false');

  const b = await phoneGame();
  const raider = await guest(b.page);
  await drive(b.page, `befriend ${victim.name}`);
  await until(b.page, 'A\'s record', async () => b.page.logged.includes(`info: value changed ${victim.id}`));
  await drive(b.page, 'press OpenAttackerWnd');
  await drive(b.page, 'press BtnAttack 1');  // A's row, after the house account's
  await until(b.page, 'A\'s village', async () =>
    (await drive(b.page, 'text GameRoot/Canvas/FriendCity/FriendBar/TxtFriendName').catch(() => '')) === victim.name);
  // The village's buildings take their targets once its scene is laid out.
  await until(b.page, 'a building to hit', async () => drive(b.page, 'press BtnAttack 0').then(() => true, () => false));
  await until(b.page, 'the hit on the server', async () => {
    const record = await server.stored(`PlayerData/${victim.id}`);
    return (record.menu?.revenge ?? []).some((entry) => entry.playerId === raider.id);
  });

  // A's page, open all along: the befriending's message and the raid's.
  await until(a.page, 'the unread count', async () =>
    (await drive(a.page, `active ${badge}`)) === 'true' && (await drive(a.page, `text ${badge}/Count`)) === '2');
  await drive(a.page, 'press OpenPlayerInfoWnd');
  await drive(a.page, 'press OpenInboxWnd');
  await drive(a.page, 'frames 3');
  assert.match(await drive(a.page, `text ${inboxRow}/TxtMessage`),
    new RegExp(`^${raider.name} raided your village and took [0-9]+ coins?$`));
  assert.ok(!b.page.logged.includes('error: Permission denied'), `a friend's record was refused${said(b.page)}`);
  for (const { page, context } of [a, b]) {
    assert.deepEqual(page.complaints, []);
    await context.close();
  }
});
