// The web build in Chromium, as a phone shows it: the game starts on its sign-in form, the
// page is the game's alone (no scrolling, drawn at the screen's density), a finger on a
// field opens the phone's keyboard and what is typed there reaches the game, the profile
// outlives a reload, and driver lines run through window.mealVillage.drive.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { drive, launchBrowser, openGame, pagePoint, phone, playFolder, servePlayFolder } from './harness.mjs';

// Where npm could not install playwright-core, or the web build was not made, the run is
// skipped with the reason rather than failed.
try {
  await import('playwright-core');
} catch {
  console.log('skipped: playwright-core is not installed in tests/web (scripts/setup runs npm ci there)');
  process.exit(77);
}
if (!existsSync(path.join(playFolder, 'index.html'))) {
  console.log(`skipped: no web build in ${playFolder} (scripts/test builds the web preset)`);
  process.exit(77);
}

// The backend's answer comes from the page's event loop, between driver lines, so a tip
// that waits for it is polled for.
async function tipShown(page, tip) {
  const end = Date.now() + 10000;
  while ((await drive(page, 'tips')) !== tip) {
    if (Date.now() > end) assert.equal(await drive(page, 'tips'), tip);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Where the sign-in form's e-mail field and its guest button are, in canvas units.
const emailField = { x: 540, y: 840 };
const guestButton = { x: 540, y: 1270 };

describe('web build on a phone', () => {
  let server;
  let browser;

  before(async () => {
    server = await servePlayFolder();
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    server?.close();
  });

  async function phonePage() {
    const context = await browser.newContext(phone);
    const page = await openGame(context, server.base);
    page.done = async () => {
      assert.deepEqual(page.complaints, [], `the page complained:\n${page.logged.join('\n')}`);
      await context.close();
    };
    return page;
  }

  test('the game starts on its sign-in form, filling the screen at its pixel density', async () => {
    const page = await phonePage();
    assert.equal(await drive(page, 'active LoginCanvas/SignIn'), 'true');
    assert.equal(await page.locator('#loading').isVisible(), false);
    const shape = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      return {
        pixels: [canvas.width, canvas.height],
        page: [canvas.clientWidth, canvas.clientHeight],
        ratio: window.devicePixelRatio,
        scrolls: document.scrollingElement.scrollHeight > window.innerHeight,
      };
    });
    assert.deepEqual(shape.page, [412, 915]);
    assert.deepEqual(shape.pixels, shape.page.map((n) => Math.floor(n * shape.ratio)));
    assert.equal(shape.scrolls, false);
    await page.done();
  });

  test('a driver line that cannot be carried out rejects with its line number', async () => {
    const page = await phonePage();
    assert.equal(await drive(page, 'frames 2'), '');
    await assert.rejects(drive(page, 'press NoSuchOperation'), /^Error: line 2: /);
    await assert.rejects(drive(page, 'fly away'), /^Error: line 3: /);
    assert.equal(await drive(page, 'active LoginCanvas/SignIn'), 'true');
    await page.done();
  });

  test("a finger on a field opens the phone's keyboard, and what is typed there is the field's", async () => {
    const page = await phonePage();
    await drive(page, 'press Close');  // the first launch's tutorial
    const at = await pagePoint(page, emailField.x, emailField.y);
    await page.touchscreen.tap(at.x, at.y);
    const keyboard = await page.evaluate(() => {
      const input = document.activeElement;
      return { id: input.id, type: input.type, autocorrect: input.getAttribute('autocorrect') };
    });
    assert.deepEqual(keyboard, { id: 'keyboard', type: 'email', autocorrect: 'off' });
    await page.keyboard.type('ann @example.com');
    assert.equal(await drive(page, 'text LoginCanvas/SignIn/InputEmail'), 'ann@example.com');
    assert.equal(await page.inputValue('#keyboard'), 'ann@example.com', 'the space an e-mail refuses leaves the input');
    // Return goes on to the password, whose keyboard hides what is typed.
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.getElementById('keyboard').type), 'password');
    await page.keyboard.type('pw');
    assert.equal(await drive(page, 'text LoginCanvas/SignIn/InputPassword'), '**');
    // Return in the password signs in (and fails here, without a server); the keyboard goes.
    await page.keyboard.press('Enter');
    await tipShown(page, 'Invalid Email Or Password.');
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'keyboard');
    await page.done();
  });

  test('a second finger takes the press away from the first: the button it was on is not clicked', async () => {
    const page = await phonePage();
    await drive(page, 'press Close');
    const guest = await pagePoint(page, guestButton.x, guestButton.y);
    const other = await pagePoint(page, guestButton.x, guestButton.y + 300);
    const fingers = await page.context().newCDPSession(page);
    const touch = (type, points) => fingers.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    await touch('touchStart', [{ ...guest, id: 1 }]);
    await touch('touchStart', [{ ...guest, id: 1 }, { ...other, id: 2 }]);
    await touch('touchMove', [{ ...guest, id: 1 }, { x: other.x, y: other.y + 80, id: 2 }]);
    await touch('touchEnd', [{ ...guest, id: 1 }]);
    await touch('touchEnd', []);
    await drive(page, 'wait 1');
    assert.equal(await drive(page, 'tips'), '', 'no guest sign-in was tried');
    // One finger alone presses it.
    await page.touchscreen.tap(guest.x, guest.y);
    await tipShown(page, 'A guest game could not be started. Please try again.');
    await page.done();
  });

  test("the profile is kept in the browser's storage, so a reload resumes it", async () => {
    const context = await browser.newContext(phone);
    const page = await openGame(context, server.base);
    const first = await drive(page, 'prefs FIRSTTIMEOPENING');
    assert.notEqual(first, '(absent)');
    await page.evaluate(() => window.mealVillage.saveProfile());
    await page.reload();
    await page.evaluate(() => window.mealVillage.ready);
    assert.equal(await drive(page, 'prefs FIRSTTIMEOPENING'), first);
    assert.equal(page.logged.filter((line) => line.includes('First Time Opening')).length, 1,
      'the tutorial of a first launch came once');
    assert.deepEqual(page.complaints, []);
    await context.close();
  });

  test('once the game is up, its service worker keeps the game for offline play and stays the one', async () => {
    const page = await phonePage();
    const worker = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      // A worker registered later on the same scope would take this one's place.
      await new Promise((resolve) => setTimeout(resolve, 1500));
      const now = await navigator.serviceWorker.getRegistration();
      return {
        script: new URL(now.active.scriptURL).pathname,
        same: now === registration || now.active.scriptURL === registration.active.scriptURL,
        kept: (await caches.keys()).some((name) => name.startsWith('mealvillage-')),
      };
    });
    assert.deepEqual(worker, { script: '/sw.js', same: true, kept: true });
    await page.done();
  });
});
