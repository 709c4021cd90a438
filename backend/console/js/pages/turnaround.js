// How long players wait for an answer: per answered meal, from sending to the reply; per
// day, the median and the 90th percentile. Replies still in the players' records count for
// everyone; the admin also sees the reply log, which keeps answers the players have taken.
// Beside everyone's, the signed-in reviewer's own replies, from the log of their account.
import { barChart } from '../chart.js';
import { el, formatDuration, formatTime, replace } from '../dom.js';
import { PlayerNames } from '../names.js';
import { dailyTurnaround, localDay, mealTitles, median, pendingQueue, percentile, turnarounds } from '../quests.js';

const shownDays = 14;
const shownRows = 50;

// The last `count` days up to today, as "2026-12-24".
function lastDays(count) {
  const days = [];
  const today = new Date();
  for (let i = count - 1; i >= 0; i--) {
    const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() - i, 12);
    days.push(localDay(Math.floor(day.getTime() / 1000)));
  }
  return days;
}

function minutesText(seconds) {
  return seconds === null ? '–' : formatDuration(seconds);
}

function summaryRow(who, rows) {
  const seconds = rows.map((r) => r.seconds);
  return el('tr', {},
    el('th', { scope: 'row' }, who),
    el('td', { class: 'number' }, String(rows.length)),
    el('td', { class: 'number' }, minutesText(median(seconds))),
    el('td', { class: 'number' }, minutesText(percentile(seconds, 0.9))));
}

export function mount(page, { api, me }) {
  replace(page, el('h1', {}, 'Turnaround'), el('p', { class: 'hint' }, 'Loading…'));
  let closed = false;
  let table = null;
  let rows = [];
  const names = new PlayerNames(api, () => showLatest());

  function showLatest() {
    if (!table) return;
    const shown = rows.slice(0, shownRows);
    names.want(shown.map((r) => r.playerId));
    replace(table, shown.map((r) => el('tr', {},
      el('td', {}, names.label(r.playerId)),
      el('td', {}, mealTitles[r.meal] || r.meal),
      el('td', {}, formatTime(r.sent)),
      el('td', {}, formatTime(r.replied)),
      el('td', { class: 'number' }, formatDuration(r.seconds)))));
  }

  (async () => {
    // The records, the reply log (the admin reads everyone's, a reviewer the replies of their
    // own account) and, for the admin, the accounts, asked for at once.
    const [all, logged, accounts] = await Promise.all([
      api.read('PlayerQuestData'), api.events('review_reply'), me.admin ? api.accounts() : null]);
    let replyEvents = logged;
    if (me.admin) {
      // The log takes anyone's events; only answers given from a reviewer's or an admin's
      // account count.
      const answering = new Set(accounts.filter((a) => a.role === 'reviewer' || a.role === 'admin').map((a) => a.id));
      replyEvents = replyEvents.filter((e) => answering.has(e.user));
    }
    if (closed) return;
    rows = turnarounds(all, replyEvents);
    const own = turnarounds(null, replyEvents.filter((e) => e.user === me.id));
    const perDay = new Map(dailyTurnaround(rows).map((d) => [d.day, d]));
    const ownPerDay = new Map(dailyTurnaround(own).map((d) => [d.day, d]));
    const days = lastDays(shownDays);
    // The scale in minutes, or in hours once answers take longer than a few hours.
    const longest = Math.max(0, ...[...perDay.values()].map((d) => d.p90));
    const unit = longest > 3 * 3600 ? { seconds: 3600, name: 'h' } : { seconds: 60, name: 'min' };
    const inUnit = (s) => (s === null || s === undefined ? 0 : s / unit.seconds);
    const chart = barChart({
      categories: days,
      series: [
        { name: 'median', values: days.map((d) => inUnit(perDay.get(d)?.median)) },
        { name: '90th percentile', values: days.map((d) => inUnit(perDay.get(d)?.p90)) },
        { name: 'your median', values: days.map((d) => inUnit(ownPerDay.get(d)?.median)) },
      ],
      format: (v) => (v === 0 ? '0' : `${Number(v.toFixed(2))} ${unit.name}`),
      detail: (v) => formatDuration(v * unit.seconds),
      label: 'Median and 90th percentile of the time to a reply, and the median of yours, per day',
    });
    const waiting = pendingQueue(all);
    table = el('tbody', {});
    replace(page,
      el('h1', {}, 'Turnaround'),
      el('p', { class: 'hint' }, me.admin
        ? 'From sending a meal to its reply: every reply given from a reviewer\'s or an admin\'s account.'
        : 'From sending a meal to its reply: everyone\'s replies still in the players\' records (taken replies ' +
          'leave them), and all of yours.'),
      el('table', { class: 'table turnaround-summary' },
        el('thead', {}, el('tr', {}, ['', 'Replies', 'Median', '90th percentile'].map((h) => el('th', {}, h)))),
        el('tbody', {}, summaryRow('Everyone', rows), summaryRow('You', own))),
      el('dl', { class: 'summary' },
        el('div', {}, el('dt', {}, 'Waiting now'), el('dd', {}, String(waiting.length))),
        el('div', {}, el('dt', {}, 'Longest wait now'),
          el('dd', {}, waiting.length ? formatDuration(Math.floor(Date.now() / 1000) - waiting[0].time) : '–'))),
      el('figure', { class: 'chart-box' }, chart,
        el('figcaption', {}, `Per day of the reply, the last ${shownDays} days; hover a bar for its value.`)),
      el('h2', {}, 'Latest replies'),
      rows.length === 0 ? el('p', { class: 'hint' }, 'No replies yet.') : el('table', { class: 'table' },
        el('thead', {}, el('tr', {}, ['Player', 'Meal', 'Sent', 'Replied', 'Turnaround'].map((h) => el('th', {}, h)))),
        table));
    showLatest();
  })().catch((failure) => {
    if (!closed) replace(page, el('h1', {}, 'Turnaround'), el('p', { class: 'error' }, failure.message));
  });

  return () => {
    closed = true;
    names.close();
  };
}
