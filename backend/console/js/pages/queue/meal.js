// A meal as the reviewer sees it: the photo or the note, and how long it has waited.
import { el, formatDuration } from '../../dom.js';
import { photoSource } from '../../quests.js';

export function nowSeconds() {
  return Math.floor(Date.now() / 1000);
}

export function waitedText(time) {
  return time > 0 ? `waiting ${formatDuration(nowSeconds() - time)}` : 'waiting';
}

// `playerText` names the player in the photo's alternative text.
function photo(submission, className, playerText) {
  if (submission.uploading) {
    return el('p', { class: `photo-missing ${className}` },
      'The photo has not arrived: it is still uploading, or the upload failed on the player\'s device.');
  }
  const source = photoSource(submission.imageUrl);
  if (!source) {
    return el('p', { class: `photo-missing ${className}` }, 'The photo is stored where this console cannot show it: ',
      el('code', {}, submission.imageUrl));
  }
  const image = el('img', { class: className, src: source, alt: `Meal photo from ${playerText}` });
  image.addEventListener('error', () => image.replaceWith(
    el('p', { class: `photo-missing ${className}` }, 'The photo cannot be loaded from the server.')));
  return image;
}

export function mealContent(submission, className, playerText) {
  if (submission.kind === 'photo') return photo(submission, className, playerText);
  return el('blockquote', { class: `note ${className}` }, submission.text || '(an empty note)');
}
