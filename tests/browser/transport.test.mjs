// The browser transport against a real mealvillaged: the probe page (TransportProbe.cpp),
// served by the server itself at /play/ as the game's page is, drives the transport in
// Debian's Chromium; the admin tool reads and writes the same database beside it. A second
// browser context is a second device.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchBrowser } from '../web/harness.mjs';
import { Server, daemon, repository, waitFor } from './server.mjs';

const probeFolder = process.env.MV_PROBE_DIR || path.join(repository, 'build', 'web', 'transport-probe');
const password = 'probe-secret-1';

let server;
let browser;
let emails = 0;

before(async () => {
  assert.ok(existsSync(path.join(probeFolder, 'transport_probe.wasm')), `no probe page in ${probeFolder}`);
  assert.ok(existsSync(daemon), `no mealvillaged at ${daemon}`);
  server = new Server(probeFolder);
  await server.start();
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.remove();
});

function newEmail(name) {
  emails += 1;
  return `${name}-${emails}@example.com`;
}

// A device: a browser context of its own (its own IndexedDB) with the probe page open.
async function device(options = {}) {
  const context = await browser.newContext();
  const page = await openProbe(context, options);
  return { context, page, call: (op, args) => call(page, op, args) };
}

async function openProbe(context, options = {}) {
  const page = await context.newPage();
  page.complaints = [];
  page.on('pageerror', (error) => page.complaints.push(error.message));
  page.on('console', (message) => {
    if (process.env.MV_PROBE_VERBOSE) console.log(`page: ${message.text()}`);
  });
  await page.goto(`${server.base}/play/`);
  const opened = await call(page, 'open', options);
  assert.deepEqual(opened, { ok: true });
  return page;
}

function call(page, op, args = {}) {
  return page.evaluate(([name, given]) => window.probe(name, given), [op, args]);
}

async function signedUp(who, name = 'ann') {
  const email = newEmail(name);
  const answer = await who.call('signUp', { email, password });
  assert.ok(answer.user, `sign-up: ${JSON.stringify(answer)}`);
  return { id: answer.user.id, email };
}

// An operator's id token, for the admin endpoints.
async function adminToken() {
  const email = newEmail('admin');
  const body = JSON.stringify({ email, password });
  const headers = { 'Content-Type': 'application/json' };
  const made = await fetch(`${server.base}/v1/accounts:signUp`, { method: 'POST', headers, body });
  assert.equal(made.status, 200);
  await server.tool('role', email, 'admin');
  const signedIn = await fetch(`${server.base}/v1/accounts:signInWithPassword`, { method: 'POST', headers, body });
  return (await signedIn.json()).idToken;
}

async function received(who, id) {
  return (await who.call('received', { id })).values;
}

test('accounts: a guest and an e-mail account sign up, out and in again; refusals are errors', async () => {
  const phone = await device();
  const guest = await signedUp(phone, 'guest');
  assert.equal((await phone.call('currentUser')).user.id, guest.id);
  await phone.call('signOut');
  assert.equal((await phone.call('currentUser')).user, null);

  const again = await phone.call('signIn', { email: guest.email, password });
  assert.equal(again.user.id, guest.id, 'the same account');
  const wrong = await phone.call('signIn', { email: guest.email, password: 'not-the-password' });
  assert.match(wrong.error, /INVALID_LOGIN_CREDENTIALS/);
  const taken = await phone.call('signUp', { email: guest.email, password });
  assert.match(taken.error, /EMAIL_EXISTS/);

  // The guest keeps its village under an e-mail of its own.
  const email = newEmail('kept');
  const attached = await phone.call('attachEmail', { currentPassword: password, email, password: 'new-secret-2' });
  assert.equal(attached.user.id, guest.id);
  await phone.call('signOut');
  assert.equal((await phone.call('signIn', { email, password: 'new-secret-2' })).user.id, guest.id);
  assert.deepEqual(phone.page.complaints, []);
  await phone.context.close();
});

test('read, write and subscribe, with the same player writing from a second device', async () => {
  const phone = await device();
  const ann = await signedUp(phone);
  const record = `PlayerData/${ann.id}`;
  const { id } = await phone.call('subscribe', { path: record });
  await waitFor('the value now', async () => (await received(phone, id)).length === 1);
  assert.deepEqual((await received(phone, id))[0], { json: null }, 'nothing is stored yet');

  assert.deepEqual(await phone.call('set', { path: record, json: '{"coin": 5, "menu": {}}' }), { ok: true });
  const seen = await received(phone, id);
  assert.deepEqual(JSON.parse(seen.at(-1).json), { coin: 5 }, 'own write notified before its completion; empties dropped');
  assert.deepEqual(await server.stored(record), { coin: 5 });

  const tablet = await device();
  assert.equal((await tablet.call('signIn', { email: ann.email, password })).user.id, ann.id);
  assert.deepEqual(JSON.parse((await tablet.call('get', { path: record })).json), { coin: 5 });
  assert.deepEqual(await tablet.call('set', { path: record, json: '{"coin": 9}' }), { ok: true });
  await waitFor('the other device\'s write', async () => {
    const values = await received(phone, id);
    return values.at(-1).json && JSON.parse(values.at(-1).json).coin === 9;
  });

  // Another player's record is refused, to a write and to a subscription alike.
  const bob = await signedUp(tablet, 'bob');
  const refused = await phone.call('set', { path: `PlayerData/${bob.id}/coin`, json: '1' });
  assert.ok(refused.error, 'a write the rules refuse completes with an error');
  const watched = await phone.call('subscribe', { path: `PlayerData/${bob.id}` });
  await waitFor('the refusal', async () => (await received(phone, watched.id)).length === 1);
  assert.match((await received(phone, watched.id))[0].error, /Permission denied/);

  // The friend search finds a player by the name in their record.
  assert.deepEqual(await tablet.call('set', { path: `PlayerData/${bob.id}`, json: JSON.stringify({ playerName: bob.email }) }),
    { ok: true });
  assert.deepEqual(await phone.call('query', { path: 'PlayerData', field: 'playerName', value: bob.email }),
    { keys: [bob.id] });
  assert.equal((await received(phone, watched.id)).length, 1, 'an ended subscription gets nothing more');
  await phone.call('unsubscribe', { id });
  await tablet.context.close();
  await phone.context.close();
});

test('more subscriptions than a page keeps streams for are read all the same, and writes still go out', async () => {
  const phone = await device({ pollMs: 300 });
  const ann = await signedUp(phone);
  const paths = [0, 1, 2, 3, 4, 5, 6].map((n) => `PlayerData/${ann.id}/part${n}`);
  const ids = [];
  for (const part of paths) ids.push((await phone.call('subscribe', { path: part })).id);
  await waitFor('every value now', async () => {
    for (const id of ids) if ((await received(phone, id)).length === 0) return false;
    return true;
  });

  // Each open stream holds one of the page's few connections: a write must still get one.
  await phone.call('setLater', { key: 'own', path: `PlayerData/${ann.id}/coin`, json: '5' });
  await waitFor('the write', async () => (await phone.call('written')).own);

  const tablet = await device();
  await tablet.call('signIn', { email: ann.email, password });
  for (const part of [paths[0], paths[6]]) {
    assert.deepEqual(await tablet.call('set', { path: part, json: '{"n": 1}' }), { ok: true });
  }
  for (const id of [ids[0], ids[6]]) {
    await waitFor(`subscription ${id}'s change`, async () => (await received(phone, id)).at(-1).json === '{"n":1}');
  }
  await tablet.context.close();
  await phone.context.close();
});

test('a write made over a change from another device is merged with it', async () => {
  const phone = await device();
  const ann = await signedUp(phone);
  const record = `PlayerData/${ann.id}`;
  assert.deepEqual(await phone.call('set', { path: record, json: '{"coin": 10, "name": "Ann"}' }), { ok: true });

  const tablet = await device();
  await tablet.call('signIn', { email: ann.email, password });
  assert.deepEqual(await tablet.call('set', { path: record, json: '{"coin": 15, "name": "Ann"}' }), { ok: true });

  // The phone has not seen the tablet's five coins: its write of two more is made over 10.
  assert.deepEqual(await phone.call('set', { path: record, json: '{"coin": 12, "name": "Ann"}' }), { ok: true });
  assert.deepEqual(await server.stored(record), { coin: 17, name: 'Ann' }, 'both changes count');
  await tablet.context.close();
  await phone.context.close();
});

test('a save of a record the page has seen sends only its changes, in one silent PATCH', async () => {
  const phone = await device();
  const ann = await signedUp(phone);
  const record = `PlayerData/${ann.id}`;
  const { id } = await phone.call('subscribe', { path: record });
  await waitFor('the value now', async () => (await received(phone, id)).length === 1);
  assert.deepEqual(await phone.call('set', { path: record, json: '{"coin": 10, "name": "Ann"}' }), { ok: true });

  const sent = [];
  phone.page.on('request', (request) => {
    const stream = (request.headers().accept || '').includes('text/event-stream');
    if (request.url().includes(`/${record}.json`) && !stream) {
      sent.push({ method: request.method(), url: request.url(), body: request.postData() });
    }
  });
  assert.deepEqual(await phone.call('set', { path: record, json: '{"coin": 12, "name": "Ann"}' }), { ok: true });
  assert.equal(sent.length, 1, `one request, no read first: ${JSON.stringify(sent)}`);
  assert.equal(sent[0].method, 'PATCH');
  assert.match(sent[0].url, /[?&]print=silent(&|$)/);
  assert.deepEqual(JSON.parse(sent[0].body), { coin: { '.sv': { increment: 2 } } });
  assert.deepEqual(JSON.parse((await received(phone, id)).at(-1).json), { coin: 12, name: 'Ann' },
    'own write notified before its completion');
  assert.deepEqual(await server.stored(record), { coin: 12, name: 'Ann' });
  await phone.context.close();
});

test('a write made while the server is stopped is kept and arrives once it is back', async () => {
  const phone = await device({ firstRetryMs: 100, longestRetryMs: 500 });
  const ann = await signedUp(phone);
  const record = `PlayerData/${ann.id}`;
  const { id } = await phone.call('subscribe', { path: record });
  await waitFor('the value now', async () => (await received(phone, id)).length === 1);

  await server.stop();
  assert.deepEqual(await phone.call('setLater', { key: 'offline', path: record, json: '{"coin": 3}' }), { ok: true });
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.deepEqual(await phone.call('written'), {}, 'not confirmed while nobody answers');
  assert.equal((await phone.call('unsent')).count, 1);

  await server.restart();
  await waitFor('the write\'s completion', async () => (await phone.call('written')).offline);
  assert.deepEqual((await phone.call('written')).offline, { ok: true });
  assert.deepEqual(await server.stored(record), { coin: 3 });
  assert.equal((await phone.call('unsent')).count, 0);
  // The stream is open again: another device's write reaches it.
  const tablet = await device();
  await tablet.call('signIn', { email: ann.email, password });
  assert.deepEqual(await tablet.call('set', { path: record, json: '{"coin": 4}' }), { ok: true });
  await waitFor('the stream open again', async () => JSON.parse((await received(phone, id)).at(-1).json || '{}').coin === 4);
  assert.deepEqual(phone.page.complaints, []);
  await tablet.context.close();
  await phone.context.close();
});

test('the browser saying the network is back sends a waiting write at once', async () => {
  // Pauses far longer than the test waits: only the online event can send the write in time.
  const phone = await device({ firstRetryMs: 60000, longestRetryMs: 60000 });
  const ann = await signedUp(phone);
  await phone.context.setOffline(true);
  await phone.call('setLater', { key: 'back', path: `PlayerData/${ann.id}`, json: '{"coin": 8}' });
  await waitFor('the write to fail once', async () =>
    (await phone.call('log')).lines.some((line) => line.includes('sends its writes when the backend answers again')));
  await phone.context.setOffline(false);
  await waitFor('the write\'s completion', async () => (await phone.call('written')).back, 10000);
  assert.deepEqual(await server.stored(`PlayerData/${ann.id}`), { coin: 8 });
  await phone.context.close();
});

test('a new visit resumes the session and sends the writes an earlier one kept', async () => {
  const phone = await device();
  const ann = await signedUp(phone);
  await phone.context.setOffline(true);
  await phone.call('setLater', { key: 'kept', path: `PlayerData/${ann.id}`, json: '{"coin": 21}' });
  await phone.page.evaluate(() => window.probeSaved());
  await phone.page.close();
  await phone.context.setOffline(false);

  // The same browser (its IndexedDB) comes back to the page: its player is named at once.
  const again = await openProbe(phone.context);
  const user = (await call(again, 'currentUser')).user;
  assert.equal(user?.id, ann.id, 'no new sign-in');
  assert.equal(user.email, ann.email);
  await waitFor('the kept write', async () => JSON.stringify(await server.stored(`PlayerData/${ann.id}`)) === '{"coin":21}');
  assert.equal((await call(again, 'unsent')).count, 0);

  // After a sign-out the next visit starts with nobody signed in.
  await call(again, 'signOut');
  await again.evaluate(() => window.probeSaved());
  await again.reload();
  await call(again, 'open');
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal((await call(again, 'currentUser')).user, null);
  assert.deepEqual(again.complaints, []);
  await phone.context.close();
});

test('a visit that starts offline resumes the session and sends its writes once the network is back', async () => {
  const phone = await device();
  const ann = await signedUp(phone);
  await phone.page.evaluate(() => window.probeSaved());
  await phone.page.close();

  const again = await phone.context.newPage();
  await again.goto(`${server.base}/play/`);
  await phone.context.setOffline(true);
  // Pauses far longer than the test waits: only the online event brings the session back in time.
  await call(again, 'open', { firstRetryMs: 60000, longestRetryMs: 60000 });
  await call(again, 'setLater', { key: 'early', path: `PlayerData/${ann.id}`, json: '{"coin": 33}' });
  await waitFor('the session to fail to come back', async () =>
    (await call(again, 'log')).lines.some((line) => line.includes('cannot reach the backend')));
  assert.equal((await call(again, 'currentUser')).user?.id, ann.id, 'the kept player is named offline too');
  assert.deepEqual(await call(again, 'written'), {}, 'the write waits for the session');
  await phone.context.setOffline(false);
  await waitFor('the write made meanwhile', async () => (await call(again, 'written')).early, 10000);
  assert.deepEqual(await server.stored(`PlayerData/${ann.id}`), { coin: 33 }, 'made for the player whose session came back');
  await phone.context.close();
});

test('a kept session the server no longer knows leaves nobody signed in', async () => {
  const phone = await device();
  await signedUp(phone);
  await phone.page.evaluate(() => window.probeSaved());
  await phone.page.close();

  // Another server, knowing none of this, takes the first one's place (and origin).
  const address = new URL(server.base).host;
  await server.stop();
  const other = new Server(probeFolder);
  await other.start(address);
  try {
    const again = await openProbe(phone.context);
    await waitFor('the session to end', async () => (await call(again, 'currentUser')).user === null);
    assert.deepEqual(again.complaints, []);
  } finally {
    await other.remove();
    await server.restart();
  }
  await phone.context.close();
});

test('photos upload and have a download address; push messages and events reach the server', async () => {
  const phone = await device();
  const ann = await signedUp(phone);
  const name = `${ann.id}1700000000.jpg`;
  const uploaded = await phone.call('upload', { name, bytes: 'not really a photo' });
  assert.ok(uploaded.address, JSON.stringify(uploaded));
  const bytes = await (await fetch(uploaded.address)).text();
  assert.equal(bytes, 'not really a photo');
  const looked = await phone.call('downloadAddress', { name });
  assert.equal(looked.address, uploaded.address);

  const registered = await phone.call('register');
  assert.ok(registered.token, JSON.stringify(registered));
  assert.deepEqual(await phone.call('set', { path: `PlayerDeviceToken/${ann.id}`, json: JSON.stringify({ id: ann.id, token: registered.token }) }),
    { ok: true });
  const admin = await adminToken();
  const pushed = await fetch(`${server.base}/admin/v1/push`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${admin}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ playerId: ann.id, message: { from: 'Meal Village', notification: { title: 'Lunch?', body: 'x' },
      data: { kind: 'reminder' } } }),
  });
  assert.equal(pushed.status, 200, await pushed.text());
  await waitFor('the push message', async () => (await phone.call('messages')).messages.length === 1);
  const [message] = (await phone.call('messages')).messages;
  assert.equal(message.title, 'Lunch?');
  assert.deepEqual(message.data, { kind: 'reminder' });
  await phone.call('logEvent', { name: 'meal_sent', value: 1 });
  await waitFor('the event', async () => (await server.tool('events')).includes('meal_sent'));
  await phone.context.close();
});

test('a session shorter than the visit is renewed before it ends, streams and writes going on', async () => {
  const short = new Server(probeFolder, ['--session-seconds', '10']);
  await short.start();
  const saved = server;
  server = short;
  try {
    const phone = await device();
    const ann = await signedUp(phone);
    const record = `PlayerData/${ann.id}`;
    const { id } = await phone.call('subscribe', { path: record });
    const tablet = await device();
    await tablet.call('signIn', { email: ann.email, password });
    for (let coin = 1; coin <= 12; coin += 1) {
      assert.deepEqual(await tablet.call('set', { path: record, json: JSON.stringify({ coin }) }), { ok: true });
      await waitFor(`coin ${coin}`, async () => JSON.parse((await received(phone, id)).at(-1).json || '{}').coin === coin);
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
    assert.deepEqual(await phone.call('set', { path: record, json: '{"coin": 20}' }), { ok: true });
    assert.equal((await phone.call('currentUser')).user.id, ann.id);
    await tablet.context.close();
    await phone.context.close();
  } finally {
    server = saved;
    await short.remove();
  }
});
