// Shows the game's reminders for its page, and brings the page back when one is touched.
'use strict';

self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  event.waitUntil(self.clients.matchAll({ type: 'window', includeUncontrolled: true }).then((pages) => {
    const open = pages.find((page) => 'focus' in page);
    return open ? open.focus() : self.clients.openWindow('./');
  }));
});
