// The players' quest records as the reviewer works on them: what waits for an answer, a
// record with one meal answered, a player's history and meal streak, and how long answers
// took, and the streak bonuses of the quest constants. Plain data
// in and out (no page, no network), so the same rules hold wherever they are used.

export const meals = ['breakfast', 'lunch', 'dinner'];
export const mealTitles = { breakfast: 'Breakfast', lunch: 'Lunch', dinner: 'Dinner' };

// The game's placeholder for a photo while it uploads.
const placeholderId = 'None';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const list = (value) => (Array.isArray(value) ? value : []);
const text = (value) => (typeof value === 'string' ? value : '');
const whole = (value) => (Number.isInteger(value) ? value : 0);

function describe(playerId, meal, index, entry) {
  const submissionId = text(entry.submissionId);
  const imageUrl = text(entry.imageUrl);
  const placeholder = submissionId === placeholderId;
  const pending = entry.pending === true;
  return {
    key: `${playerId}/${meal}/${index}`,
    playerId,
    meal,
    index,
    time: whole(entry.time),
    submissionId,
    pending,
    kind: placeholder || imageUrl ? 'photo' : 'note',
    // The game's stand-in while a photo uploads; it stops waiting once the photo is filed.
    placeholder,
    uploading: placeholder && pending,
    text: text(entry.text),
    imageUrl,
  };
}

function mealOrder(meal) {
  return meals.indexOf(meal);
}

function byAge(a, b) {
  return a.time - b.time || (a.playerId < b.playerId ? -1 : a.playerId > b.playerId ? 1 : 0) ||
    mealOrder(a.meal) - mealOrder(b.meal) || a.index - b.index;
}

// Every submission of one player's record, oldest first.
export function submissionsOf(playerId, record) {
  const found = [];
  if (!isObject(record)) return found;
  for (const meal of meals) {
    const quest = record[meal];
    if (!isObject(quest)) continue;
    list(quest.allSubmissions).forEach((entry, index) => {
      if (isObject(entry)) found.push(describe(playerId, meal, index, entry));
    });
  }
  return found.sort(byAge);
}

// The player's meal streak as the game counts it (days in the player's local time, as it was
// at the last meal counted): the run now, 0 once a whole day has gone by without a meal, and
// the best run; null for a player who has none yet.
export function streakOf(record, nowSeconds) {
  const streak = isObject(record) && isObject(record.streak) ? record.streak : null;
  if (!streak || whole(streak.lastMealTime) === 0) return null;
  const offset = whole(streak.lastOffset);
  const day = (seconds) => Math.floor((seconds + offset) / 86400);
  const current = Math.max(0, whole(streak.current));
  return {
    current: day(nowSeconds) - day(whole(streak.lastMealTime)) <= 1 ? current : 0,
    best: Math.max(current, whole(streak.best)),
    lastMealTime: whole(streak.lastMealTime),
  };
}

// The days a streak pays a bonus at, which the constants page edits.
export const streakDays = [3, 7, 30];

// The coins of each streak bonus of the quest constants, by its days; 0 where none is set.
export function streakBonuses(constants) {
  const coins = Object.fromEntries(streakDays.map((days) => [days, 0]));
  for (const bonus of isObject(constants) ? list(constants.streakBonus) : []) {
    if (isObject(bonus) && Number.isInteger(bonus.days) && bonus.days > 0) coins[bonus.days] = Math.max(0, whole(bonus.coin));
  }
  return coins;
}

// The constants' streak bonuses with the edited days given new coins (0 takes a bonus out),
// bonuses at other days kept, fewest days first.
export function withStreakBonuses(constants, coins) {
  const kept = (isObject(constants) ? list(constants.streakBonus) : [])
    .filter((bonus) => isObject(bonus) && !streakDays.includes(bonus.days));
  const edited = streakDays.filter((days) => coins[days] > 0).map((days) => ({ days, coin: coins[days] }));
  return [...kept, ...edited].sort((a, b) => whole(a.days) - whole(b.days));
}

// Every pending submission of every player, oldest first, from the whole "PlayerQuestData".
export function pendingQueue(allQuestData) {
  const queue = [];
  if (!isObject(allQuestData)) return queue;
  for (const [playerId, record] of Object.entries(allQuestData)) {
    for (const submission of submissionsOf(playerId, record)) {
      if (submission.pending) queue.push(submission);
    }
  }
  return queue.sort(byAge);
}

// ---- what a reply is worth (the game pays the same: common/ReplyReward.h) ----

// The largest amount of one kind a reply may give.
export const maxGiftAmount = 100000;

// Gifts added up by kind; only coins and energy are paid, amounts below one give nothing.
export function rewardOf(gifts) {
  const reward = { coin: 0, energy: 0 };
  for (const gift of list(gifts)) {
    if (!isObject(gift) || !(gift.type === 'coin' || gift.type === 'energy')) continue;
    const amount = whole(gift.amount);
    if (amount > 0) reward[gift.type] += amount;
  }
  return reward;
}

// The gift list a reply is written with: one entry per paid kind, zero included, so that a
// reply giving nothing says so (a reply without a list is worth the meal's gifts).
export function paidGifts(gifts) {
  const reward = rewardOf(gifts);
  return [{ type: 'coin', amount: reward.coin }, { type: 'energy', amount: reward.energy }];
}

// "150 coins and 2 energy", "1 coin", "nothing".
export function describeReward({ coin, energy }) {
  const parts = [];
  if (coin > 0) parts.push(`${coin} ${coin === 1 ? 'coin' : 'coins'}`);
  if (energy > 0) parts.push(`${energy} energy`);
  return parts.length ? parts.join(' and ') : 'nothing';
}

// The replies of a meal, waiting and taken (`taken`), each with the submission it answers when
// that can be found.
export function repliesOf(playerId, record) {
  const found = [];
  if (!isObject(record)) return found;
  for (const meal of meals) {
    const quest = record[meal];
    if (!isObject(quest)) continue;
    const submissions = list(quest.allSubmissions).filter(isObject);
    const waiting = list(quest.unseenReplies).map((reply) => [reply, false]);
    const taken = list(quest.pastReplies).map((reply) => [reply, true]);
    for (const [reply, wasTaken] of [...waiting, ...taken]) {
      if (!isObject(reply)) continue;
      const submissionId = text(reply.submissionId);
      const time = whole(reply.time);
      // Several entries can share an id (a note and a photo of one second): take the last
      // one sent before the reply.
      const answered = submissions.filter((s) => text(s.submissionId) === submissionId && whole(s.time) <= time).pop();
      found.push({
        playerId,
        meal,
        submissionId,
        time,
        text: text(reply.text),
        gifts: list(reply.gift).filter(isObject).map((g) => ({ type: text(g.type), amount: whole(g.amount) })),
        named: Array.isArray(reply.gift),
        taken: wasTaken,
        sent: answered ? whole(answered.time) : 0,
      });
    }
  }
  return found;
}

export class AnswerError extends Error {
  constructor(message, answered) {
    super(message);
    this.answered = answered;  // true: someone answered it already, it leaves the queue
  }
}

// The quest record with the submission no longer pending and the reply added to its meal.
// The submission is found at its place, or, should the list have changed, by its id and time.
export function answerRecord(record, submission, reply) {
  if (!text(reply.text).trim()) throw new AnswerError('Write a reply first.', false);
  if (!isObject(record)) throw new AnswerError('The player has no quest record any more.', true);
  const next = structuredClone(record);
  const quest = next[submission.meal];
  const entries = isObject(quest) ? list(quest.allSubmissions) : [];
  const same = (entry) => isObject(entry) && text(entry.submissionId) === submission.submissionId &&
    whole(entry.time) === submission.time;
  let index = same(entries[submission.index]) ? submission.index : -1;
  if (index < 0) index = entries.findIndex(same);
  if (index < 0) throw new AnswerError('This meal is no longer in the player\'s record.', true);
  if (entries[index].pending !== true) throw new AnswerError('Someone has answered this meal already.', true);
  entries[index].pending = false;
  if (!Array.isArray(quest.unseenReplies)) quest.unseenReplies = [];
  quest.unseenReplies.push({
    time: reply.time,
    submissionId: submission.submissionId,
    text: reply.text,
    gift: paidGifts(reply.gifts),
    firebase_anchor: 'test',
  });
  return next;
}

// A meal's gifts from the quest constants, as {coin, energy} amounts: what a reply is worth
// unless the reviewer gives others.
export function mealGifts(constants, meal) {
  const quest = isObject(constants) ? constants[meal] : null;
  return rewardOf(isObject(quest) ? quest.gift : []);
}

// Where the console loads a photo from: the download address's path and token on this
// server, whatever host the game was given. Null when the address is not one of ours.
export function photoSource(imageUrl) {
  let address;
  try {
    address = new URL(imageUrl);
  } catch {
    return null;
  }
  const token = address.searchParams.get('token');
  if (!address.pathname.startsWith('/v0/b/') || !token) return null;
  if (address.protocol !== 'http:' && address.protocol !== 'https:') return null;
  return `${address.pathname}?token=${encodeURIComponent(token)}`;
}

// ---- turnaround ----

export function median(values) {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Nearest rank: the smallest value with at least q of all values at or below it.
export function percentile(values, q) {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.max(0, Math.ceil(q * sorted.length) - 1)];
}

// One answered submission: sent and replied (seconds), from the records and from the
// reply events; the same answer found in both counts once.
export function turnarounds(allQuestData, replyEvents = []) {
  const rows = new Map();
  const add = (row) => {
    if (row.sent <= 0 || row.replied <= 0 || row.replied < row.sent) return;
    rows.set(`${row.playerId}|${row.submissionId}|${row.replied}`, row);
  };
  for (const event of replyEvents) {
    const p = isObject(event.params) ? event.params : {};
    add({
      playerId: text(p.playerId), meal: text(p.meal), submissionId: text(p.submissionId),
      sent: whole(p.sent), replied: whole(p.replied),
    });
  }
  if (isObject(allQuestData)) {
    for (const [playerId, record] of Object.entries(allQuestData)) {
      for (const reply of repliesOf(playerId, record)) {
        add({ playerId, meal: reply.meal, submissionId: reply.submissionId, sent: reply.sent, replied: reply.time });
      }
    }
  }
  return [...rows.values()].map((row) => ({ ...row, seconds: row.replied - row.sent }))
    .sort((a, b) => b.replied - a.replied);
}

// "2026-12-24" of a moment in the browser's own time zone.
export function localDay(seconds) {
  const date = new Date(seconds * 1000);
  const pad = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

// Per day of the reply: how many, the median and the 90th percentile, oldest day first.
export function dailyTurnaround(rows) {
  const days = new Map();
  for (const row of rows) {
    const day = localDay(row.replied);
    if (!days.has(day)) days.set(day, []);
    days.get(day).push(row.seconds);
  }
  return [...days.entries()].sort(([a], [b]) => (a < b ? -1 : 1))
    .map(([day, seconds]) => ({ day, count: seconds.length, median: median(seconds), p90: percentile(seconds, 0.9) }));
}
