// The village of the web build on a phone, played with the finger against a real
// mealvillaged: a guest signed in by a tap upgrades a building in the shop and spins the
// wheel, each by taps, and one finger pans the village while two pinch it closer and farther;
// a guest who reaches the village before its later files sees the loading screen over it.
// What the game did is read back from its counters, its scene and the server's database.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { waitFor } from '../browser/server.mjs';
import { drive, openGame, pagePoint, phone } from './harness.mjs';
import { phonePage, servedToPhones } from './served.mjs';

// Run through served.run.mjs, which skips, saying why, without playwright-core or a web build.

const village = 'GameRoot/Canvas/MainCity';
const counters = {
  coin: `${village}/TopBar/TxtCoinNumBox/TxtCoinNum`,
  energy: `${village}/TopBar/TxtEnergyNumBox/TxtEnergyNum`,
  shield: `${village}/TopBar/TxtShieldNumBox/TxtShieldNum`,
  charge: `${village}/TopBar/TxtChargeNumBox/TxtChargeNum`,
};
const shopEntry = 'GameRoot/Canvas/ShopWnd/Board/ShopCtt/1Bakery';
const wheel = 'GameRoot/Canvas/DrawWnd';
// What the scene sets: the caps of the counters, and the camera's start, zoomed-in height and
// pitch, and how far a pan may take it to the right and forward from its start.
const energyCap = 10;
const shieldCap = 3;
const start = { x: 0, y: 28, z: -27, pitch: 37 };
const zoomedIn = { y: 18, pitch: 30 };
const panReach = { x: 3, z: 4 };
// World units a drag across the whole screen pans, across and up.
const movingForce = 16;

// A finger on the control at `path`, where the game lays it out.
async function tap(page, path) {
  const [x, y] = (await drive(page, `where ${path}`)).split(' ').map(Number);
  const at = await pagePoint(page, x, y);
  await page.touchscreen.tap(at.x, at.y);
}

// Fingers held and moved at once, through Chromium's touch input: `points` are canvas points
// ({ x, y, id }) of the fingers that are down after the event.
async function fingers(page) {
  const session = await page.context().newCDPSession(page);
  return async (type, points) => {
    const touchPoints = [];
    for (const point of points) touchPoints.push({ ...(await pagePoint(page, point.x, point.y)), id: point.id });
    await session.send('Input.dispatchTouchEvent', { type, touchPoints });
  };
}

// The new guest's player id; signed in as a player does it, the first launch's tutorial
// closed and the guest button tapped.
async function signInByTap(page) {
  await tap(page, 'LoginCanvas/Tutorial/Card/BtnClose');
  await tap(page, 'LoginCanvas/SignIn/BtnGuest');
  await waitFor('the village', async () => (await drive(page, `active ${village}/BtnShop`).catch(() => '')) === 'true', 30000);
  // A new record's energy is above the cap until the energy bar's first frame.
  await waitFor('the energy at its cap', async () => Number(await drive(page, `text ${counters.energy}`)) <= energyCap);
  return drive(page, 'prefs playerId');
}

async function shown(page) {
  const numbers = {};
  for (const [name, path] of Object.entries(counters)) numbers[name] = Number(await drive(page, `text ${path}`));
  return numbers;
}

// The player's record as the server keeps it, once it holds what `check` waits for.
async function storedOnceIt(server, id, what, check) {
  return waitFor(`the server's record ${what}`, async () => {
    const record = await server.stored(`PlayerData/${id}`);
    return check(record) ? record : null;
  }, 20000);
}

// Where the camera is once its pan or zoom has ended.
async function camera(page) {
  const line = await waitFor('the camera at rest', async () => {
    const shown = await drive(page, 'camera');
    return !shown.endsWith(' moving') && shown;
  }, 20000);
  const [x, y, z, pitch] = line.split(' ').map(Number);
  return { x, y, z, pitch };
}

function near(actual, expected, what, within = 0.1) {
  for (const key of Object.keys(expected)) {
    assert.ok(Math.abs(actual[key] - expected[key]) <= within,
      `${what}: ${key} is ${actual[key]}, not ${expected[key]} (camera ${JSON.stringify(actual)})`);
  }
}

describe('the village by touch on a phone', () => {
  let server;
  let browser;
  servedToPhones((started) => ({ server, browser } = started));

  test('taps on the shop and an upgrade pay the price and raise the building; the driver cannot read the database here', async () => {
    const page = await phonePage(browser, server);
    const id = await signInByTap(page);
    const before = await shown(page);
    await tap(page, `${village}/BtnShop`);
    assert.equal(await drive(page, `text ${shopEntry}/Level`), 'Level 1');
    const price = Number((await drive(page, `text ${shopEntry}/Cost`)).replace(/coins$/, ''));
    assert.ok(price > 0 && price <= before.coin, `a price the guest can pay: ${price} of ${before.coin}`);

    await tap(page, `${shopEntry}/btnAddLevel`);
    assert.deepEqual(await shown(page), { ...before, coin: before.coin - price });
    // The shop stays open on the next level and its price.
    assert.equal(await drive(page, `text ${shopEntry}/Level`), 'Level 2');
    assert.notEqual(await drive(page, `text ${shopEntry}/Cost`), `${price}coins`);
    assert.equal(await drive(page, 'active Empty/BuildingRoot/Slot1/Level2'), 'true', "the bakery's second look");
    assert.equal(await drive(page, 'active Empty/BuildingRoot/Slot1/Level1'), 'false');
    const record = await storedOnceIt(server, id, 'with the upgrade', (r) => r.areas[0].buildings[1].level === 2);
    assert.equal(record.coin, before.coin - price);
    assert.deepEqual(record.areas[0].buildings.map((b) => b.level), [1, 2, 1, 1, 1, 1]);

    await assert.rejects(drive(page, `db PlayerData/${id}`), new RegExp(`^Error: line \\d+: db cannot read PlayerData/${id}: `));
    await page.done();
  });

  test('taps on the wheel spin it: one energy is spent and the reward drawn reaches the counters and the record', async () => {
    const page = await phonePage(browser, server);
    const id = await signInByTap(page);
    const before = await shown(page);
    assert.equal(before.energy, energyCap, "a new guest's energy is full");
    await tap(page, `${village}/BtnSpin`);
    // The window slides into place before its button is where it shows.
    await drive(page, 'wait 0.5');
    await tap(page, `${wheel}/Content/Wheel/SpinButton`);
    const drawn = await waitFor('the end of the spin', async () => {
      const line = page.logged.find((text) => text.includes('DrawWnd.FinishDraw: sector'));
      return line && /gives reward kind (\d) x (\d+)/.exec(line);
    }, 30000);
    const [kind, count] = [Number(drawn[1]), Number(drawn[2])];

    // Kinds: 1 coins, 3 charges, 4 shields, 5 energy, 6 coins with one energy and one shield.
    const expected = { ...before, energy: before.energy - 1 };
    if (kind === 1 || kind === 6) expected.coin += count;
    if (kind === 3) expected.charge += count;
    if (kind === 4) expected.shield = Math.min(shieldCap, expected.shield + count);
    if (kind === 5) expected.energy = Math.min(energyCap, expected.energy + count);
    if (kind === 6) {
      expected.energy = Math.min(energyCap, expected.energy + 1);
      expected.shield = Math.min(shieldCap, expected.shield + 1);
    }
    assert.deepEqual(await shown(page), expected, `after a reward of kind ${kind} x ${count}`);
    const counted = (r) => ({ coin: r.coin, energy: r.energy, shield: r.shield, charge: r.charge });
    await storedOnceIt(server, id, 'with the spin', (r) => JSON.stringify(counted(r)) === JSON.stringify(expected));
    await page.done();
  });

  test('one finger pans the village and two pinch it closer and farther, each within its limits', async () => {
    const page = await phonePage(browser, server);
    await signInByTap(page);
    const touch = await fingers(page);
    assert.deepEqual(await camera(page), start);

    // A drag on open ground: the camera takes the finger's place at the first frame it is
    // down, and it is held still at its end for longer than the camera collects a drag over,
    // so that all of it counts.
    const drag = async (from, to) => {
      await touch('touchStart', [{ ...from, id: 1 }]);
      await drive(page, 'frames 1');
      for (let step = 1; step <= 10; step += 1) {
        await touch('touchMove', [{ x: from.x + ((to.x - from.x) * step) / 10, y: from.y + ((to.y - from.y) * step) / 10, id: 1 }]);
      }
      await drive(page, 'wait 0.2');
      await touch('touchEnd', []);
      return camera(page);
    };
    // Right and up by 200 units: the ground follows the finger, so the camera goes left and back.
    const panned = { x: start.x - (movingForce * 200) / 1080, y: start.y, z: start.z - (movingForce * 200) / 1920, pitch: start.pitch };
    near(await drag({ x: 300, y: 1400 }, { x: 500, y: 1200 }), panned, 'after the drag');

    // Two fingers 150 units apart spread to 450, or close again; the camera comes down to
    // its zoomed-in height and pitch, and a further pinch the same way changes nothing.
    const pinch = async (from, to) => {
      const centre = { x: 540, y: 1250 };
      await touch('touchStart', [{ x: centre.x - from / 2, y: centre.y, id: 1 }]);
      await touch('touchStart', [{ x: centre.x - from / 2, y: centre.y, id: 1 }, { x: centre.x + from / 2, y: centre.y, id: 2 }]);
      for (let step = 1; step <= 6; step += 1) {
        const spread = from + ((to - from) * step) / 6;
        await touch('touchMove', [{ x: centre.x - spread / 2, y: centre.y, id: 1 }, { x: centre.x + spread / 2, y: centre.y, id: 2 }]);
        await drive(page, 'frames 1');
      }
      await touch('touchEnd', []);
      return camera(page);
    };
    const closer = await pinch(150, 450);
    near(closer, { ...panned, ...zoomedIn }, 'pinched closer');
    assert.deepEqual(await pinch(150, 450), closer, 'no closer than the zoomed-in height');
    const farther = await pinch(450, 150);
    near(farther, { ...panned, y: start.y, pitch: start.pitch }, 'pinched farther');
    assert.deepEqual(await pinch(450, 150), farther, 'no farther than the start');

    // A long drag left and down takes the camera right and forward as far as it goes, however
    // far the finger went.
    const farthest = { x: start.x + panReach.x, z: start.z + panReach.z };
    near(await drag({ x: 900, y: 600 }, { x: 150, y: 1450 }), farthest, 'at the limits', 0.01);
    await page.done();
  });

  test('a guest who reaches the village before its later files are in sees the loading screen until they arrive, then the village', async () => {
    const context = await browser.newContext({ ...phone });
    let release;
    const released = new Promise((resolve) => { release = resolve; });
    let asked = 0;
    await context.route('**/mealvillage-later*', async (route) => {
      asked += 1;
      await released;
      await route.continue();
    });
    const page = await openGame(context, `${server.base}/play/`);
    const loadingShown = () => page.evaluate(() => !document.getElementById('loading').classList.contains('done'));

    // The sign-in screen needs none of them.
    await waitFor('the sign-in form', async () => (await drive(page, 'active LoginCanvas/SignIn').catch(() => '')) === 'true', 30000);
    assert.equal(await loadingShown(), false, 'the sign-in form is not covered');
    assert.equal(asked, 1, 'the later files are asked for once the game runs');

    await tap(page, 'LoginCanvas/Tutorial/Card/BtnClose');
    await tap(page, 'LoginCanvas/SignIn/BtnGuest');
    await waitFor('the village behind the loading screen', async () => (await drive(page, 'active BuildingRoot').catch(() => '')) === 'true', 30000);
    await waitFor('the loading screen over it', loadingShown);

    release();
    await waitFor('the loading screen gone', async () => !(await loadingShown()), 30000);
    assert.equal(await drive(page, `active ${village}/BtnShop`), 'true');
    assert.deepEqual(page.complaints, [], `the page complained:\n${page.logged.join('\n')}`);
    await context.close();
  });
});

