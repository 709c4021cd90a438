// The console's shell: sign-in, the page bar, and one page at a time by the address's #name.
import { Api, ApiError } from './api.js';
import { el, replace } from './dom.js';
import * as accounts from './pages/accounts.js';
import * as constants from './pages/constants.js';
import * as database from './pages/database.js';
import * as events from './pages/events.js';
import * as push from './pages/push.js';
import * as queue from './pages/queue.js';
import * as turnaround from './pages/turnaround.js';

const pages = [
  { id: 'queue', title: 'Queue', adminOnly: false, page: queue },
  { id: 'turnaround', title: 'Turnaround', adminOnly: false, page: turnaround },
  { id: 'constants', title: 'Quest constants', adminOnly: true, page: constants },
  { id: 'accounts', title: 'Accounts', adminOnly: true, page: accounts },
  { id: 'events', title: 'Events', adminOnly: true, page: events },
  { id: 'database', title: 'Database', adminOnly: true, page: database },
  { id: 'push', title: 'Push message', adminOnly: true, page: push },
];

const api = new Api();
const bar = document.getElementById('bar');
const view = document.getElementById('view');
const notice = document.getElementById('notice');
let me = null;
let closePage = null;
let renewal = null;

function notify(text, kind = 'info') {
  replace(notice, text || '');
  notice.className = text ? `notice ${kind}` : 'notice';
}

function leavePage() {
  if (closePage) closePage();
  closePage = null;
}

function scheduleRenewal() {
  clearTimeout(renewal);
  const seconds = api.secondsToRenewal();
  if (seconds === null) return;
  renewal = setTimeout(async () => {
    try {
      await api.renew();
      scheduleRenewal();
    } catch {
      // onSignedOut shows the sign-in again.
    }
  }, seconds * 1000);
}

function showBar() {
  const links = pages.filter((p) => !p.adminOnly || me.admin)
    .map((p) => el('a', { href: `#${p.id}`, dataset: { page: p.id } }, p.title));
  replace(bar,
    el('span', { class: 'brand' }, 'Meal Village console'),
    el('nav', {}, links),
    el('span', { class: 'who' }, `${api.email} · ${me.admin ? 'admin' : 'reviewer'}`),
    el('button', { class: 'quiet', type: 'button', onclick: signOut }, 'Sign out'));
  bar.hidden = false;
}

function route() {
  if (!me) return;
  const id = location.hash.replace(/^#/, '') || 'queue';
  const entry = pages.find((p) => p.id === id) || pages[0];
  leavePage();
  notify('');
  for (const link of bar.querySelectorAll('nav a')) link.classList.toggle('current', link.dataset.page === entry.id);
  document.title = `${entry.title} · Meal Village console`;
  if (entry.adminOnly && !me.admin) {
    replace(view, el('section', { class: 'page refused' },
      el('h1', {}, entry.title),
      el('p', {}, 'Only an admin can open this page. Reviewers answer meals on the queue.'),
      el('p', {}, el('a', { href: '#queue' }, 'Back to the queue'))));
    return;
  }
  const page = el('section', { class: `page page-${entry.id}` });
  replace(view, page);
  closePage = entry.page.mount(page, { api, me, notify }) || null;
}

async function start() {
  me = await api.me();
  if (!me.reviewer && !me.admin) {
    const email = api.email;
    await api.signOut();
    me = null;
    throw new ApiError(403, `${email} is a player's account. An operator makes it a reviewer with: ` +
      `mealvillaged --db FILE role ${email} reviewer`);
  }
  showBar();
  scheduleRenewal();
  route();
}

function showSignIn(message = '') {
  leavePage();
  me = null;
  clearTimeout(renewal);
  bar.hidden = true;
  replace(bar);
  notify('');
  document.title = 'Sign in · Meal Village console';
  const email = el('input', { type: 'email', name: 'email', autocomplete: 'username', required: true, id: 'email' });
  const password = el('input', {
    type: 'password', name: 'password', autocomplete: 'current-password', required: true, id: 'password',
  });
  const error = el('p', { class: 'error', role: 'alert' }, message);
  const button = el('button', { type: 'submit', class: 'primary' }, 'Sign in');
  const form = el('form', { class: 'sign-in' },
    el('h1', {}, 'Meal Village console'),
    el('p', { class: 'hint' }, 'Sign in with a reviewer or admin account.'),
    el('label', { for: 'email' }, 'E-mail'), email,
    el('label', { for: 'password' }, 'Password'), password,
    button, error);
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    button.disabled = true;
    replace(error);
    try {
      await api.signIn(email.value.trim(), password.value);
      await start();
    } catch (failure) {
      replace(error, failure.message);
      button.disabled = false;
    }
  });
  replace(view, form);
  email.focus();
}

async function signOut() {
  await api.signOut();
  showSignIn();
}

api.onSignedOut = (message) => showSignIn(message);
window.addEventListener('hashchange', route);

if (api.signedIn) {
  start().catch((failure) => showSignIn(failure.status === 401 ? 'Your session has ended; sign in again.' : failure.message));
} else {
  showSignIn();
}
