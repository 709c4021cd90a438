// The shared quest constants (each meal's name, text lines and gifts, and the coins a meal
// streak of 3, 7 and 30 days pays once) and the "Version" text, edited in place. Each save is written only over the value the page loaded, so an
// operator never overwrites a change someone else made meanwhile.
import { el, replace } from '../dom.js';
import { maxGiftAmount, mealTitles, meals, streakBonuses, streakDays, withStreakBonuses } from '../quests.js';

const constantsPath = 'QuestConstants/default_id';
const maxAmount = 2147483647;

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

function giftRow(gift, onRemove) {
  const type = el('input', { class: 'gift-type', value: gift.type, 'aria-label': 'Gift kind', list: 'gift-kinds' });
  const amount = el('input', {
    class: 'gift-amount', type: 'number', min: 0, max: maxGiftAmount, step: 1, value: String(gift.amount),
    'aria-label': 'Amount',
  });
  const row = el('li', { class: 'gift-row' }, type, amount,
    el('button', { type: 'button', class: 'quiet', onclick: () => onRemove(row) }, 'Remove'));
  row.read = () => ({ type: type.value.trim(), amount: Number(amount.value === '' ? NaN : amount.value) });
  return row;
}

function mealEditor(meal, quest) {
  const name = el('input', { id: `${meal}-name`, value: typeof quest.name === 'string' ? quest.name : '' });
  const body = el('textarea', {
    id: `${meal}-body`, rows: 4,
    value: (Array.isArray(quest.body) ? quest.body : []).filter((l) => typeof l === 'string').join('\n'),
  });
  const gifts = el('ol', { class: 'gift-list' });
  const remove = (row) => row.remove();
  for (const gift of Array.isArray(quest.gift) ? quest.gift : []) {
    if (isObject(gift)) gifts.append(giftRow({ type: String(gift.type ?? ''), amount: Number(gift.amount) || 0 }, remove));
  }
  const fieldset = el('fieldset', { class: 'meal-editor', dataset: { meal } },
    el('legend', {}, mealTitles[meal]),
    el('label', { for: `${meal}-name` }, 'Name'), name,
    el('label', { for: `${meal}-body` }, 'Text, one line each'), body,
    el('div', { class: 'label' }, 'Gifts'),
    el('p', { class: 'hint' }, 'What a reply to this meal gives unless the reviewer gives others, paid as written.'),
    gifts,
    el('button', {
      type: 'button', class: 'quiet', onclick: () => gifts.append(giftRow({ type: 'coin', amount: 0 }, remove)),
    }, 'Add a gift'));
  fieldset.read = () => {
    const lines = body.value.split('\n').map((l) => l.replace(/\s+$/, ''));
    while (lines.length && !lines[lines.length - 1]) lines.pop();
    const gift = [...gifts.children].map((row) => row.read());
    for (const g of gift) {
      if (g.type !== 'coin' && g.type !== 'energy') {
        throw new Error(`${mealTitles[meal]}: the game pays only coin and energy gifts.`);
      }
      if (!Number.isInteger(g.amount) || g.amount < 0 || g.amount > maxGiftAmount) {
        throw new Error(`${mealTitles[meal]}: a gift's amount is a whole number from 0 to ${maxGiftAmount}.`);
      }
    }
    if (!name.value.trim()) throw new Error(`${mealTitles[meal]}: give the quest a name.`);
    return { name: name.value.trim(), body: lines, gift };
  };
  return fieldset;
}

function streakEditor(constants) {
  const coins = streakBonuses(constants);
  const inputs = streakDays.map((days) => el('input', {
    id: `streak-${days}`, type: 'number', min: 0, max: maxAmount, step: 1, value: String(coins[days]),
    'aria-label': `Coins for a ${days}-day streak`,
  }));
  const fieldset = el('fieldset', { class: 'streak-editor' },
    el('legend', {}, 'Meal streak bonuses'),
    el('p', { class: 'hint' }, 'Coins paid once, the first time a player sends meals on that many days in a row; 0 pays none.'),
    streakDays.map((days, i) => el('div', { class: 'streak-row' },
      el('label', { for: `streak-${days}` }, `${days} days`), inputs[i])));
  fieldset.read = () => {
    const read = {};
    streakDays.forEach((days, i) => {
      const amount = Number(inputs[i].value === '' ? 0 : inputs[i].value);
      if (!Number.isInteger(amount) || amount < 0 || amount > maxAmount) {
        throw new Error(`Meal streak bonuses: the coins for ${days} days are a whole number from 0 to ${maxAmount}.`);
      }
      read[days] = amount;
    });
    return read;
  };
  return fieldset;
}

export function mount(page, { api, notify }) {
  let closed = false;
  // Each form keeps the value it shows and that value's ETag; a save answers with the new
  // ETag, or with the value someone else stored meanwhile, so neither needs a read after it,
  // and saving one form leaves what is typed into the other alone.
  const constantsBox = el('div', { class: 'constants-box' });
  const versionBox = el('div', { class: 'version-box' });

  async function load() {
    replace(page, el('h1', {}, 'Quest constants'), el('p', { class: 'hint' }, 'Loading…'));
    const [constants, version] = await Promise.all([api.readTagged(constantsPath), api.readTagged('Version')]);
    if (closed) return;
    showConstants(constants);
    showVersion(version);
    replace(page, el('h1', {}, 'Quest constants'), constantsBox, versionBox);
  }

  function showConstants(constants) {
    const value = isObject(constants.value) ? constants.value : {};
    const editors = meals.map((meal) => mealEditor(meal, isObject(value[meal]) ? value[meal] : {}));
    const streak = streakEditor(value);
    const status = el('p', { class: 'form-status', role: 'status' });
    const form = el('form', { class: 'constants' },
      el('datalist', { id: 'gift-kinds' }, el('option', { value: 'coin' }), el('option', { value: 'energy' })),
      el('div', { class: 'meal-editors' }, editors),
      streak,
      el('div', { class: 'send-row' }, el('button', { type: 'submit', class: 'primary', id: 'save-constants' },
        'Save quest constants'), status));
    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      let next;
      try {
        // Keys the console does not edit stay as they are.
        next = structuredClone(value);
        meals.forEach((meal, i) => {
          next[meal] = { ...(isObject(value[meal]) ? value[meal] : {}), ...editors[i].read() };
        });
        next.streakBonus = withStreakBonuses(value, streak.read());
      } catch (invalid) {
        replace(status, invalid.message);
        status.className = 'form-status error';
        return;
      }
      await save(constantsPath, next, constants.etag, status, showConstants,
        'The quest constants are saved; players see them at once.');
    });
    replace(constantsBox, form);
  }

  function showVersion(version) {
    const versionInput = el('input', {
      id: 'version', value: typeof version.value === 'string' ? version.value : '', placeholder: '1.0.4',
    });
    const versionStatus = el('p', { class: 'form-status', role: 'status' });
    const versionForm = el('form', { class: 'version' },
      el('h2', {}, 'Version'),
      el('p', { class: 'hint' }, 'The version text the game compares with its own at start-up.'),
      el('label', { for: 'version' }, 'Version text'), versionInput,
      el('div', { class: 'send-row' }, el('button', { type: 'submit', class: 'primary', id: 'save-version' },
        'Save version'), versionStatus));
    versionForm.addEventListener('submit', async (event) => {
      event.preventDefault();
      const text = versionInput.value.trim();
      if (!text) {
        replace(versionStatus, 'Give a version text, for example 1.0.4.');
        versionStatus.className = 'form-status error';
        return;
      }
      await save('Version', text, version.etag, versionStatus, showVersion, `The version is now ${text}.`);
    });
    replace(versionBox, versionForm);
  }

  // `show` puts the form up again with the value now stored and its ETag.
  async function save(path, value, etag, status, show, done) {
    replace(status, 'Saving…');
    status.className = 'form-status';
    try {
      const written = await api.writeIfMatch(path, value, etag);
      if (closed) return;
      if (!written.written) {
        show({ value: written.value, etag: written.etag });
        notify('Someone else changed these values meanwhile; the page shows theirs now. Make your change again.', 'warn');
        return;
      }
      show({ value, etag: written.etag });
      notify(done, 'success');
    } catch (failure) {
      replace(status, failure.message);
      status.className = 'form-status error';
    }
  }

  load().catch((failure) => {
    if (!closed) replace(page, el('h1', {}, 'Quest constants'), el('p', { class: 'error' }, failure.message));
  });
  return () => {
    closed = true;
  };
}
