// A push message to one player's device, as the game's push handler receives it.
import { el, replace } from '../dom.js';

export function mount(page, { api, notify }) {
  let closed = false;
  const player = el('select', { id: 'push-player', required: true }, el('option', { value: '' }, 'Loading players…'));
  const title = el('input', { id: 'push-title', required: true, maxlength: 200, placeholder: 'A new reply is waiting' });
  const body = el('textarea', { id: 'push-body', rows: 3, maxlength: 1000, placeholder: 'Open the quest screen to see it.' });
  const link = el('input', { id: 'push-link', type: 'url', placeholder: 'https://… (optional)' });
  const status = el('p', { class: 'form-status', role: 'status' });
  const send = el('button', { type: 'submit', class: 'primary' }, 'Send');
  const form = el('form', { class: 'push' },
    el('label', { for: 'push-player' }, 'Player'), player,
    el('label', { for: 'push-title' }, 'Title'), title,
    el('label', { for: 'push-body' }, 'Message'), body,
    el('label', { for: 'push-link' }, 'Link'), link,
    el('div', { class: 'send-row' }, send, status));
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    if (!player.value || !title.value.trim()) {
      replace(status, 'Pick a player and give a title.');
      status.className = 'form-status error';
      return;
    }
    const message = { from: 'Meal Village', notification: { title: title.value.trim(), body: body.value.trim() } };
    if (link.value.trim()) message.link = link.value.trim();
    send.disabled = true;
    replace(status, 'Sending…');
    status.className = 'form-status';
    try {
      await api.push(player.value, message);
      replace(status, 'Sent. The device shows it when the game is running or next time it connects.');
      status.className = 'form-status success';
    } catch (failure) {
      replace(status, failure.message);
      status.className = 'form-status error';
    } finally {
      send.disabled = false;
    }
  });
  replace(page, el('h1', {}, 'Push message'), form);
  api.accounts().then((accounts) => {
    if (closed) return;
    replace(player, el('option', { value: '' }, 'Pick a player'),
      accounts.map((a) => el('option', { value: a.id }, a.email ? `${a.email} (${a.id})` : a.id)));
  }).catch((failure) => notify(failure.message, 'error'));
  return () => {
    closed = true;
  };
}
