// The first page of the reviewers' queue (the oldest waiting meals, with their players' quest
// records), asked for again every moment so that it stays live. The server finds the page
// through its index of waiting submissions, so a page costs the same with ten players or a
// hundred thousand; the page's players' records come whole, for the history beside a meal.

export const queuePageSize = 200;
const pollMilliseconds = 1500;

export class PendingFeed {
  // onChange(records, changedKeys, page): changedKeys lists the players whose record changed
  // since the last page, or is null for the first; page is {pending: Set of keys, total}.
  constructor(api, { onChange, onStatus }) {
    this.api = api;
    this.onChange = onChange;
    this.onStatus = onStatus || (() => {});
    this.records = undefined;
    this.texts = new Map();
    this.closed = false;
    this.timer = null;
    this.poll();
  }

  async poll() {
    if (this.closed) return;
    let page;
    try {
      page = await this.api.pendingReviews(queuePageSize);
    } catch (failure) {
      if (this.closed) return;
      this.onStatus(failure && failure.status === 403 ? 'refused' : 'reconnecting');
      this.later();
      return;
    }
    if (this.closed) return;
    this.onStatus('live');
    const records = page && typeof page.records === 'object' && page.records !== null ? page.records : {};
    const first = this.records === undefined;
    const changed = [];
    const texts = new Map();
    for (const [playerId, record] of Object.entries(records)) {
      const text = JSON.stringify(record);
      texts.set(playerId, text);
      if (this.texts.get(playerId) !== text) changed.push(playerId);
    }
    for (const playerId of this.texts.keys()) {
      if (!texts.has(playerId)) changed.push(playerId);
    }
    this.texts = texts;
    this.records = records;
    const pending = new Set(Array.isArray(page.pending) ? page.pending.filter((key) => typeof key === 'string') : []);
    const total = Number.isInteger(page.total) ? page.total : pending.size;
    if (first || changed.length || total !== this.total) this.onChange(records, first ? null : changed, { pending, total });
    this.total = total;
    this.later();
  }

  // Asks again at once (after an answer from this page, say).
  refresh() {
    clearTimeout(this.timer);
    this.poll();
  }

  later() {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.poll(), pollMilliseconds);
  }

  close() {
    this.closed = true;
    clearTimeout(this.timer);
  }
}
