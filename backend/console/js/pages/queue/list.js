// The queue's list: every meal waiting, oldest first, the selected one marked, with the
// stream's state and the keys that work the queue.
import { el, replace } from '../../dom.js';
import { mealTitles } from '../../quests.js';
import { waitedText } from './meal.js';

const statusTexts = { live: 'live', reconnecting: 'reconnecting…', offline: 'offline', refused: 'no access' };

export function queueList({ names, onSelect }) {
  const count = el('span', { class: 'count' }, '…');
  const status = el('span', { class: 'live-status' }, 'connecting');
  const items = el('ol', { class: 'items', 'aria-label': 'Meals waiting for an answer' });
  const node = el('aside', { class: 'queue-list' },
    el('h1', {}, 'Waiting ', count, status),
    items,
    el('p', { class: 'keys' },
      el('kbd', {}, 'J'), ' / ', el('kbd', {}, '↓'), ' next · ', el('kbd', {}, 'K'), ' / ', el('kbd', {}, '↑'),
      ' previous · ', el('kbd', {}, 'Ctrl'), '+', el('kbd', {}, 'Enter'), ' send · ', el('kbd', {}, '1'), '–',
      el('kbd', {}, '9'), ' saved reply · ', el('kbd', {}, 'R'), ' write'));

  // `more`: meals waiting past the ones listed (the oldest are listed first).
  function render(queue, selectedKey, { loading = false, reveal = false, more = 0 } = {}) {
    replace(count, String(queue.length + more));
    if (queue.length === 0) {
      replace(items, el('li', { class: 'empty' }, loading ? 'Loading…' : 'Nothing waits. Well done!'));
      return;
    }
    names.want(queue.map((s) => s.playerId));
    replace(items, queue.map((s) => el('li', {
      class: ['item', s.key === selectedKey && 'selected'],
      dataset: { key: s.key },
      onclick: () => onSelect(s.key),
    },
    el('span', { class: 'meal' }, mealTitles[s.meal]),
    el('span', { class: `kind kind-${s.kind}` }, s.kind === 'photo' ? 'Photo' : 'Note'),
    names.label(s.playerId),
    el('span', { class: 'waited', dataset: { time: String(s.time) } }, waitedText(s.time)))));
    const chosen = reveal && items.querySelector('.selected');
    if (chosen) chosen.scrollIntoView({ block: 'nearest' });
  }

  function showStatus(state) {
    replace(status, statusTexts[state] || state);
    status.className = `live-status ${state}`;
  }

  return { node, render, showStatus };
}
