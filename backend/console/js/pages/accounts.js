// Accounts with their roles: an admin makes a player a reviewer (or an admin) and back.
import { el, replace } from '../dom.js';

const roles = ['player', 'reviewer', 'admin'];

export function mount(page, { api, me, notify }) {
  let closed = false;
  let accounts = [];
  const filter = el('input', { type: 'search', id: 'account-filter', placeholder: 'Filter by e-mail or id' });
  const body = el('tbody');
  filter.addEventListener('input', () => render());

  function render() {
    const wanted = filter.value.trim().toLowerCase();
    const shown = accounts.filter((a) => !wanted || a.email.toLowerCase().includes(wanted) || a.id.toLowerCase().includes(wanted));
    replace(body, shown.map((account) => {
      const own = account.id === me.id;
      const role = el('select', { 'aria-label': `Role of ${account.email || account.id}`, disabled: own },
        roles.map((r) => el('option', { value: r, selected: r === account.role }, r)));
      const apply = el('button', { type: 'button', disabled: true }, 'Change role');
      role.addEventListener('change', () => {
        apply.disabled = role.value === account.role;
      });
      apply.addEventListener('click', async () => {
        apply.disabled = true;
        try {
          await api.setRole(account.id, role.value);
          notify(`${account.email || account.id} is now ${role.value === 'admin' ? 'an' : 'a'} ${role.value}.`, 'success');
          // The list of every account is not read again for the one row that changed.
          account.role = role.value;
          if (!closed) render();
        } catch (failure) {
          notify(failure.message, 'error');
          apply.disabled = false;
        }
      });
      return el('tr', { dataset: { id: account.id } },
        el('td', { class: 'email' }, account.email || '(no e-mail)'),
        el('td', {}, account.displayName),
        el('td', { class: 'player' }, account.id),
        el('td', {}, role, own ? el('span', { class: 'hint' }, ' your own') : null),
        el('td', {}, own ? null : apply));
    }));
  }

  async function load() {
    accounts = await api.accounts();
    if (!closed) render();
  }

  replace(page,
    el('h1', {}, 'Accounts'),
    el('p', { class: 'hint' }, 'Reviewers answer meals; admins also run these pages. A role change counts from the next request.'),
    filter,
    el('table', { class: 'table accounts' },
      el('thead', {}, el('tr', {}, ['E-mail', 'Name', 'Id', 'Role', ''].map((h) => el('th', {}, h)))),
      body));
  load().catch((failure) => notify(failure.message, 'error'));
  return () => {
    closed = true;
  };
}
