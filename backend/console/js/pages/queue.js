// The reviewer's queue: the oldest pending meals of every player, kept live by the server's
// page of waiting meals (pendingFeed.js); the selected meal with its answer form; the player's
// earlier meals and replies beside it. Built for answering one meal after the other from
// the keyboard. The list, the history and the keys are parts of their own (queue/).
import { el, formatTime, replace } from '../dom.js';
import { PendingFeed } from '../pendingFeed.js';
import { PlayerNames } from '../names.js';
import { AnswerError, maxGiftAmount, mealGifts, mealTitles, pendingQueue } from '../quests.js';
import { savedReplies } from '../savedReplies.js';
import { renderHistory } from './queue/history.js';
import { queueKeys } from './queue/keys.js';
import { queueList } from './queue/list.js';
import { savedReplyChoices } from './queue/savedChoices.js';
import { writeAnswer } from './queue/answer.js';
import { mealContent, nowSeconds, waitedText } from './queue/meal.js';

const maxAmount = maxGiftAmount;

export function mount(page, { api, notify }) {
  let all = undefined;
  let listed = { pending: new Set(), total: 0 };  // the server's page of waiting meals
  let constants = null;
  let queue = [];
  let selectedKey = null;
  let sending = false;
  const answered = new Set();  // sent from this page; hidden until the stream says so too

  const names = new PlayerNames(api, () => {
    renderList();
    showHistory();
    if (form) replace(form.playerName, names.label(form.submission.playerId, 'strong'));
  });
  const list = queueList({ names, onSelect: (key) => select(key) });
  const current = el('article', { class: 'current', 'aria-live': 'polite' });
  const history = el('aside', { class: 'history' });
  replace(page, el('div', { class: 'queue-layout' }, list.node, current, history));

  // Form parts of the selected meal, made again when the selection changes.
  let form = null;

  const selected = () => queue.find((s) => s.key === selectedKey) || null;

  function recompute() {
    queue = pendingQueue(all).filter((s) => listed.pending.has(s.key) && !answered.has(s.key));
  }

  const recordOf = (submission) => (submission && all ? all[submission.playerId] : undefined);

  function renderList({ reveal = false } = {}) {
    const more = Math.max(0, listed.total - listed.pending.size);
    list.render(queue, selectedKey, { loading: all === undefined, reveal, more });
  }

  function showHistory() {
    renderHistory(history, selected(), recordOf(selected()), names);
  }

  function renderCurrent() {
    const submission = selected();
    form = null;
    if (!submission) {
      replace(current, el('p', { class: 'hint' }, queue.length ? 'Pick a meal from the queue.' : ''));
      return;
    }
    const gifts = mealGifts(constants, submission.meal);
    const text = el('textarea', {
      id: 'reply-text', rows: 3, maxlength: 2000, placeholder: 'Your reply to the player',
      'aria-label': 'Reply text',
    });
    const coin = el('input', { id: 'gift-coin', type: 'number', min: 0, max: maxAmount, step: 1, value: String(gifts.coin) });
    const energy = el('input', {
      id: 'gift-energy', type: 'number', min: 0, max: maxAmount, step: 1, value: String(gifts.energy),
    });
    const sendButton = el('button', { type: 'submit', class: 'primary', id: 'send' }, 'Send reply');
    const formStatus = el('p', { class: 'form-status', role: 'status' });
    const { choices, remember } = savedReplyChoices(text, formStatus);
    const answerForm = el('form', { class: 'answer' },
      el('h2', {}, 'Answer'),
      choices,
      text,
      el('div', { class: 'gifts-row' },
        el('label', { for: 'gift-coin' }, 'Coins'), coin,
        el('label', { for: 'gift-energy' }, 'Energy'), energy,
        remember),
      el('p', { class: 'hint' }, 'The player gets exactly these gifts on taking the reply (the meal\'s quest gifts unless you change them).'),
      el('div', { class: 'send-row' }, sendButton, formStatus));
    answerForm.addEventListener('submit', (event) => {
      event.preventDefault();
      send();
    });
    const playerName = el('span', {}, names.label(submission.playerId, 'strong'));
    form = { text, coin, energy, sendButton, formStatus, submission, playerName, giftsTouched: false };
    for (const input of [coin, energy]) input.addEventListener('input', () => { form.giftsTouched = true; });
    replace(current,
      el('header', { class: 'current-head' },
        el('h1', {}, `${mealTitles[submission.meal]} · ${submission.kind === 'photo' ? 'Photo' : 'Note'}`),
        el('p', {}, 'From ', playerName, ` · sent ${formatTime(submission.time)} · `,
          el('span', { class: 'waited', dataset: { time: String(submission.time) } }, waitedText(submission.time)))),
      el('div', { class: 'submission' }, mealContent(submission, 'large', names.text(submission.playerId))),
      answerForm);
  }

  function select(key, { focus = false } = {}) {
    if (key === selectedKey && form) return;
    selectedKey = key;
    renderList({ reveal: true });
    renderCurrent();
    showHistory();
    if (focus && form) form.text.focus();
  }

  function move(step) {
    if (queue.length === 0) return;
    const at = queue.findIndex((s) => s.key === selectedKey);
    const next = at < 0 ? 0 : Math.min(queue.length - 1, Math.max(0, at + step));
    select(queue[next].key);
  }

  function amount(input, name) {
    const value = Number(input.value === '' ? 0 : input.value);
    if (!Number.isInteger(value) || value < 0 || value > maxAmount) {
      throw new AnswerError(`${name} must be a whole number from 0 to ${maxAmount}.`, false);
    }
    return value;
  }

  async function send() {
    if (!form || sending) return;
    const { text, coin, energy, sendButton, formStatus, submission } = form;
    let reply;
    try {
      reply = {
        text: text.value.trim(),
        gifts: [{ type: 'coin', amount: amount(coin, 'Coins') }, { type: 'energy', amount: amount(energy, 'Energy') }],
      };
      if (!reply.text) throw new AnswerError('Write a reply first.', false);
    } catch (invalid) {
      replace(formStatus, invalid.message);
      formStatus.className = 'form-status error';
      return;
    }
    sending = true;
    sendButton.disabled = true;
    replace(formStatus, 'Sending…');
    formStatus.className = 'form-status';
    try {
      await writeAnswer(api, submission, reply);
      const replied = nowSeconds();
      // Kept for the turnaround: the game empties its replies once the player takes them.
      api.logEvent('review_reply', Math.max(0, replied - submission.time), {
        playerId: submission.playerId, meal: submission.meal, submissionId: submission.submissionId,
        sent: submission.time, replied,
      }).catch(() => {});
      leave(submission, `Reply sent to ${names.text(submission.playerId)} (${mealTitles[submission.meal]}).`, 'success');
    } catch (failure) {
      if (failure instanceof AnswerError && failure.answered) {
        leave(submission, failure.message, 'warn');
      } else {
        replace(formStatus, failure.message);
        formStatus.className = 'form-status error';
        sendButton.disabled = false;
      }
    } finally {
      sending = false;
    }
  }

  // Takes a meal out of the queue and goes on with the one that took its place.
  function leave(submission, message, kind) {
    const at = queue.findIndex((s) => s.key === submission.key);
    answered.add(submission.key);
    feed.refresh();
    recompute();
    notify(message, kind);
    const next = queue[Math.min(Math.max(at, 0), queue.length - 1)];
    selectedKey = null;
    if (next) select(next.key, { focus: true });
    else {
      renderList();
      renderCurrent();
      showHistory();
    }
  }

  function onChange(value, changedKeys, pageNow) {
    all = value;
    listed = pageNow;
    const before = selected();
    // Answers from this page the stream has confirmed no longer need hiding.
    for (const key of [...answered]) {
      const [playerId] = key.split('/');
      if (!listed.pending.has(key) || !pendingQueue({ [playerId]: all && all[playerId] }).some((s) => s.key === key)) {
        answered.delete(key);
      }
    }
    recompute();
    if (before && !selected()) {
      const who = names.text(before.playerId);
      notify(before.uploading
        ? `The photo of ${who} has arrived; it waits in the queue.`
        : `The ${mealTitles[before.meal].toLowerCase()} of ${who} was answered elsewhere.`, 'warn');
      const next = queue.find((s) => s.time >= before.time) || queue[queue.length - 1];
      selectedKey = null;
      if (next) select(next.key);
      else {
        renderList();
        renderCurrent();
        showHistory();
      }
      return;
    }
    if (!selectedKey && queue.length) {
      select(queue[0].key, { focus: true });
      return;
    }
    renderList();
    if (before && (changedKeys === null || changedKeys.includes(before.playerId))) showHistory();
  }

  const onKey = queueKeys({
    send,
    move,
    write: () => {
      if (!form) return false;
      form.text.focus();
      return true;
    },
    pickSaved: (index) => {
      const choice = savedReplies()[index];
      if (!form || !choice) return false;
      form.text.value = choice.text;
      form.text.focus();
      return true;
    },
  });

  const feed = new PendingFeed(api, { onChange, onStatus: list.showStatus });
  api.read('QuestConstants/default_id').then((value) => {
    constants = value;
    if (!form || form.giftsTouched) return;
    const gifts = mealGifts(constants, form.submission.meal);
    form.coin.value = String(gifts.coin);
    form.energy.value = String(gifts.energy);
  }).catch(() => {});
  const ticker = setInterval(() => {
    for (const node of page.querySelectorAll('.waited')) node.textContent = waitedText(Number(node.dataset.time));
  }, 15000);
  document.addEventListener('keydown', onKey);
  renderList();
  renderCurrent();

  return () => {
    feed.close();
    names.close();
    clearInterval(ticker);
    document.removeEventListener('keydown', onKey);
  };
}
