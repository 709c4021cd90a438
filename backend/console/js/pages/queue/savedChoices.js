// The saved replies beside the answer: a click puts one into the reply, the reviewer's own
// can be forgotten, and the reply written can be saved as a new one.
import { el, replace } from '../../dom.js';
import { forgetReply, saveReply, savedReplies } from '../../savedReplies.js';

// `text` is the reply's field, `formStatus` where a word about saving goes.
export function savedReplyChoices(text, formStatus) {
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
  return { choices, remember };
}
