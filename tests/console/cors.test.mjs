// A web app on another origin uses the server: with --allow-origin naming that origin, a page
// served from a second loopback port signs up, writes (also over an ETag), reads, follows a
// value through an event stream and uploads a file in a resumable session; without it the
// browser refuses each of the same calls, and nothing of them is stored.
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

// In the app's page, each call on its own: what the page got, or "refused" where the browser
// kept the answer from it. The player was made outside the page.
async function useBackend(page, base, player) {
  return page.evaluate(async ({ server, player }) => {
    const said = {};
    const attempt = async (name, call) => {
      try {
        said[name] = await call();
      } catch {
        said[name] = 'refused';
      }
    };
    const auth = `auth=${encodeURIComponent(player.token)}`;
    const record = `${server}/PlayerData/${player.id}`;
    await attempt('sign-up', async () => (await fetch(`${server}/v1/accounts:signUp`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: `cors${Date.now()}@example.com`, password: 'secret-123', returnSecureToken: true }),
    })).status);
    await attempt('write', async () => (await fetch(`${record}.json?${auth}`, { method: 'PUT', body: '{"coin":1}' })).status);
    await attempt('read', async () => (await fetch(`${record}/coin.json?${auth}`)).text());
    // A conditional write needs the ETag header, which the page sees only when it is exposed.
    await attempt('conditional write', async () => {
      const read = await fetch(`${record}/coin.json?${auth}`, { headers: { 'X-Firebase-ETag': 'true' } });
      const etag = read.headers.get('ETag');
      if (!etag) return 'no ETag';
      return (await fetch(`${record}/coin.json?${auth}&print=silent`,
        { method: 'PUT', headers: { 'If-Match': etag }, body: '1' })).status;
    });
    await attempt('stream', () => new Promise((resolve, reject) => {
      const source = new EventSource(`${record}/coin.json?${auth}`);
      source.addEventListener('put', (event) => {
        const { data } = JSON.parse(event.data);
        if (data === 1) {
          fetch(`${record}/coin.json?${auth}`, { method: 'PUT', body: '2' });
        } else if (data === 2) {
          source.close();
          resolve('streamed 2');
        }
      });
      source.onerror = () => {
        source.close();
        reject(new Error('the stream failed'));
      };
    }));
    // A resumable upload: its session's address comes in a header of the start's answer.
    await attempt('resumable upload', async () => {
      const object = `${server}/v0/b/mealvillage-dev.appspot.com/o`;
      const started = await fetch(`${object}?uploadType=resumable&name=${player.id}%2Fcors.txt`, {
        method: 'POST',
        headers: {
          Authorization: `Bearer ${player.token}`, 'X-Goog-Upload-Protocol': 'resumable',
          'X-Goog-Upload-Command': 'start', 'X-Goog-Upload-Header-Content-Type': 'text/plain',
        },
      });
      const session = started.headers.get('X-Goog-Upload-URL');
      if (!session) return `no session address (${started.status})`;
      const done = await fetch(session, {
        method: 'POST', headers: { 'X-Goog-Upload-Command': 'upload, finalize', 'X-Goog-Upload-Offset': '0' }, body: 'hello',
      });
      return `${done.headers.get('X-Goog-Upload-Status')} ${(await done.json()).size}`;
    });
    return said;
  }, { server: base, player });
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
      const player = await backend.signUp('cors-allowed@example.com');
      const page = await (await browser.newContext()).newPage();
      await page.goto(app.origin);
      assert.deepEqual(await useBackend(page, backend.base, player), {
        'sign-up': 200, write: 200, read: '1', 'conditional write': 204, stream: 'streamed 2',
        'resumable upload': 'final 5',
      });
    } finally {
      await backend.stop();
    }
  });

  for (const [what, serveArgs] of [['no origin', []], ['another origin', ['--allow-origin', 'http://127.0.0.1:1']]]) {
    test(`is refused by the browser when the server names ${what}`, async () => {
      const backend = await Backend.start({ serveArgs });
      try {
        const player = await backend.signUp('cors-refused@example.com');
        const page = await (await browser.newContext()).newPage();
        await page.goto(app.origin);
        const said = await useBackend(page, backend.base, player);
        assert.deepEqual(said, {
          'sign-up': 'refused', write: 'refused', read: 'refused', 'conditional write': 'refused', stream: 'refused',
          'resumable upload': 'refused',
        });
        assert.equal(await backend.stored(`PlayerData/${player.id}`), null, 'the refused write stored nothing');
        assert.doesNotMatch(await backend.tool('accounts'), /cors\d+@example\.com/, 'the refused sign-up made no account');
      } finally {
        await backend.stop();
      }
    });
  }
});
