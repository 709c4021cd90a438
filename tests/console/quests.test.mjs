// The console's rules for quest records, run without a browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  answerRecord, AnswerError, dailyTurnaround, describeReward, localDay, mealGifts, median, pendingQueue, percentile,
  photoSource, repliesOf, rewardOf, streakBonuses, streakOf, turnarounds, withStreakBonuses,
} from '../../backend/console/js/quests.js';
import { compareKeys } from '../../backend/console/js/api.js';

const meal = (allSubmissions = [], unseenReplies = []) => ({ allSubmissions, unseenReplies, firebase_anchor: '' });
const note = (player, time, pending = true, text = 'soup') => ({ time, submissionId: `${player}${time}`, text, pending });

test('the queue holds every pending meal of every player, oldest first', () => {
  const all = {
    b: { lunch: meal([note('b', 300), note('b', 100, false)]), dinner: meal([note('b', 200)]) },
    a: { breakfast: meal([note('a', 300), { time: 50, submissionId: 'None', pending: true }]) },
    c: { lunch: meal(['not a submission', null, note('c', 10, 'yes')]) },
    d: 'not a record',
  };
  assert.deepEqual(pendingQueue(all).map((s) => `${s.key} ${s.kind}${s.uploading ? ' uploading' : ''}`), [
    'a/breakfast/1 photo uploading', 'b/dinner/0 note', 'a/breakfast/0 note', 'b/lunch/0 note',
  ]);
  for (const nothing of [null, undefined, 'text', []]) assert.deepEqual(pendingQueue(nothing), []);
});

test('an answer clears the one submission and adds the reply, keeping the rest of the record', () => {
  const record = {
    lunch: meal([note('p', 100, false), note('p', 200)], [{ time: 150, submissionId: 'p100', text: 'old', gift: [] }]),
    dinner: meal([note('p', 300)]),
    firebase_anchor: '',
  };
  const target = pendingQueue({ p: record }).find((s) => s.meal === 'lunch');
  const answered = answerRecord(record, target, {
    text: 'Lovely', time: 260, gifts: [{ type: 'coin', amount: 3 }, { type: 'energy', amount: 0 }],
  });
  assert.equal(answered.lunch.allSubmissions[1].pending, false);
  assert.deepEqual(answered.lunch.unseenReplies.at(-1),
    { time: 260, submissionId: 'p200', text: 'Lovely', gift: [{ type: 'coin', amount: 3 }, { type: 'energy', amount: 0 }],
      firebase_anchor: 'test' });
  assert.equal(answered.lunch.unseenReplies[0].text, 'old');
  assert.equal(answered.dinner.allSubmissions[0].pending, true, 'other meals wait on');
  assert.equal(record.lunch.allSubmissions[1].pending, true, 'the record read stays as it was');

  // The player's game saved meanwhile: the same submission at another place still gets the answer.
  const moved = structuredClone(record);
  moved.lunch.allSubmissions.unshift(note('p', 50, false));
  assert.equal(answerRecord(moved, target, { text: 'ok', time: 1 }).lunch.allSubmissions[2].pending, false);
});

test('a reply is worth what the game pays for it: its gifts, zero kept, or the meal\'s', () => {
  const constants = { lunch: { gift: [{ type: 'coin', amount: 150 }, { type: 'energy', amount: 2 }, { type: 'star', amount: 9 }] } };
  assert.deepEqual(mealGifts(constants, 'lunch'), { coin: 150, energy: 2 });
  assert.deepEqual(mealGifts(constants, 'dinner'), { coin: 0, energy: 0 });
  const cases = [
    { gifts: [{ type: 'coin', amount: 0 }, { type: 'energy', amount: 0 }], worth: 'nothing' },
    { gifts: [{ type: 'coin', amount: 1 }, { type: 'coin', amount: 2 }, { type: 'shield', amount: 4 }], worth: '3 coins' },
    { gifts: [{ type: 'coin', amount: -5 }, { type: 'energy', amount: 1 }], worth: '1 energy' },
  ];
  for (const c of cases) {
    assert.equal(describeReward(rewardOf(c.gifts)), c.worth);
    const target = pendingQueue({ p: { lunch: meal([note('p', 200)]) } })[0];
    const written = answerRecord({ lunch: meal([note('p', 200)]) }, target, { text: 'ok', time: 1, gifts: c.gifts });
    const gift = written.lunch.unseenReplies[0].gift;
    assert.equal(gift.length, 2, 'a reply that gives nothing still names its gifts');
    assert.equal(describeReward(rewardOf(gift)), c.worth);
  }
});

test('an answer is refused when there is nothing left to answer', () => {
  const record = { lunch: meal([note('p', 200)]) };
  const target = pendingQueue({ p: record })[0];
  const cases = [
    { name: 'answered already', record: { lunch: meal([note('p', 200, false)]) }, answered: true },
    { name: 'gone from the record', record: { lunch: meal([]) }, answered: true },
    { name: 'no record', record: null, answered: true },
    { name: 'an empty reply', record, text: '   ', answered: false },
  ];
  for (const c of cases) {
    assert.throws(() => answerRecord(c.record, target, { text: c.text ?? 'hi', time: 1 }),
      (error) => error instanceof AnswerError && error.answered === c.answered, c.name);
  }
});

test('median and 90th percentile', () => {
  const cases = [
    { values: [], median: null, p90: null },
    { values: [7], median: 7, p90: 7 },
    { values: [4, 1, 3, 2], median: 2.5, p90: 4 },
    { values: [10, 20, 30, 40, 50, 60, 70, 80, 90, 100], median: 55, p90: 90 },
    { values: [5, 5, 5, 100], median: 5, p90: 100 },
  ];
  for (const c of cases) {
    assert.equal(median(c.values), c.median, `median of ${c.values}`);
    assert.equal(percentile(c.values, 0.9), c.p90, `p90 of ${c.values}`);
  }
});

test('turnaround counts each answer once, from the records and the reply log', () => {
  const day = 86400;
  const t = Math.floor(new Date(2026, 11, 20, 12).getTime() / 1000);
  const all = {
    p: {
      lunch: meal([note('p', t), note('p', t + 10, false)],
        [{ time: t + 600, submissionId: `p${t}`, text: 'a' }, { time: t + 5, submissionId: 'p999', text: 'unknown' }]),
    },
  };
  const logged = [
    { params: { playerId: 'p', submissionId: `p${t}`, sent: t, replied: t + 600 } },
    { params: { playerId: 'q', submissionId: 'q1', sent: t + day, replied: t + day + 120 } },
    { params: { playerId: 'q', submissionId: 'q2', sent: t + day, replied: t + day + 1200 } },
    { params: { playerId: 'q', submissionId: 'bad', sent: t + 50, replied: t } },
  ];
  const rows = turnarounds(all, logged);
  assert.deepEqual(rows.map((r) => `${r.playerId} ${r.seconds}`), ['q 1200', 'q 120', 'p 600']);
  assert.deepEqual(dailyTurnaround(rows), [
    { day: localDay(t), count: 1, median: 600, p90: 600 },
    { day: localDay(t + day), count: 2, median: 660, p90: 1200 },
  ]);
});

test('a player\'s replies are those waiting and those taken, each marked', () => {
  const record = {
    dinner: {
      ...meal([note('p', 100, false), note('p', 200, false)], [{ time: 260, submissionId: 'p200', text: 'new' }]),
      pastReplies: [{ time: 150, submissionId: 'p100', text: 'old', gift: [{ type: 'coin', amount: 150 }] }],
    },
  };
  assert.deepEqual(repliesOf('p', record).map((r) => `${r.text} ${r.taken} ${r.sent} ${describeReward(rewardOf(r.gifts))}`),
    ['new false 200 nothing', 'old true 100 150 coins']);
});

test('photos load from this server, whatever host the game was given', () => {
  const cases = [
    ['https://village.example.com:8443/v0/b/bucket/o/p1.jpg?token=a%2Bb', '/v0/b/bucket/o/p1.jpg?token=a%2Bb'],
    ['http://127.0.0.1:9/v0/b/b/o/x.jpg?token=t', '/v0/b/b/o/x.jpg?token=t'],
    ['http://127.0.0.1:9/v0/b/b/o/x.jpg', null],
    ['file:///var/bucket/x.jpg?token=t', null],
    ['javascript:alert(1)//v0/b/?token=t', null],
    ['https://elsewhere.example.com/x.jpg?token=t', null],
    ['not an address', null],
  ];
  for (const [address, source] of cases) assert.equal(photoSource(address), source, address);
});

test('a player\'s streak is the game\'s count, gone once a whole day of theirs passed without a meal', () => {
  const monday = 1700438400;  // 00:00 UTC
  // The last meal at 23:00 in New York is 04:00 UTC the next day.
  const record = { streak: { current: 4, best: 6, lastMealTime: monday + 28 * 3600, lastOffset: -5 * 3600 } };
  const cases = [
    [monday + 28 * 3600 + 60, 4, 'the same evening'],
    [monday + 2 * 86400 + 4 * 3600 + 3599, 4, 'all of the next day there'],
    [monday + 2 * 86400 + 5 * 3600, 0, 'the day after next there'],
  ];
  for (const [now, current, what] of cases) assert.deepEqual(streakOf(record, now), { current, best: 6, lastMealTime: monday + 28 * 3600 }, what);
  for (const none of [{}, { streak: { current: 2 } }, null, 'text']) assert.equal(streakOf(none, monday), null);
  assert.equal(streakOf({ streak: { current: 3, best: 1, lastMealTime: monday } }, monday).best, 3);
});

test('the streak bonuses are read by their days and written back with the others kept', () => {
  const constants = { streakBonus: [{ days: 7, coin: 1000 }, { days: 14, coin: 2000 }, 'junk', { days: 3, coin: -5 }] };
  assert.deepEqual(streakBonuses(constants), { 3: 0, 7: 1000, 30: 0, 14: 2000 });
  assert.deepEqual(streakBonuses(undefined), { 3: 0, 7: 0, 30: 0 });
  assert.deepEqual(withStreakBonuses(constants, { 3: 300, 7: 0, 30: 5000 }),
    [{ days: 3, coin: 300 }, { days: 14, coin: 2000 }, { days: 30, coin: 5000 }]);
});


test('children are paged in the server\'s key order: 32-bit integers by number, then text', () => {
  const keys = ['b', '10', '-3', '2', 'a', '2147483648', '007', '-0', '0', '2147483647', '-2147483648', '-2147483649'];
  assert.deepEqual([...keys].sort(compareKeys),
    ['-2147483648', '-3', '0', '2', '10', '2147483647', '-0', '-2147483649', '007', '2147483648', 'a', 'b']);
});
