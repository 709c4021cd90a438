// Players' names, read once per player from their record's "playerName" and kept for the
// page's life. Pages show a player by name, with the id on hover; the id stands in for a
// player whose name cannot be read (no record yet, or an empty name).
import { el } from './dom.js';

export class PlayerNames {
  // onNames(): some names have arrived; the page shows them.
  constructor(api, onNames = () => {}) {
    this.api = api;
    this.onNames = onNames;
    this.names = new Map();  // id → name, '' when it has none
    this.asked = new Set();
    this.closed = false;
  }

  nameOf(playerId) {
    return this.names.get(playerId) || '';
  }

  // Reads the names not read yet; onNames runs once they are in.
  want(playerIds) {
    const wanted = [...new Set(playerIds)].filter((id) => id && !this.asked.has(id));
    if (wanted.length === 0) return;
    for (const id of wanted) this.asked.add(id);
    Promise.all(wanted.map(async (id) => {
      let name = '';
      try {
        const value = await this.api.read(`PlayerData/${id}/playerName`);
        if (typeof value === 'string') name = value.trim();
      } catch {
        // Shown by its id.
      }
      this.names.set(id, name);
    })).then(() => {
      if (!this.closed) this.onNames();
    });
  }

  // The player's name, the id on hover; the id itself when there is no name.
  label(playerId, tag = 'span') {
    const name = this.nameOf(playerId);
    return el(tag, { class: ['player', !name && 'no-name'], title: `Player id ${playerId}` }, name || playerId);
  }

  // The name in running text: "Ann (id …)" reads badly, so the name alone, or the id.
  text(playerId) {
    return this.nameOf(playerId) || playerId;
  }

  close() {
    this.closed = true;
  }
}
