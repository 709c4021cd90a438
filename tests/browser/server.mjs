// The server the browser tests run against: a real mealvillaged on a fresh database and a
// free loopback port, serving the page under test at /play/.
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { waitFor as waitUntil } from '../console/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repository = path.resolve(here, '..', '..');
export const daemon = process.env.MV_DAEMON || path.join(repository, 'build', 'default', 'backend', 'mealvillaged');
const run = promisify(execFile);

// The console's waiting, with the longer patience a page of the web build needs.
export const waitFor = (what, check, timeout = 15000) => waitUntil(what, check, timeout);

// One server on one database; stopped and started again on the same port, so that the
// page it served keeps its origin.
export class Server {
  // `web`: the folder served at /play/; `options` go to `mealvillaged serve` after the rest.
  constructor(web, options = []) {
    this.web = web;
    this.options = options;
    this.bucket = 'mealvillage';  // of storage paths; a page that uploads needs its settings' one
  }

  // `address`: "127.0.0.1:PORT" to take another server's place (and its pages' origin).
  async start(address = '127.0.0.1:0') {
    this.work = mkdtempSync(path.join(tmpdir(), 'mv-transport-'));
    this.db = path.join(this.work, 'db.sqlite');
    await this.tool('seed');
    await this.listen(address);
  }

  async listen(address) {
    this.process = spawn(daemon, ['--db', this.db, 'serve', '--listen', address, '--web', this.web,
      '--files', path.join(this.work, 'files'), '--bucket', this.bucket, '--keep-alive', '1',
      ...this.options],
    { stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    this.base = await new Promise((resolve, reject) => {
      this.process.stderr.setEncoding('utf8');
      this.process.stderr.on('data', (chunk) => {
        log += chunk;
        const found = /serving on (http:\/\/127\.0\.0\.1:\d+)/.exec(log);
        if (found) resolve(found[1]);
      });
      this.process.once('exit', (code) => reject(new Error(`mealvillaged serve ended (${code}):\n${log}`)));
    });
  }

  async stop() {
    if (!this.process || this.process.exitCode !== null) return;
    const ended = new Promise((resolve) => this.process.once('exit', resolve));
    this.process.kill('SIGTERM');
    await ended;
  }

  async restart() {
    await this.listen(new URL(this.base).host);
  }

  async remove() {
    await this.stop();
    rmSync(this.work, { recursive: true, force: true });
  }

  async tool(...args) {
    const { stdout } = await run(daemon, ['--db', this.db, ...args]);
    return stdout;
  }

  async stored(pathText) {
    return JSON.parse(await this.tool('get', pathText));
  }
}

