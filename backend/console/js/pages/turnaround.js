// How long players wait for an answer: per answered meal, from sending to the reply; per
// day, the median and the 90th percentile. Replies still in the players' records count for
// everyone; the admin also sees the reply log, which keeps answers the players have taken.
import { barChart } from '../chart.js';
import { el, formatDuration, formatTime, replace } from '../dom.js';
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

export function mount(page, { api, me }) {
  replace(page, el('h1', {}, 'Turnaround'), el('p', { class: 'hint' }, 'Loading…'));
  let closed = false;

  (async () => {
    const all = await api.read('PlayerQuestData');
    let replyEvents = [];
    if (me.admin) {
      // The reply log takes anyone's events; only answers given from a reviewer's or an
      // admin's account count.
      const [events, accounts] = await Promise.all([api.events('review_reply'), api.accounts()]);
      const answering = new Set(accounts.filter((a) => a.role === 'reviewer' || a.role === 'admin').map((a) => a.id));
      replyEvents = events.filter((e) => answering.has(e.user));
    }
    if (closed) return;
    const rows = turnarounds(all, replyEvents);
    const perDay = new Map(dailyTurnaround(rows).map((d) => [d.day, d]));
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
      ],
      format: (v) => (v === 0 ? '0' : `${Number(v.toFixed(2))} ${unit.name}`),
      detail: (v) => formatDuration(v * unit.seconds),
      label: 'Median and 90th percentile of the time to a reply, per day',
    });
    const seconds = rows.map((r) => r.seconds);
    const waiting = pendingQueue(all);
    replace(page,
      el('h1', {}, 'Turnaround'),
      el('p', { class: 'hint' }, me.admin
        ? 'From sending a meal to its reply: every reply given from a reviewer\'s or an admin\'s account.'
        : 'From sending a meal to its reply, for the replies still in the players\' records (taken replies leave them).'),
      el('dl', { class: 'summary' },
        el('div', {}, el('dt', {}, 'Replies'), el('dd', {}, String(rows.length))),
        el('div', {}, el('dt', {}, 'Median'), el('dd', {}, minutesText(median(seconds)))),
        el('div', {}, el('dt', {}, '90th percentile'), el('dd', {}, minutesText(percentile(seconds, 0.9)))),
        el('div', {}, el('dt', {}, 'Waiting now'), el('dd', {}, String(waiting.length))),
        el('div', {}, el('dt', {}, 'Longest wait now'),
          el('dd', {}, waiting.length ? formatDuration(Math.floor(Date.now() / 1000) - waiting[0].time) : '–'))),
      el('figure', { class: 'chart-box' }, chart,
        el('figcaption', {}, `Per day of the reply, the last ${shownDays} days; hover a bar for its value.`)),
      el('h2', {}, 'Latest replies'),
      rows.length === 0 ? el('p', { class: 'hint' }, 'No replies yet.') : el('table', { class: 'table' },
        el('thead', {}, el('tr', {}, ['Player', 'Meal', 'Sent', 'Replied', 'Turnaround'].map((h) => el('th', {}, h)))),
        el('tbody', {}, rows.slice(0, shownRows).map((r) => el('tr', {},
          el('td', { class: 'player' }, r.playerId),
          el('td', {}, mealTitles[r.meal] || r.meal),
          el('td', {}, formatTime(r.sent)),
          el('td', {}, formatTime(r.replied)),
          el('td', { class: 'number' }, formatDuration(r.seconds)))))));
  })().catch((failure) => {
    if (!closed) replace(page, el('h1', {}, 'Turnaround'), el('p', { class: 'error' }, failure.message));
  });

  return () => {
    closed = true;
  };
}
