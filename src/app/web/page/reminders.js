// The game's meal reminders as the browser's notifications (window.mealReminders, handed to
// the game as Module.reminders). A note is shown only while the tab is hidden: in the page
// the game shows its own. The permission is asked for once, when the player switches a
// reminder on; a refusal (or a prompt put away) is kept here, so that the player is not
// asked again, and the reminders stay in the game.
'use strict';

window.mealReminders = (function () {
  const refusedKey = 'mealvillage.notifications';
  const tag = 'meal-reminder';
  let worker = null;  // a phone's browser shows notes only through a service worker

  function supported() {
    return window.isSecureContext && 'Notification' in window;
  }

  function remembered() {
    try {
      return localStorage.getItem(refusedKey) === 'refused';
    } catch {
      return false;
    }
  }

  function remember() {
    try {
      localStorage.setItem(refusedKey, 'refused');
    } catch {
      // Storage off: the browser's own "denied" still stops further asking.
    }
  }

  // The page's one service worker (sw.js, registered by play.js) shows them: a second one on
  // the same scope would take the place of the first.
  if (supported() && navigator.serviceWorker) {
    navigator.serviceWorker.ready.then((registration) => {
      worker = registration;
    });
  }

  function ask() {
    if (!supported() || Notification.permission !== 'default' || remembered()) return;
    Promise.resolve(Notification.requestPermission()).then((answer) => {
      if (answer !== 'granted') remember();
    }, remember);
  }

  function notify(title, body) {
    if (!document.hidden || !supported() || Notification.permission !== 'granted') return;
    const options = { body, tag, renotify: true };
    if (worker) {
      worker.showNotification(title, options).catch((error) => console.warn(`the reminder could not be shown: ${error && error.message}`));
      return;
    }
    try {
      const note = new Notification(title, options);
      note.onclick = () => {
        window.focus();
        note.close();
      };
    } catch (error) {
      console.warn(`the reminder could not be shown: ${error && error.message}`);
    }
  }

  return { ask, notify };
})();
