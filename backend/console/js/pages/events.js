// Analytics events counted per name and day (in this browser's time zone), as a chart and
// a table.
import { barChart, palette } from '../chart.js';
import { el, replace } from '../dom.js';

const shownDays = 30;

export function mount(page, { api, notify }) {
  let closed = false;
  replace(page, el('h1', {}, 'Events'), el('p', { class: 'hint' }, 'Loading…'));
  api.dailyEventCounts().then((counts) => {
    if (closed) return;
    const days = [...new Set(counts.map((c) => c.day))].sort().slice(-shownDays);
    const names = [...new Set(counts.filter((c) => days.includes(c.day)).map((c) => c.name))].sort();
    const countOf = new Map(counts.map((c) => [`${c.day}|${c.name}`, c.count]));
    if (days.length === 0) {
      replace(page, el('h1', {}, 'Events'), el('p', { class: 'hint' }, 'No events have been logged yet.'));
      return;
    }
    const series = names.map((name, i) => ({
      name, color: palette[i % palette.length], values: days.map((d) => countOf.get(`${d}|${name}`) || 0),
    }));
    replace(page,
      el('h1', {}, 'Events'),
      el('p', { class: 'hint' }, days.length === 1 ? 'Events per name on the one day with events.'
        : `Events per name and day, the last ${days.length} days with events.`),
      el('figure', { class: 'chart-box' }, barChart({
        categories: days, series, stacked: true, label: 'Analytics events per name and day',
        format: (v) => (Number.isInteger(v) ? String(v) : v.toFixed(1)),
      })),
      el('table', { class: 'table events' },
        el('thead', {}, el('tr', {}, el('th', {}, 'Day'), names.map((n) => el('th', {}, n)))),
        el('tbody', {}, [...days].reverse().map((day) => el('tr', {},
          el('td', {}, day),
          names.map((n) => el('td', { class: 'number' }, String(countOf.get(`${day}|${n}`) || 0))))))));
  }).catch((failure) => {
    if (!closed) notify(failure.message, 'error');
  });
  return () => {
    closed = true;
  };
}
