// Replies a reviewer picks instead of typing: a few that come with the console, and the
// reviewer's own, kept in this browser.

const storageKey = 'mv.console.savedReplies';

const builtIn = [
  'Great balance: vegetables, protein and a whole grain. Keep it up!',
  'Nice choice! Next time add a portion of vegetables or fruit to make it even better.',
  'Well done on a home-made meal. Try water instead of a sweet drink with it.',
  'Good start! A little more protein (eggs, beans, fish) will keep you full for longer.',
  'We could not see the meal clearly. Send a photo with the whole plate next time.',
];

function own() {
  try {
    const stored = JSON.parse(localStorage.getItem(storageKey) || '[]');
    return Array.isArray(stored) ? stored.filter((t) => typeof t === 'string' && t.trim()) : [];
  } catch {
    return [];
  }
}

export function savedReplies() {
  return [...builtIn.map((text) => ({ text, own: false })), ...own().map((text) => ({ text, own: true }))];
}

export function saveReply(text) {
  const replies = own();
  const trimmed = text.trim();
  if (!trimmed || replies.includes(trimmed) || builtIn.includes(trimmed)) return false;
  localStorage.setItem(storageKey, JSON.stringify([...replies, trimmed]));
  return true;
}

export function forgetReply(text) {
  localStorage.setItem(storageKey, JSON.stringify(own().filter((t) => t !== text)));
}
