// A web app on another origin uses the server: with --allow-origin naming that origin, a page
// served from a second loopback port signs up, writes, reads and follows a value through an
// event stream; without it the browser refuses the same calls.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';

import { Backend, launchBrowser } from './harness.mjs';

try {
  await import('playwright-core');
} catch {
  console.log('skipped: playwright-core is not installed in tests/console (scripts/setup runs npm ci there)');
  process.exit(77);
}

// The other origin: one empty page.
function serveApp() {
  const app = createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end('<!doctype html><title>app</title>');
  });
  return new Promise((resolve) => {
    app.listen(0, '127.0.0.1', () => {
      app.origin = `http://127.0.0.1:${app.address().port}`;
      resolve(app);
    });
  });
}

// In the app's page: sign up, write, read, then wait for the stream to show a second write.
async function useBackend(page, base) {
  return page.evaluate(async (server) => {
    const said = [];
    try {
      const signUp = await fetch(`${server}/v1/accounts:signUp`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ email: `cors${Date.now()}@example.com`, password: 'secret-123', returnSecureToken: true }),
      });
      const session = await signUp.json();
      const record = `${server}/PlayerData/${session.localId}`;
      const written = await fetch(`${record}.json?auth=${session.idToken}`, { method: 'PUT', body: '{"coin":1}' });
      said.push(`write ${written.status}`);
      const read = await fetch(`${record}/coin.json?auth=${session.idToken}`);
      said.push(`read ${await read.text()}`);
      const streamed = await new Promise((resolve, reject) => {
        const source = new EventSource(`${record}/coin.json?auth=${session.idToken}`);
        source.addEventListener('put', (event) => {
          const { data } = JSON.parse(event.data);
          if (data === 1) {
            fetch(`${record}/coin.json?auth=${session.idToken}`, { method: 'PUT', body: '2' });
          } else if (data === 2) {
            source.close();
            resolve('streamed 2');
          }
        });
        source.onerror = () => {
          source.close();
          reject(new Error('the stream failed'));
        };
      });
      said.push(streamed);
    } catch (error) {
      said.push(`refused: ${error.message}`);
    }
    return said;
  }, base);
}

describe('another origin', () => {
  let app;
  let browser;
  before(async () => {
    app = await serveApp();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    app?.close();
  });

  test('reads, writes and streams when the server allows its origin', async () => {
    const backend = await Backend.start({ serveArgs: ['--allow-origin', app.origin] });
    try {
      const page = await (await browser.newContext()).newPage();
      await page.goto(app.origin);
      assert.deepEqual(await useBackend(page, backend.base), ['write 200', 'read 1', 'streamed 2']);
    } finally {
      await backend.stop();
    }
  });

  test('is refused by the browser when the server does not name it', async () => {
    const backend = await Backend.start({ serveArgs: ['--allow-origin', 'http://127.0.0.1:1'] });
    try {
      const page = await (await browser.newContext()).newPage();
      await page.goto(app.origin);
      const said = await useBackend(page, backend.base);
      assert.equal(said.length, 1);
      assert.match(said[0], /^refused: /);
    } finally {
      await backend.stop();
    }
  });
});
