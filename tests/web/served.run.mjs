// Runs the tests against a real mealvillaged (the camera, the reminders, the village by touch) one
// after another, or says why they are skipped: node's test runner would count a file's own skip
// as a failure.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';

import { playFolder } from './harness.mjs';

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
const run = spawnSync(process.execPath,
  ['--test', '--test-concurrency=1', 'camera.test.mjs', 'reminders.test.mjs', 'village.test.mjs'], { stdio: 'inherit' });
process.exit(run.status ?? 1);
