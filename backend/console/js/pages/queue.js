// The reviewer's queue: every pending meal of every player, oldest first, kept live by the
// event stream of "PlayerQuestData"; the selected meal with its answer form; the player's
// earlier meals and replies beside it. Built for answering one meal after the other from
// the keyboard.
import { el, formatDuration, formatTime, replace, typing } from '../dom.js';
import { LiveValue } from '../live.js';
import {
  AnswerError, answerRecord, describeReward, maxGiftAmount, mealGifts, mealTitles, pendingQueue, photoSource, repliesOf,
  rewardOf, streakOf, submissionsOf,
} from '../quests.js';
import { forgetReply, saveReply, savedReplies } from '../savedReplies.js';

const maxAmount = maxGiftAmount;
const attempts = 5;

function nowSeconds() {
  return Math.floor(Date.now() / 1000);
}

function waitedText(time) {
  return time > 0 ? `waiting ${formatDuration(nowSeconds() - time)}` : 'waiting';
}

function photo(submission, className) {
  if (submission.uploading) {
    return el('p', { class: `photo-missing ${className}` },
      'The photo has not arrived: it is still uploading, or the upload failed on the player\'s device.');
  }
  const source = photoSource(submission.imageUrl);
  if (!source) {
    return el('p', { class: `photo-missing ${className}` }, 'The photo is stored where this console cannot show it: ',
      el('code', {}, submission.imageUrl));
  }
  const image = el('img', { class: className, src: source, alt: `Meal photo from player ${submission.playerId}` });
  image.addEventListener('error', () => image.replaceWith(
    el('p', { class: `photo-missing ${className}` }, 'The photo cannot be loaded from the server.')));
  return image;
}

function content(submission, className) {
  if (submission.kind === 'photo') return photo(submission, className);
  return el('blockquote', { class: `note ${className}` }, submission.text || '(an empty note)');
}

export function mount(page, { api, notify }) {
  let all = undefined;
  let constants = null;
  let queue = [];
  let selectedKey = null;
  let sending = false;
  const answered = new Set();  // sent from this page; hidden until the stream says so too

  const count = el('span', { class: 'count' }, '…');
  const status = el('span', { class: 'live-status' }, 'connecting');
  const items = el('ol', { class: 'items', 'aria-label': 'Meals waiting for an answer' });
  const current = el('article', { class: 'current', 'aria-live': 'polite' });
  const history = el('aside', { class: 'history' });
  replace(page,
    el('div', { class: 'queue-layout' },
      el('aside', { class: 'queue-list' },
        el('h1', {}, 'Waiting ', count, status),
        items,
        el('p', { class: 'keys' },
          el('kbd', {}, 'J'), ' / ', el('kbd', {}, '↓'), ' next · ', el('kbd', {}, 'K'), ' / ', el('kbd', {}, '↑'),
          ' previous · ', el('kbd', {}, 'Ctrl'), '+', el('kbd', {}, 'Enter'), ' send · ', el('kbd', {}, '1'), '–',
          el('kbd', {}, '9'), ' saved reply · ', el('kbd', {}, 'R'), ' write')),
      current,
      history));

  // Form parts of the selected meal, made again when the selection changes.
  let form = null;

  const selected = () => queue.find((s) => s.key === selectedKey) || null;

  function recompute() {
    queue = pendingQueue(all).filter((s) => !answered.has(s.key));
  }

  function renderList({ reveal = false } = {}) {
    replace(count, String(queue.length));
    if (queue.length === 0) {
      replace(items, el('li', { class: 'empty' }, all === undefined ? 'Loading…' : 'Nothing waits. Well done!'));
      return;
    }
    replace(items, queue.map((s) => el('li', {
      class: ['item', s.key === selectedKey && 'selected'],
      dataset: { key: s.key },
      onclick: () => select(s.key),
    },
    el('span', { class: 'meal' }, mealTitles[s.meal]),
    el('span', { class: `kind kind-${s.kind}` }, s.kind === 'photo' ? 'Photo' : 'Note'),
    el('span', { class: 'player' }, s.playerId),
    el('span', { class: 'waited', dataset: { time: String(s.time) } }, waitedText(s.time)))));
    const chosen = reveal && items.querySelector('.selected');
    if (chosen) chosen.scrollIntoView({ block: 'nearest' });
  }

  function renderHistory() {
    const submission = selected();
    if (!submission) {
      replace(history);
      return;
    }
    const record = all && all[submission.playerId];
    const replies = repliesOf(submission.playerId, record);
    const earlier = submissionsOf(submission.playerId, record).filter((s) => s.key !== submission.key).reverse();
    const entries = earlier.map((s) => {
      const answers = replies.filter((r) => r.meal === s.meal && r.submissionId === s.submissionId && r.time >= s.time);
      return el('li', { class: ['past', s.pending && 'pending'] },
        el('div', { class: 'past-head' }, `${mealTitles[s.meal]} · ${formatTime(s.time)}`,
          el('span', { class: 'state' }, s.pending ? 'waiting' : 'answered')),
        content(s, 'small'),
        answers.map((r) => el('div', { class: 'reply' },
          el('div', { class: 'reply-head' }, `Reply${r.sent ? ` after ${formatDuration(r.time - r.sent)}` : ''}`,
            r.taken ? ' · taken' : ''),
          el('p', {}, r.text),
          r.named ? el('p', { class: 'gifts' }, `Worth ${describeReward(rewardOf(r.gifts))}`) : null)),
        !s.pending && answers.length === 0 ? el('p', { class: 'hint' }, 'The player has taken the reply.') : null);
    });
    const streak = streakOf(record, nowSeconds());
    const days = (n) => `${n} ${n === 1 ? 'day' : 'days'}`;
    replace(history,
      el('h2', {}, 'Player history'),
      el('p', { class: 'hint' }, `Player ${submission.playerId}`),
      el('p', { class: 'streak' }, streak ? `Meal streak: ${days(streak.current)} · best ${days(streak.best)}` : 'Meal streak: none yet',
        streak ? el('span', { class: 'streak-when' }, `last meal counted ${formatTime(streak.lastMealTime)}`) : null),
      entries.length ? el('ol', { class: 'past-list' }, entries) : el('p', { class: 'hint' }, 'The first meal of this player.'));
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
    const choices = el('ol', { class: 'saved-replies' });
    const showChoices = () => replace(choices, savedReplies().map((r, i) => el('li', {},
      el('button', {
        type: 'button', class: 'choice', title: r.text,
        onclick: () => {
          text.value = r.text;
          text.focus();
        },
      }, i < 9 ? el('kbd', {}, String(i + 1)) : null, r.text),
      r.own ? el('button', {
        type: 'button', class: 'quiet forget', title: 'Forget this saved reply', 'aria-label': 'Forget this saved reply',
        onclick: () => {
          forgetReply(r.text);
          showChoices();
        },
      }, '×') : null)));
    showChoices();
    const remember = el('button', {
      type: 'button', class: 'quiet',
      onclick: () => {
        if (saveReply(text.value)) showChoices();
        else replace(formStatus, text.value.trim() ? 'That reply is saved already.' : 'Write the reply to save first.');
      },
    }, 'Save as a saved reply');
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
    form = { text, coin, energy, sendButton, formStatus, submission, giftsTouched: false };
    for (const input of [coin, energy]) input.addEventListener('input', () => { form.giftsTouched = true; });
    replace(current,
      el('header', { class: 'current-head' },
        el('h1', {}, `${mealTitles[submission.meal]} · ${submission.kind === 'photo' ? 'Photo' : 'Note'}`),
        el('p', {}, 'From player ', el('strong', { class: 'player' }, submission.playerId), ` · sent ${formatTime(submission.time)} · `,
          el('span', { class: 'waited', dataset: { time: String(submission.time) } }, waitedText(submission.time)))),
      el('div', { class: 'submission' }, content(submission, 'large')),
      answerForm);
  }

  function select(key, { focus = false } = {}) {
    if (key === selectedKey && form) return;
    selectedKey = key;
    renderList({ reveal: true });
    renderCurrent();
    renderHistory();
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

  // Writes the answer over the record as it is now: should the player's game save at the
  // same moment, the write is refused (412), and the answer goes again over the new record.
  async function writeAnswer(submission, reply) {
    const path = `PlayerQuestData/${submission.playerId}`;
    let { value, etag } = await api.readTagged(path);
    for (let attempt = 1; ; attempt++) {
      const written = await api.writeIfMatch(path, answerRecord(value, submission, { ...reply, time: nowSeconds() }), etag);
      if (written.written) return;
      if (attempt >= attempts) throw new Error('The player\'s record keeps changing; send the reply again in a moment.');
      ({ value, etag } = written);
    }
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
      await writeAnswer(submission, reply);
      const replied = nowSeconds();
      // Kept for the turnaround: the game empties its replies once the player takes them.
      api.logEvent('review_reply', Math.max(0, replied - submission.time), {
        playerId: submission.playerId, meal: submission.meal, submissionId: submission.submissionId,
        sent: submission.time, replied,
      }).catch(() => {});
      leave(submission, `Reply sent to player ${submission.playerId} (${mealTitles[submission.meal]}).`, 'success');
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
    recompute();
    notify(message, kind);
    const next = queue[Math.min(Math.max(at, 0), queue.length - 1)];
    selectedKey = null;
    if (next) select(next.key, { focus: true });
    else {
      renderList();
      renderCurrent();
      renderHistory();
    }
  }

  function onChange(value, changedKeys) {
    all = value;
    const before = selected();
    // Answers from this page the stream has confirmed no longer need hiding.
    for (const key of [...answered]) {
      const [playerId] = key.split('/');
      if (!pendingQueue({ [playerId]: all && all[playerId] }).some((s) => s.key === key)) answered.delete(key);
    }
    recompute();
    if (before && !selected()) {
      notify(before.uploading
        ? `The photo of player ${before.playerId} has arrived; it waits in the queue.`
        : `The ${mealTitles[before.meal].toLowerCase()} of player ${before.playerId} was answered elsewhere.`, 'warn');
      const next = queue.find((s) => s.time >= before.time) || queue[queue.length - 1];
      selectedKey = null;
      if (next) select(next.key);
      else {
        renderList();
        renderCurrent();
        renderHistory();
      }
      return;
    }
    if (!selectedKey && queue.length) {
      select(queue[0].key, { focus: true });
      return;
    }
    renderList();
    if (before && (changedKeys === null || changedKeys.includes(before.playerId))) renderHistory();
  }

  function onKey(event) {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      send();
      return;
    }
    if (event.altKey && (event.key === 'ArrowDown' || event.key === 'ArrowUp')) {
      event.preventDefault();
      move(event.key === 'ArrowDown' ? 1 : -1);
      return;
    }
    if (event.key === 'Escape' && typing(event)) {
      event.target.blur();
      return;
    }
    if (typing(event) || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === 'j' || event.key === 'ArrowDown') move(1);
    else if (event.key === 'k' || event.key === 'ArrowUp') move(-1);
    else if ((event.key === 'r' || event.key === '/') && form) form.text.focus();
    else if (/^[1-9]$/.test(event.key) && form) {
      const choice = savedReplies()[Number(event.key) - 1];
      if (!choice) return;
      form.text.value = choice.text;
      form.text.focus();
    } else return;
    event.preventDefault();
  }

  const statusTexts = { live: 'live', reconnecting: 'reconnecting…', offline: 'offline', refused: 'no access' };
  const live = new LiveValue(api, 'PlayerQuestData', {
    onChange,
    onStatus: (state) => {
      replace(status, statusTexts[state] || state);
      status.className = `live-status ${state}`;
    },
  });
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
    live.close();
    clearInterval(ticker);
    document.removeEventListener('keydown', onKey);
  };
}
