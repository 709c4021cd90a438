// The meal reminders of the web build as the browser's notifications, against a real
// mealvillaged: the permission is asked for when a reminder is switched on, a reminder due
// while the tab is hidden is a notification, one due while the page is seen is the game's tip
// alone, and a refusal is remembered without the in-game reminder going.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { waitFor } from '../browser/server.mjs';
import { drive } from './harness.mjs';
import { openQuestWindow, phonePage, signInAsGuest, servedToPhones } from './served.mjs';

// Run through served.run.mjs, which skips, saying why, without playwright-core or a web build.

const lunch = 'Time for lunch! Send a photo or a note of your meal.';
const dinner = 'Time for dinner! Send a photo or a note of your meal.';

// Before the page's scripts: notifications are written down instead of shown, the tab can be
// hidden from the test, and the permission is the given one (`answer`: what a prompt gives;
// none: the browser's own).
function notificationsKept(answer) {
  window.notesShown = [];
  window.permissionAsked = 0;
  const keep = (title, options) => window.notesShown.push({ title, body: options && options.body });
  ServiceWorkerRegistration.prototype.showNotification = function (title, options) {
    keep(title, options);
    return Promise.resolve();
  };
  const Real = window.Notification;
  window.Notification = class {
    constructor(title, options) {
      keep(title, options);
    }

    static get permission() {
      return answer ? 'default' : Real.permission;
    }

    static requestPermission() {
      window.permissionAsked += 1;
      return answer ? Promise.resolve(answer) : Real.requestPermission();
    }
  };
  let hidden = false;
  Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => hidden });
  Object.defineProperty(Document.prototype, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
  window.hideTab = (value) => {
    hidden = value;
    document.dispatchEvent(new Event('visibilitychange'));
  };
}

// The game's clock runs ahead of the page's by what the test moved it on.
async function advance(page, seconds) {
  await drive(page, `clock +${seconds}`);
  page.clockAhead = (page.clockAhead || 0) + seconds;
}

// Moves the game's clock to `seconds` before the next hour:minute of the day (UTC, as the
// page's time zone is), and lets the reminders look once.
async function clockBefore(page, hour, minute, seconds) {
  const now = (await page.evaluate(() => Date.now() / 1000)) + (page.clockAhead || 0);
  const day = Math.floor(now / 86400) * 86400;
  let due = day + hour * 3600 + minute * 60;
  if (due - seconds <= now) due += 86400;
  await advance(page, Math.floor(due - seconds - now));
  await drive(page, 'frames 2');
}

async function switchOn(page, meal) {
  await openQuestWindow(page);
  await drive(page, 'press OpenRemindersWnd');
  await drive(page, `press ToggleReminder ${meal}`);
}

async function shownInGame(page, body) {
  await waitFor(`the tip "${body}"`, async () => (await drive(page, 'tips')).includes(body));
}

describe('meal reminders on a phone', () => {
  let server;
  let browser;
  servedToPhones((started) => ({ server, browser } = started));

  test('a reminder due with the tab hidden is a notification; with the page seen it is the tip alone', async () => {
    const page = await phonePage(browser, server, {
      options: { timezoneId: 'UTC', permissions: ['notifications'] },
      initScript: notificationsKept,
    });
    await signInAsGuest(page);
    await switchOn(page, 1);
    await switchOn(page, 2);
    await clockBefore(page, 12, 30, 30);
    await advance(page, 60);
    await drive(page, 'frames 2');
    await shownInGame(page, lunch);
    assert.deepEqual(await page.evaluate(() => window.notesShown), [], 'no notification while the page is seen');

    await clockBefore(page, 19, 0, 30);
    await page.evaluate(() => window.hideTab(true));
    await advance(page, 60);
    // What the hidden tab's timer does, without waiting for it.
    await page.evaluate(() => window.Module.ccall('mv_hidden_step', null, [], []));
    await waitFor('the notification', async () => (await page.evaluate(() => window.notesShown)).length > 0);
    assert.deepEqual(await page.evaluate(() => window.notesShown), [{ title: 'Meal Village', body: dinner }]);
    await page.evaluate(() => window.hideTab(false));
    await shownInGame(page, dinner);
    await page.done();
  });

  test('the permission is asked for once, when a reminder is switched on; refused, the reminders stay in the game', async () => {
    const page = await phonePage(browser, server, { options: { timezoneId: 'UTC' }, initScript: notificationsKept, initArgument: 'denied' });
    await signInAsGuest(page);
    assert.equal(await page.evaluate(() => window.permissionAsked), 0, 'not asked at start');
    await switchOn(page, 1);
    await waitFor('the question', async () => (await page.evaluate(() => window.permissionAsked)) === 1);
    await drive(page, 'press ToggleReminder 1');
    await drive(page, 'press ToggleReminder 1');
    await drive(page, 'frames 2');
    assert.equal(await page.evaluate(() => window.permissionAsked), 1, 'a refusal is not asked again');

    await clockBefore(page, 12, 30, 30);
    await page.evaluate(() => window.hideTab(true));
    await advance(page, 60);
    await page.evaluate(() => window.Module.ccall('mv_hidden_step', null, [], []));
    await page.evaluate(() => window.hideTab(false));
    await shownInGame(page, lunch);
    assert.deepEqual(await page.evaluate(() => window.notesShown), []);
    await page.done();
  });
});
