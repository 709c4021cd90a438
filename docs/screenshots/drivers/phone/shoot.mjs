// The phone's screenshots: each NAME.txt here is played on the web build in Chromium as a
// phone (tests/web/harness.mjs), against a real mealvillaged on a fresh database, and the
// screen is written to docs/screenshots/NAME.png. A line is a driver line for
// window.mealVillage.drive, but for these, which happen in the page:
//   wait SECONDS     real time passes (the server's answers arrive meanwhile)
//   until LINE       the driver line is repeated until it prints "true" (at most 20 s)
//   tap X Y          a finger taps the canvas's point X Y (1080 × 1920 units)
// Lines starting with # are comments. A NAME.friend file is played first, on another phone
// (a second player, for a shot of two). Arguments: names to make (default: all).
// Usage: node docs/screenshots/drivers/phone/shoot.mjs [NAME...]
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { Backend } from '../../../../tests/console/harness.mjs';
import { drive, launchBrowser, pagePoint, phone, playFolder } from '../../../../tests/web/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const shots = path.resolve(here, '..', '..');

async function play(page, name, file = `${name}.txt`) {
  const lines = readFileSync(path.join(here, file), 'utf8').split('\n');
  for (const [index, raw] of lines.entries()) {
    const line = raw.trim();
    if (!line || line.startsWith('#')) continue;
    const [verb, ...rest] = line.split(/\s+/);
    const where = `${file} line ${index + 1}`;
    if (verb === 'wait') {
      await page.waitForTimeout(Number(rest[0]) * 1000);
    } else if (verb === 'until') {
      const end = Date.now() + 20000;
      while ((await drive(page, rest.join(' ')).catch(() => 'false')) !== 'true') {
        if (Date.now() > end) throw new Error(`${where}: "${rest.join(' ')}" never printed true (tips: ${await drive(page, 'tips')})`);
        await page.waitForTimeout(100);
      }
    } else if (verb === 'tap') {
      const at = await pagePoint(page, Number(rest[0]), Number(rest[1]));
      await page.touchscreen.tap(at.x, at.y);
    } else {
      const output = await drive(page, line).catch((error) => { throw new Error(`${where}: ${error.message}`); });
      if (process.env.MV_SHOOT_DEBUG) console.log(`${where}: ${line} -> ${output}`);
    }
  }
}

const names = process.argv.slice(2);
if (!names.length) {
  for (const file of readdirSync(here).sort()) if (file.endsWith('.txt')) names.push(file.slice(0, -4));
}
const backend = await Backend.start({ serveArgs: ['--web', playFolder] });
// The camera is Chromium's own fake one (its moving test picture), allowed without asking.
const browser = await launchBrowser(['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream']);
async function phonePage() {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  if (process.env.MV_SHOOT_DEBUG) page.on('console', (message) => console.log(`page: ${message.text()}`));
  await page.goto(`${backend.base}/play/`);
  await page.evaluate(() => window.mealVillage.ready);
  return page;
}

try {
  for (const name of names) {
    if (existsSync(path.join(here, `${name}.friend`))) {
      const friend = await phonePage();
      await play(friend, name, `${name}.friend`);
      await friend.context().close();
    }
    const page = await phonePage();
    await play(page, name);
    await page.screenshot({ path: path.join(shots, `${name}.png`), scale: 'css' });
    await page.context().close();
    console.log(`screenshots: docs/screenshots/${name}.png`);
  }
} finally {
  await browser.close();
  await backend.stop();
}
