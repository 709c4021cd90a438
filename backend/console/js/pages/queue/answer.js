// An answer written over the player's quest record as it is now: should the player's game
// save at the same moment, the write is refused (412), and the answer goes again over the
// new record, so what the player saved is kept.
import { answerRecord } from '../../quests.js';
import { nowSeconds } from './meal.js';

const attempts = 5;

export async function writeAnswer(api, submission, reply) {
  const path = `PlayerQuestData/${submission.playerId}`;
  let { value, etag } = await api.readTagged(path);
  for (let attempt = 1; ; attempt++) {
    const written = await api.writeIfMatch(path, answerRecord(value, submission, { ...reply, time: nowSeconds() }), etag);
    if (written.written) return;
    if (attempt >= attempts) throw new Error('The player\'s record keeps changing; send the reply again in a moment.');
    ({ value, etag } = written);
  }
}
