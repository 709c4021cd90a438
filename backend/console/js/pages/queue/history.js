// The player's history beside the selected meal: their meal streak, and every other meal
// they sent with the replies still in the record. The game's placeholders for photos that
// have since been filed are left out: the photo itself is in the list.
import { el, formatDuration, formatTime, replace } from '../../dom.js';
import { describeReward, mealTitles, repliesOf, rewardOf, streakOf, submissionsOf } from '../../quests.js';
import { mealContent, nowSeconds } from './meal.js';

const days = (n) => `${n} ${n === 1 ? 'day' : 'days'}`;

export function renderHistory(history, submission, record, names) {
  if (!submission) {
    replace(history);
    return;
  }
  const replies = repliesOf(submission.playerId, record);
  const earlier = submissionsOf(submission.playerId, record)
    .filter((s) => s.key !== submission.key && !(s.placeholder && !s.pending)).reverse();
  const playerText = names.text(submission.playerId);
  const entries = earlier.map((s) => {
    const answers = replies.filter((r) => r.meal === s.meal && r.submissionId === s.submissionId && r.time >= s.time);
    return el('li', { class: ['past', s.pending && 'pending'] },
      el('div', { class: 'past-head' }, `${mealTitles[s.meal]} · ${formatTime(s.time)}`,
        el('span', { class: 'state' }, s.pending ? 'waiting' : 'answered')),
      mealContent(s, 'small', playerText),
      answers.map((r) => el('div', { class: 'reply' },
        el('div', { class: 'reply-head' }, `Reply${r.sent ? ` after ${formatDuration(r.time - r.sent)}` : ''}`,
          r.taken ? ' · taken' : ''),
        el('p', {}, r.text),
        r.named ? el('p', { class: 'gifts' }, `Worth ${describeReward(rewardOf(r.gifts))}`) : null)),
      !s.pending && answers.length === 0 ? el('p', { class: 'hint' }, 'The player has taken the reply.') : null);
  });
  const streak = streakOf(record, nowSeconds());
  replace(history,
    el('h2', {}, 'Player history'),
    el('p', { class: 'hint' }, 'Player ', names.label(submission.playerId)),
    el('p', { class: 'streak' }, streak ? `Meal streak: ${days(streak.current)} · best ${days(streak.best)}` : 'Meal streak: none yet',
      streak ? el('span', { class: 'streak-when' }, `last meal counted ${formatTime(streak.lastMealTime)}`) : null),
    entries.length ? el('ol', { class: 'past-list' }, entries) : el('p', { class: 'hint' }, 'The first meal of this player.'));
}
