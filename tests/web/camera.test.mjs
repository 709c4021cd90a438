// The meal camera of the web build on a phone, against a real mealvillaged that serves the
// page: Chromium's fake camera plays a picture of two colours into the camera view, the
// shutter's photo reaches the server and the reviewer's reply comes back to the page; with
// the camera refused, a picture taken through the page's file input is the photo instead.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { waitFor } from '../browser/server.mjs';
import { drive, launchBrowser } from './harness.mjs';
import { openQuestWindow, phonePage, signInAsGuest, startServer } from './served.mjs';

// Run through served.run.mjs, which skips, saying why, without playwright-core or a web build.

const feedWidth = 400;
const feedHeight = 300;
const orange = [230, 120, 30];
const blue = [40, 90, 220];
const task = 'GameRoot/Canvas/TaskWnd';

// A still video for Chromium's fake camera: the left half orange, the right half blue
// (YUV 4:2:0, full range, as C420jpeg says).
function writeFakeVideo(file) {
  const yuv = ([r, g, b]) => [
    Math.round(0.299 * r + 0.587 * g + 0.114 * b),
    Math.round(128 - 0.168736 * r - 0.331264 * g + 0.5 * b),
    Math.round(128 + 0.5 * r - 0.418688 * g - 0.081312 * b),
  ];
  const left = yuv(orange);
  const right = yuv(blue);
  const luma = Buffer.alloc(feedWidth * feedHeight);
  for (let y = 0; y < feedHeight; y += 1) {
    for (let x = 0; x < feedWidth; x += 1) luma[y * feedWidth + x] = (x < feedWidth / 2 ? left : right)[0];
  }
  const chroma = (index) => {
    const plane = Buffer.alloc((feedWidth / 2) * (feedHeight / 2));
    for (let y = 0; y < feedHeight / 2; y += 1) {
      for (let x = 0; x < feedWidth / 2; x += 1) plane[y * (feedWidth / 2) + x] = (x < feedWidth / 4 ? left : right)[index];
    }
    return plane;
  };
  const frame = Buffer.concat([Buffer.from('FRAME\n'), luma, chroma(1), chroma(2)]);
  writeFileSync(file, Buffer.concat([
    Buffer.from(`YUV4MPEG2 W${feedWidth} H${feedHeight} F12:1 Ip A1:1 C420jpeg\n`), frame, frame]));
}

function pngSize(bytes) {
  assert.equal(Buffer.from(bytes.subarray(1, 4)).toString('latin1'), 'PNG', 'a PNG file');
  const view = Buffer.from(bytes);
  return [view.readUInt32BE(16), view.readUInt32BE(20)];
}

function near(actual, expected, what) {
  const off = Math.max(...actual.slice(0, 3).map((value, i) => Math.abs(value - expected[i])));
  assert.ok(off <= 40, `${what}: ${actual.slice(0, 3)} is not near ${expected}`);
}

// The colours of the game's own picture at points in canvas units (1080 × 1920, from the
// top left), read from a driver screenshot.
async function colours(page, points) {
  const file = '/tmp/camera-view.png';
  await drive(page, `screenshot ${file}`);
  return page.evaluate(async ({ file, points }) => {
    const bytes = window.Module.FS.readFile(file);
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    return points.map(([x, y]) => Array.from(context.getImageData(
      Math.round((x * bitmap.width) / 1080), Math.round((y * bitmap.height) / 1920), 1, 1).data));
  }, { file, points });
}

// The snapshot the shutter wrote, from the game's files; its path is in the log.
async function snapshot(page) {
  const logged = await waitFor('the snapshot path in the log', async () => page.logged.find((line) => line.endsWith('/photo.png')));
  const file = logged.slice(logged.indexOf('/'));
  return Buffer.from(await page.evaluate((name) => Array.from(window.Module.FS.readFile(name)), file));
}

// meal: which of the quest window's meal buttons, 0 breakfast, 1 lunch, 2 dinner.
async function openCamera(page, meal) {
  await openQuestWindow(page);
  await drive(page, `press SetQuestIndex ${meal}`);
  await drive(page, 'press StartCamera');
}

// A phone's photo of 2000 × 1500 pixels, `top` over `bottom`, given to the page's file input;
// resolves once the camera view shows it.
async function takeWithPhone(page, top, bottom) {
  const jpeg = await page.evaluate(async ([upper, lower]) => {
    const canvas = new OffscreenCanvas(2000, 1500);
    const context = canvas.getContext('2d');
    context.fillStyle = `rgb(${upper})`;
    context.fillRect(0, 0, 2000, 750);
    context.fillStyle = `rgb(${lower})`;
    context.fillRect(0, 750, 2000, 750);
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.9 });
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  }, [top, bottom]);
  await page.setInputFiles('#camera-file', { name: 'meal.jpg', mimeType: 'image/jpeg', buffer: Buffer.from(jpeg) });
  await waitFor('the photo in the view', async () => {
    const [upper, lower] = await colours(page, [[540, 760], [540, 960]]);
    try {
      near(upper, top, 'top');
      near(lower, bottom, 'bottom');
      return true;
    } catch {
      return false;
    }
  }, 20000);
}

// The reviewer's list line for the player's meal: ref, ..., content.
async function pendingPhoto(server, id, meal) {
  return waitFor(`the ${meal} photo on the server`, async () => {
    const line = (await server.tool('review', '--bucket', path.join(server.work, 'files'), 'pending')).split('\n')
      .map((row) => row.split('\t')).find((row) => row[2] === id && row[3] === meal && row[4] === 'photo');
    return line && !line[5].startsWith('"') && existsSync(line[5]) ? line : null;
  }, 20000);
}

describe('the meal camera on a phone', () => {
  let server;
  let browser;
  let work;

  before(async () => {
    work = mkdtempSync(path.join(tmpdir(), 'mv-camera-'));
    const video = path.join(work, 'meal.y4m');
    writeFakeVideo(video);
    server = await startServer();
    browser = await launchBrowser(['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream',
      `--use-file-for-fake-video-capture=${video}`]);
  });

  after(async () => {
    await browser?.close();
    await server?.remove();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  test("the rear camera plays in the view, the shutter's photo reaches the reviewer and the reply comes back", async () => {
    const page = await phonePage(browser, server);
    const id = await signInAsGuest(page);
    await openCamera(page, 2);
    assert.equal(await page.locator('#camera-picker').isVisible(), false, 'no picker while the camera plays');
    // The feed's picture sits at 540 862; its left half shows the fake camera's orange.
    await waitFor('the camera picture in the view', async () => {
      const [left, right] = await colours(page, [[400, 862], [680, 862]]);
      try {
        near(left, orange, 'left');
        near(right, blue, 'right');
        return true;
      } catch {
        return false;
      }
    }, 20000);

    await drive(page, 'press SendPhoto');
    assert.deepEqual(pngSize(await snapshot(page)), [feedWidth, feedHeight]);
    const [ref, , , , , content] = await pendingPhoto(server, id, 'dinner');
    assert.deepEqual(pngSize(readFileSync(content)), [feedWidth, feedHeight], 'the stored photo is the snapshot');

    await server.tool('review', 'reply', ref, 'Colourful plate, well done!');
    await drive(page, 'press CloseSentPanels');
    await drive(page, 'press SetQuestIndex 2');
    await waitFor('the reply on the page', async () =>
      (await drive(page, `text ${task}/Board/Pages/DinnerPage/Reply/Card/Tip`)) === 'Colourful plate, well done!', 20000);
    await page.done();
  });

  test('a page that is not secure offers the file input at once, without asking for the camera', async () => {
    const page = await phonePage(browser, server, {
      initScript: () => {
        Object.defineProperty(window, 'isSecureContext', { get: () => false });
        window.cameraAsked = 0;
        navigator.mediaDevices.getUserMedia = () => {
          window.cameraAsked += 1;
          return Promise.reject(new DOMException('Only secure origins are allowed', 'NotAllowedError'));
        };
      },
    });
    await signInAsGuest(page);
    await openCamera(page, 0);
    await page.locator('#camera-picker').waitFor({ state: 'visible' });
    assert.match(await page.locator('#camera-reason').textContent(), /https/);
    assert.equal(await page.evaluate(() => window.cameraAsked), 0);
    await page.done();
  });

  test('with the camera refused, the photo taken through the file input, and taken again, is scaled down and sent', async () => {
    const page = await phonePage(browser, server, {
      initScript: () => {
        navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('Permission denied', 'NotAllowedError'));
      },
    });
    const id = await signInAsGuest(page);
    await openCamera(page, 1);
    const picker = page.locator('#camera-picker');
    await picker.waitFor({ state: 'visible' });
    assert.match(await page.locator('#camera-reason').textContent(), /not allowed/);

    // A phone's photo, 2000 × 1500; then another one, taken again, in its place.
    await takeWithPhone(page, blue, orange);
    await takeWithPhone(page, orange, blue);
    assert.match(await page.locator('#camera-take').textContent(), /another/);

    await drive(page, 'press SendPhoto');
    assert.deepEqual(pngSize(await snapshot(page)), [1280, 960]);
    const [, , , , , content] = await pendingPhoto(server, id, 'lunch');
    assert.deepEqual(pngSize(readFileSync(content)), [1280, 960]);
    await drive(page, 'press CloseSentPanels');
    assert.equal(await picker.isVisible(), false, 'the picker goes with the camera view');
    await page.done();
  });
});
