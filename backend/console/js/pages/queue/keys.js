// The queue's keys: J/K or the arrows move, R writes, 1–9 pick a saved reply, Ctrl+Enter
// sends; letters typed into a field stay the field's.
import { typing } from '../../dom.js';

export function queueKeys({ send, move, write, pickSaved }) {
  return (event) => {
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
    let handled = true;
    if (event.key === 'j' || event.key === 'ArrowDown') move(1);
    else if (event.key === 'k' || event.key === 'ArrowUp') move(-1);
    else if (event.key === 'r' || event.key === '/') handled = write();
    else if (/^[1-9]$/.test(event.key)) handled = pickSaved(Number(event.key) - 1);
    else handled = false;
    if (handled) event.preventDefault();
  };
}
