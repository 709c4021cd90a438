// The console in Chromium against a real mealvillaged: reviewers answer meals, players get
// the replies, admins change the shared data, and nothing a player wrote runs as markup.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  Backend, launchBrowser, mealPhoto, nowSeconds, openPage, questRecord, reply, screenshotFile, signIn, submission,
  waitFor, watchRequests,
} from './harness.mjs';

// Where npm could not install playwright-core (scripts/setup says why), the run is skipped
// with that reason rather than failed.
try {
  await import('playwright-core');
} catch {
  console.log('skipped: playwright-core is not installed in tests/console (scripts/setup runs npm ci there)');
  process.exit(77);
}

const markup = '<img src=x onerror="window.pwned=1"><b>Pasta</b> & <script>window.pwned=2</script>';

describe('console', () => {
  let backend;
  let browser;
  let people;
  const records = {};  // each player's quest record as their game last saved it
  const now = nowSeconds();

  async function save(name) {
    await backend.saveQuests(people[name], records[name]);
  }

  // Answered meals over the last days, for the turnaround.
  function pastReplies(player) {
    const days = { breakfast: [], lunch: [], dinner: [] };
    const replies = { breakfast: [], lunch: [], dinner: [] };
    const minutes = [4, 9, 15, 22, 35, 48, 12, 7, 61, 26, 18, 90, 11, 30];
    for (let day = 9; day >= 1; day--) {
      ['breakfast', 'lunch', 'dinner'].forEach((name, i) => {
        const sent = now - day * 86400 + i * 4 * 3600;
        const waited = minutes[(day * 3 + i) % minutes.length] * 60 * (1 + (day % 3));
        days[name].push(submission(player, sent, { text: `Day ${day} ${name}`, pending: false }));
        replies[name].push(reply(player, sent, sent + waited, `Well done on day ${day}`));
      });
    }
    return questRecord({
      breakfast: { allSubmissions: days.breakfast, unseenReplies: replies.breakfast },
      lunch: { allSubmissions: days.lunch, unseenReplies: replies.lunch },
      dinner: { allSubmissions: days.dinner, unseenReplies: replies.dinner },
    });
  }

  before(async () => {
    backend = await Backend.start();
    browser = await launchBrowser();
    people = {
      reviewer: await backend.account('reviewer@console.test', 'reviewer'),
      admin: await backend.account('admin@console.test', 'admin'),
      ann: await backend.account('ann@console.test'),
      ben: await backend.account('ben@console.test'),
      cat: await backend.account('cat@console.test'),
      dan: await backend.account('dan@console.test'),
    };
    const { ann, ben, cat } = people;
    // Named as the game names them (ben renamed himself); dan has no record, so no name.
    await backend.savePlayer(ann, 'Ann Meadows');
    await backend.savePlayer(ben, 'Ben');
    await backend.savePlayer(cat, 'cat@console.test');
    records.ann = questRecord({
      breakfast: { allSubmissions: [submission(ann, now - 2400, { text: 'Porridge with berries and a glass of milk' })] },
      lunch: {
        allSubmissions: [submission(ann, now - 86400, { text: 'Lentil soup and bread', pending: false })],
        unseenReplies: [reply(ann, now - 86400, now - 86400 + 1500, 'Lentils are a great choice!')],
      },
    });
    const photo = await backend.uploadPhoto(ben, await mealPhoto(browser), now - 1200);
    records.ben = questRecord({
      breakfast: {
        allSubmissions: [submission(ben, now - 100000, { text: 'Yoghurt, muesli and an apple', pending: false })],
        unseenReplies: [reply(ben, now - 100000, now - 100000 + 840, 'A fine breakfast: fruit, grain and milk.')],
      },
      // As the game files a photo: its placeholder stops waiting when the photo's entry comes.
      lunch: {
        allSubmissions: [{ time: now - 1201, submissionId: 'None', pending: false },
          submission(ben, now - 1200, { imageUrl: photo })],
      },
    });
    records.ben.streak = { current: 2, best: 5, lastMealTime: now - 1200, lastOffset: 0, bonusesPaid: [3] };
    records.cat = pastReplies(cat);
    for (const name of ['ann', 'ben', 'cat']) await save(name);
  });

  after(async () => {
    if (browser) await browser.close();
    if (backend) await backend.stop();
  });

  test('sign-in takes reviewers and admins only, with a clear word for the others', async () => {
    const page = await openPage(browser, backend);
    await page.fill('#email', 'reviewer@console.test');
    await page.fill('#password', 'wrong-password');
    await page.click('form.sign-in button[type=submit]');
    await page.waitForSelector('text=Wrong e-mail or password.');
    await signIn(page, 'dan@console.test');
    await page.waitForSelector('text=mealvillaged --db FILE role dan@console.test reviewer');
    assert.equal(await page.evaluate(() => sessionStorage.length), 0, 'a refused account keeps no token');
    assert.deepEqual(page.complaints, []);
    await page.context().close();
  });

  describe('a reviewer', () => {
    let page;
    before(async () => {
      page = await openPage(browser, backend);
      await signIn(page, 'reviewer@console.test');
      await page.waitForSelector('.item');
    });
    after(async () => {
      assert.deepEqual(page.complaints, []);
      await page.context().close();
    });

    const items = () => page.$$eval('.item', (nodes) => nodes.map((n) => ({
      meal: n.querySelector('.meal').textContent,
      kind: n.querySelector('.kind').textContent,
      player: n.querySelector('.player').textContent,
      id: n.querySelector('.player').title,
    })));
    const named = (name, player) => ({ player: name, id: `Player id ${player.id}` });

    test('sees every pending meal, oldest first, the photo shown, each player by name', async () => {
      await waitFor('the players\' names', async () => (await page.$$('.item .player:not(.no-name)')).length === 2);
      assert.deepEqual(await items(), [
        { meal: 'Breakfast', kind: 'Note', ...named('Ann Meadows', people.ann) },
        { meal: 'Lunch', kind: 'Photo', ...named('Ben', people.ben) },
      ]);
      assert.equal(await page.textContent('.current-head .player'), 'Ann Meadows');
      assert.equal(await page.textContent('.current .note'), 'Porridge with berries and a glass of milk');
      assert.match(await page.textContent('.history'), /Lentils are a great choice!/, 'the player\'s earlier reply');
      assert.equal(await page.textContent('.history .streak'), 'Meal streak: none yet');
      await page.keyboard.press('Escape');
      await page.keyboard.press('j');
      const photo = await page.waitForSelector('.current img.large');
      await waitFor('the photo to load', () => photo.evaluate((img) => img.complete && img.naturalWidth > 0));
      assert.equal(await photo.evaluate((img) => img.naturalWidth), 640);
      assert.match(await page.textContent('.history'), /A fine breakfast/);
      assert.equal(await page.$$eval('.history .past', (nodes) => nodes.length), 1,
        'the filed placeholder of the photo is not in the history');
      assert.equal(await page.getAttribute('.history .hint .player', 'title'), `Player id ${people.ben.id}`);
      assert.match(await page.textContent('.history .streak'), /^Meal streak: 2 days · best 5 dayslast meal counted /);
      await page.screenshot({ path: screenshotFile('queue') });
      await page.keyboard.press('r');
      await page.keyboard.press('Alt+ArrowUp');
      await page.waitForSelector('.current .note');
    });

    test('sees a new meal without a reload, its markup shown as text', async () => {
      records.ann.dinner.allSubmissions.push(submission(people.ann, now - 60, { text: markup }));
      await save('ann');
      await waitFor('the new meal in the queue', async () => (await items()).length === 3);
      await page.click(`.item[data-key="${people.ann.id}/dinner/0"]`);
      assert.equal(await page.textContent('.current .note'), markup);
      assert.equal(await page.$$eval('.current .note *', (nodes) => nodes.length), 0, 'no element made of the note');
      assert.equal(await page.evaluate(() => window.pwned), undefined);
    });

    test('answers a note with text and a gift: the record shows it and the player\'s game gets it', async () => {
      const game = await backend.stream(`/PlayerQuestData/${people.ann.id}.json?auth=${people.ann.token}`);
      await waitFor('the game\'s first value', () => game.events.some((e) => e.name === 'put'));
      await page.click(`.item[data-key="${people.ann.id}/breakfast/0"]`);
      const sentAt = nowSeconds();
      await page.keyboard.press('r');
      await page.keyboard.type('Berries and oats: a great start to the day!');
      await waitFor('the meal\'s gifts in the fields', async () => await page.inputValue('#gift-coin') === '150' &&
        await page.inputValue('#gift-energy') === '2');
      await page.fill('#gift-coin', '3');
      await page.fill('#gift-energy', '2');
      const record = `/PlayerQuestData/${people.ann.id}.json`;
      const sent = watchRequests(page, (url) => url.pathname === record || url.pathname === '/events/v1/log');
      await page.keyboard.press('Control+Enter');
      await waitFor('the meal to leave the queue', async () => (await items()).length === 2);
      assert.match(await page.textContent('#notice'), /Reply sent/);
      await waitFor('the reply\'s log entry', () => sent.seen.length === 3);
      sent.stop();
      // The record read with its tag, written over that tag alone and not echoed back.
      assert.deepEqual(sent.lines(), [`GET ${record}`, `PUT ${record}?print=silent`, 'POST /events/v1/log']);
      assert.equal(sent.seen[0].headers['x-firebase-etag'], 'true');
      assert.ok(sent.seen[1].headers['if-match'], 'the write names the tag it was read with');

      const stored = (await backend.stored(`PlayerQuestData/${people.ann.id}`)).breakfast;
      assert.equal(stored.allSubmissions[0].pending, false);
      assert.equal(stored.unseenReplies.length, 1);
      const answer = stored.unseenReplies[0];
      assert.equal(answer.text, 'Berries and oats: a great start to the day!');
      assert.equal(answer.submissionId, `${people.ann.id}${now - 2400}`);
      assert.deepEqual(answer.gift, [{ type: 'coin', amount: 3 }, { type: 'energy', amount: 2 }]);
      assert.ok(answer.time >= sentAt && answer.time <= nowSeconds() + 1, 'the reply carries its time');
      assert.equal((await backend.stored(`PlayerQuestData/${people.ann.id}`)).dinner.allSubmissions[0].pending, true);

      await waitFor('the reply in the game\'s subscription', () => game.events.some(
        (e) => JSON.stringify(e.data).includes('Berries and oats')));
      game.close();
      const logged = await backend.http('GET', '/admin/v1/events?name=review_reply', { token: people.admin.token });
      assert.deepEqual(logged.json.events.map((e) => e.params.submissionId), [answer.submissionId]);
    });

    test('a reply keeps what the player\'s game saved at the same moment', async () => {
      const path = (url) => url.pathname === `/PlayerQuestData/${people.ben.id}.json`;
      let puts = 0;
      const methods = [];
      const written = [];
      await page.route(path, async (route) => {
        methods.push(route.request().method());
        if (route.request().method() === 'PUT') written.push(route.request().headers()['if-match']);
        if (route.request().method() === 'PUT' && ++puts === 1) {
          // The game saves a new meal between the console's read and its write.
          records.ben.dinner.allSubmissions.push(submission(people.ben, now - 5, { text: 'Fish and greens' }));
          await save('ben');
        }
        await route.continue();
      });
      await page.click(`.item[data-key="${people.ben.id}/lunch/1"]`);
      await page.click('.saved-replies li:first-child .choice');
      await page.click('#send');
      await waitFor('the photo to leave the queue', async () => !(await items()).some((i) => i.kind === 'Photo'));
      await page.unroute(path);
      assert.equal(puts, 2, 'refused once, written over the new record');
      assert.deepEqual(methods, ['GET', 'PUT', 'PUT'], 'the refusal brought the new record: no read before trying again');
      assert.notEqual(written[0], written[1], 'the second write names the tag of the record the refusal brought');

      const stored = await backend.stored(`PlayerQuestData/${people.ben.id}`);
      assert.equal(stored.lunch.allSubmissions[1].pending, false);
      assert.equal(stored.lunch.unseenReplies.length, 1);
      assert.match(stored.lunch.unseenReplies[0].text, /^Great balance/);
      assert.deepEqual(stored.dinner.allSubmissions.map((s) => [s.text, s.pending]), [['Fish and greens', true]]);
      await waitFor('the player\'s new meal in the queue', async () => (await items()).some(
        (i) => i.meal === 'Dinner' && i.player === 'Ben'));
    });

    test('is refused the operator pages and every value outside quest records', async () => {
      assert.deepEqual(await page.$$eval('.bar nav a', (links) => links.map((a) => a.textContent)), ['Queue', 'Turnaround']);
      for (const name of ['constants', 'accounts', 'events', 'database', 'push']) {
        await page.goto(`${backend.base}/console/#${name}`);
        await page.waitForSelector('.refused');
        assert.match(await page.textContent('.refused'), /Only an admin can open this page/);
      }
      const refusals = await page.evaluate(async ({ ann }) => {
        const { idToken } = JSON.parse(sessionStorage.getItem('mv.console.session'));
        const ask = async (method, url, body) => (await fetch(url, {
          method, headers: { Authorization: `Bearer ${idToken}` }, body: body && JSON.stringify(body),
        })).status;
        return [
          await ask('GET', '/admin/v1/accounts'),
          await ask('PUT', '/QuestConstants/default_id.json', { lunch: { name: 'x' } }),
          await ask('PUT', '/Version.json', '9.9.9'),
          await ask('GET', `/PlayerData/${ann}.json`),
          await ask('GET', `/PlayerDeviceToken/${ann}.json`),
          await ask('GET', '/QuestConstants/default_id.json'),
        ];
      }, { ann: people.ann.id });
      assert.deepEqual(refusals, [403, 401, 401, 401, 401, 200]);
      await page.goto(`${backend.base}/console/#queue`);
      await page.waitForSelector('.item');
    });

    test('sees the turnaround per day as a chart', async () => {
      await page.goto(`${backend.base}/console/#turnaround`);
      await page.waitForSelector('svg.chart');
      const bars = await page.$$eval('svg.chart rect.bar', (nodes) => nodes.map((n) => n.dataset.series));
      assert.ok(bars.filter((s) => s === 'median').length >= 9, `a median bar per day with replies: ${bars}`);
      assert.ok(bars.filter((s) => s === '90th percentile').length >= 9);
      await page.waitForSelector('.table tbody tr td .player:has-text("Ann Meadows")');
      const latest = await page.$$eval('.table tbody tr', (rows) => rows.map((r) => r.textContent));
      assert.ok(latest.some((row) => row.includes('Ann Meadows') && row.includes('Breakfast')), 'today\'s answer is listed');
      // Everyone's replies, and the two this reviewer sent from the queue.
      const summary = await page.$$eval('.turnaround-summary tbody tr',
        (rows) => rows.map((r) => [...r.children].map((c) => c.textContent)));
      assert.equal(summary[0][0], 'Everyone');
      assert.ok(Number(summary[0][1]) >= 27, `everyone's replies: ${summary[0]}`);
      assert.deepEqual(summary[1].slice(0, 2), ['You', '2']);
      await page.screenshot({ path: screenshotFile('turnaround') });
    });
  });

  describe('an admin', () => {
    let page;
    before(async () => {
      page = await openPage(browser, backend);
      await signIn(page, 'admin@console.test');
      await page.waitForSelector('.bar nav');
    });
    after(async () => {
      assert.deepEqual(page.complaints, []);
      await page.context().close();
    });

    test('changes a quest text and the version, and the database has them', async () => {
      await page.click('text=Quest constants');
      await page.waitForSelector('#lunch-name');
      assert.equal(await page.inputValue('#lunch-name'), 'Healthy Lunch');
      await page.fill('#lunch-name', 'Colourful Lunch');
      await page.fill('#lunch-body', 'Half the plate vegetables.\nWater, not a sweet drink.');
      await page.fill('#version', '0.1.9');
      const saving = watchRequests(page, (url) => url.pathname.endsWith('.json'));
      await page.click('#save-constants');
      await page.waitForSelector('.notice.success');
      saving.stop();
      // One write over the tag read, not echoed back, and nothing read again after it.
      assert.deepEqual(saving.lines(), ['PUT /QuestConstants/default_id.json?print=silent']);
      assert.ok(saving.seen[0].headers['if-match']);
      assert.equal(await page.inputValue('#version'), '0.1.9', 'the version typed but not saved stays in its field');
      const constants = await backend.stored('QuestConstants/default_id');
      assert.equal(constants.lunch.name, 'Colourful Lunch');
      assert.deepEqual(constants.lunch.body, ['Half the plate vegetables.', 'Water, not a sweet drink.']);
      assert.deepEqual(constants.lunch.gift, [{ type: 'coin', amount: 150 }, { type: 'energy', amount: 2 }]);
      assert.equal(constants.breakfast.name, 'Healthy Breakfast', 'the other meals stay');
      assert.deepEqual(constants.streakBonus, [{ days: 3, coin: 300 }, { days: 7, coin: 1000 }, { days: 30, coin: 5000 }],
        'the seed\'s streak bonuses stay');

      assert.equal(await page.inputValue('#streak-7'), '1000');
      await page.fill('#streak-7', '1200');
      await page.fill('#streak-30', '0');
      await page.click('#save-constants');
      await waitFor('the new streak bonuses', async () => (await backend.stored('QuestConstants/default_id')).streakBonus.length === 2);
      assert.deepEqual((await backend.stored('QuestConstants/default_id')).streakBonus,
        [{ days: 3, coin: 300 }, { days: 7, coin: 1200 }]);

      // A gift the game would not pay is refused.
      const lunch = page.locator('fieldset', { has: page.locator('#lunch-name') });
      await lunch.locator('text=Add a gift').click();
      await lunch.locator('.gift-type').last().fill('shield');
      await page.click('#save-constants');
      await waitFor('the refusal', async () => /pays only coin and energy/.test(await page.textContent('body')));
      assert.deepEqual((await backend.stored('QuestConstants/default_id')).lunch.gift,
        [{ type: 'coin', amount: 150 }, { type: 'energy', amount: 2 }]);
      await page.reload();
      await page.waitForSelector('#version');

      await page.fill('#version', '0.2.0');
      await page.click('#save-version');
      await waitFor('the new version', async () => (await backend.stored('Version')) === '0.2.0');
      await page.screenshot({ path: screenshotFile('constants'), fullPage: true });
    });

    test('never overwrites quest constants someone else saved meanwhile', async () => {
      await page.reload();
      await page.waitForSelector('#dinner-name');
      await backend.tool('set', 'QuestConstants/default_id/dinner/name', '"Changed elsewhere"');
      await page.fill('#dinner-name', 'Mine');
      const saving = watchRequests(page, (url) => url.pathname.endsWith('.json'));
      await page.click('#save-constants');
      await page.waitForSelector('.notice.warn');
      saving.stop();
      assert.deepEqual(saving.lines(), ['PUT /QuestConstants/default_id.json?print=silent'],
        'the refusal brings the value stored: no read after it');
      assert.equal((await backend.stored('QuestConstants/default_id')).dinner.name, 'Changed elsewhere');
      assert.equal(await page.inputValue('#dinner-name'), 'Changed elsewhere', 'the page shows what is stored');
    });

    test('makes a player a reviewer', async () => {
      await page.click('text=Accounts');
      const row = page.locator(`tr[data-id="${people.dan.id}"]`);
      await row.locator('select').selectOption('reviewer');
      const changing = watchRequests(page, (url) => url.pathname.startsWith('/admin/'));
      await row.locator('button').click();
      await page.waitForSelector('.notice.success');
      changing.stop();
      assert.deepEqual(changing.lines(), ['POST /admin/v1/role'], 'the list of accounts is not read again');
      assert.equal(await row.locator('select').inputValue(), 'reviewer');
      assert.equal(await row.locator('button').isDisabled(), true, 'the row shows the role it now has');
      assert.match(await backend.tool('accounts'), new RegExp(`${people.dan.id} dan@console.test reviewer`));
      assert.equal(await page.locator(`tr[data-id="${people.admin.id}"] select`).isDisabled(), true,
        'no admin takes away their own role');
    });

    test('sees events per name and day, browses the tree and sends a push message', async () => {
      for (const name of ['spin_event', 'spin_event', 'fb_mobile_tutorial_completion']) {
        await backend.http('POST', '/events/v1/log', { body: { name, valueToSum: 1, params: {} }, token: people.ann.token });
      }
      await page.click('text=Events');
      await page.waitForSelector('svg.chart');
      assert.deepEqual(await page.$$eval('svg.chart rect.bar', (nodes) => [...new Set(nodes.map((n) => n.dataset.series))]),
        ['fb_mobile_tutorial_completion', 'review_reply', 'spin_event']);
      assert.match(await page.textContent('table.events'), /spin_event/);

      await page.click('text=Database');
      // A slow read of a path left behind never replaces the path opened after it.
      let hold;
      const held = new Promise((resolve) => { hold = resolve; });
      const slowPath = (url) => url.pathname === `/PlayerQuestData/${people.ann.id}.json`;
      await page.route(slowPath, async (route) => {
        await held;
        await route.continue();
      });
      const slowRead = page.waitForEvent('requestfinished', (r) => r.url().includes(`/PlayerQuestData/${people.ann.id}.json`));
      await page.fill('#db-path', `PlayerQuestData/${people.ann.id}`);
      await page.click('form.db-path button');
      await page.fill('#db-path', 'Version');
      await page.click('form.db-path button');
      await page.waitForSelector('.tree-view pre.value');
      hold();
      await slowRead;
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 200)));
      assert.equal(await page.textContent('.tree-view'), '"0.2.0"');
      await page.unroute(slowPath);

      await page.fill('#db-path', `PlayerQuestData/${people.ann.id}/dinner`);
      await page.click('form.db-path button');
      await page.click('.tree-view summary:has-text("allSubmissions")');
      await page.click('.tree-view summary:has-text("0")');
      await page.waitForSelector('.tree-view li.leaf:has-text("submissionId")');
      const tree = await page.textContent('.tree-view');
      assert.ok(tree.includes(JSON.stringify(markup)), `values show as stored text: ${tree}`);
      assert.equal(await page.evaluate(() => window.pwned), undefined);

      // A node of many children comes a page at a time, in key order.
      const marks = Object.fromEntries(Array.from({ length: 205 }, (_, i) => [`${people.ann.id}${1700000000 + i}`, i]));
      await backend.tool('set', 'Activities', JSON.stringify(marks));
      const keys = Object.keys(marks);
      const paging = watchRequests(page, (url) => url.pathname === '/Activities.json');
      await page.fill('#db-path', 'Activities');
      await page.click('form.db-path button');
      await page.waitForSelector('.tree-view button.more');
      const shown = () => page.$$eval('.tree-view > ul > li.leaf > .key', (nodes) => nodes.map((n) => n.textContent));
      assert.deepEqual(await shown(), keys.slice(0, 200));
      assert.equal(await page.textContent('.tree-view button.more'), '… and 5 more');
      await page.click('.tree-view button.more');
      await waitFor('the next page', async () => (await shown()).length === 205);
      assert.deepEqual(await shown(), keys);
      assert.equal(await page.$('.tree-view button.more'), null);
      paging.stop();
      assert.deepEqual(paging.lines(), [
        'GET /Activities.json?orderBy="$key"&limitToFirst=201',
        'GET /Activities.json?shallow=true',
        `GET /Activities.json?orderBy="$key"&limitToFirst=202&startAt="${keys[199]}"`,
      ]);

      const device = await backend.http('POST', '/push/v1/register', { body: { installation: 'ann-phone' }, token: people.ann.token });
      await backend.http('PUT', `/PlayerDeviceToken/${people.ann.id}.json`,
        { body: { playerId: people.ann.id, token: device.json.token }, token: people.ann.token });
      const phone = await backend.stream(`/push/v1/messages?token=${device.json.token}&auth=${people.ann.token}`);
      await page.click('text=Push message');
      await page.selectOption('#push-player', people.ann.id);
      await page.fill('#push-title', 'Your breakfast has a reply');
      await page.fill('#push-body', 'Open the quest screen to see it.');
      await page.click('form.push button[type=submit]');
      await page.waitForSelector('.form-status.success');
      const message = await waitFor('the push message', () => phone.events.find((e) => e.name === 'message'));
      phone.close();
      assert.deepEqual(message.data.notification, { title: 'Your breakfast has a reply', body: 'Open the quest screen to see it.' });
    });
  });

  test('a reviewer\'s queue stays live and answers go on across token renewals', async () => {
    const short = await Backend.start({ serveArgs: ['--session-seconds', '12'] });
    const page = await openPage(browser, short);
    try {
      await short.account('night@console.test', 'reviewer');
      let eve = await short.account('eve@console.test');
      await signIn(page, 'night@console.test');
      const signedIn = Date.now();
      await page.waitForSelector('.items .empty:has-text("Nothing waits")');
      const token = () => page.evaluate(() => JSON.parse(sessionStorage.getItem('mv.console.session')).idToken);
      const first = await token();
      await waitFor('the token to be renewed', async () => (await token()) !== first, 20000);
      // Past the first token's end, when the server cuts the stream opened with it.
      await new Promise((resolve) => setTimeout(resolve, Math.max(0, signedIn + 14000 - Date.now())));

      eve = await short.signIn('eve@console.test');
      const late = nowSeconds();
      await short.saveQuests(eve, questRecord({ dinner: { allSubmissions: [submission(eve, late, { text: 'Late salad' })] } }));
      await page.waitForSelector('.current .note:has-text("Late salad")');
      await page.keyboard.type('Still here at night: well done!');
      await page.keyboard.press('Control+Enter');
      await page.waitForSelector('.items .empty');
      const stored = await short.stored(`PlayerQuestData/${eve.id}`);
      assert.equal(stored.dinner.allSubmissions[0].pending, false);
      assert.equal(stored.dinner.unseenReplies[0].text, 'Still here at night: well done!');
      assert.deepEqual(page.complaints, []);
    } finally {
      await page.context().close();
      await short.stop();
    }
  });
});
