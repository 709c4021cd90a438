// A read-only look at the database tree: open a path, unfold its children, step into one.
import { el, replace } from '../dom.js';

const tops = ['PlayerData', 'PlayerQuestData', 'QuestConstants', 'PlayerDeviceToken', 'Activities', 'Version'];
const shownChildren = 200;

const isTree = (value) => value !== null && typeof value === 'object';

function sizeText(value) {
  const n = Object.keys(value).length;
  return Array.isArray(value) ? `list of ${n}` : `${n} ${n === 1 ? 'child' : 'children'}`;
}

export function mount(page, { api }) {
  let closed = false;
  // Each look at a path gets a number; only the latest one's answer is shown, so a slow read
  // of a path left behind never replaces the path opened after it.
  let latest = 0;
  const input = el('input', { id: 'db-path', placeholder: 'PlayerQuestData/<player id>', 'aria-label': 'Database path' });
  const crumbs = el('nav', { class: 'crumbs', 'aria-label': 'Path' });
  const result = el('div', { class: 'tree-view' });
  const form = el('form', { class: 'db-path' }, input, el('button', { type: 'submit', class: 'primary' }, 'Open'));
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    open(input.value.trim().replace(/^\/+|\/+$/g, ''));
  });

  // Children fold out on demand, so a large node costs nothing until it is looked at.
  function node(key, value, path) {
    const name = el('button', { type: 'button', class: 'key', title: `Open ${path}`, onclick: () => open(path) }, key);
    if (!isTree(value)) {
      return el('li', { class: 'leaf' }, name, ': ', el('span', { class: `value ${typeof value}` }, JSON.stringify(value)));
    }
    const list = el('ul', { class: 'tree' });
    const details = el('details', {}, el('summary', {}, name, el('span', { class: 'hint' }, ` ${sizeText(value)}`)), list);
    details.addEventListener('toggle', () => {
      if (details.open && !list.hasChildNodes()) fill(list, value, path);
    }, { once: false });
    return el('li', {}, details);
  }

  function fill(list, value, path) {
    const entries = Object.entries(value);
    replace(list, entries.slice(0, shownChildren).map(([k, v]) => node(k, v, `${path}/${k}`)),
      entries.length > shownChildren ? el('li', { class: 'hint' }, `… and ${entries.length - shownChildren} more`) : null);
  }

  // The opened path's children come a page at a time, in the server's key order: a node of
  // many children costs one page, and "… and N more" fetches the next.
  async function showPage(list, path, look, after, shown) {
    const current = () => !closed && look === latest;
    const page = await api.readChildren(path, { limit: shownChildren, after });
    if (!current()) return;
    if (after === undefined && (page === null || 'leaf' in page)) {
      const value = page === null ? null : page.leaf;
      if (value === null) replace(result, el('p', { class: 'hint' }, 'Nothing is stored at this path.'));
      else replace(result, el('pre', { class: 'value' }, JSON.stringify(value, null, 2)));
      return;
    }
    const children = page ? page.children : [];
    const nodes = children.map(([k, v]) => node(k, v, `${path}/${k}`));
    if (after === undefined) {
      replace(list, nodes);
      replace(result, list);
    } else {
      list.append(...nodes);
    }
    const count = shown + children.length;
    if (!page || !page.more) return;
    let rest;
    try {
      rest = (await api.childKeys(path)).length - count;
    } catch (failure) {
      // The page stays; only the count of the rest is missing.
      if (current()) list.append(el('li', { class: 'error' }, failure.message));
      return;
    }
    if (!current() || rest <= 0) return;
    const more = el('li', { class: 'hint' }, el('button', {
      type: 'button', class: 'key more',
      onclick: () => {
        more.remove();
        showPage(list, path, look, children[children.length - 1][0], count)
          .catch((failure) => { if (current()) list.append(el('li', { class: 'error' }, failure.message)); });
      },
    }, `… and ${rest} more`));
    list.append(more);
  }

  async function open(path) {
    input.value = path;
    const keys = path.split('/').filter(Boolean);
    replace(crumbs, el('button', { type: 'button', class: 'key', onclick: () => start() }, 'Top'),
      keys.map((k, i) => [' / ', el('button', {
        type: 'button', class: 'key', onclick: () => open(keys.slice(0, i + 1).join('/')),
      }, k)]));
    if (!path) {
      start();
      return;
    }
    const look = ++latest;
    replace(result, el('p', { class: 'hint' }, 'Loading…'));
    try {
      await showPage(el('ul', { class: 'tree root' }), path, look, undefined, 0);
    } catch (failure) {
      if (!closed && look === latest) replace(result, el('p', { class: 'error' }, failure.message));
    }
  }

  function start() {
    latest += 1;
    input.value = '';
    replace(crumbs);
    replace(result, el('ul', { class: 'tree root' }, tops.map((top) => el('li', {},
      el('button', { type: 'button', class: 'key', onclick: () => open(top) }, top)))));
  }

  replace(page, el('h1', {}, 'Database'), el('p', { class: 'hint' }, 'Read only. Values show exactly as stored.'),
    form, crumbs, result);
  start();
  return () => {
    closed = true;
  };
}
