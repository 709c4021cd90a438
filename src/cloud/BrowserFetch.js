// The page's side of BrowserFetch.cpp: fetch, streams read chunk by chunk, timers, the
// `online` event and saving the profile folder (IDBFS) to the browser's storage. What
// arrives goes back through the program's exported mv_fetch_* functions, each call from the
// page's event loop. Every owner (a BrowserFetch) has its own table, dropped when it goes.
mergeInto(LibraryManager.library, {
  $mvFetchOwners: {},

  $mvFetchOwner__deps: ['$mvFetchOwners'],
  $mvFetchOwner: function (owner) {
    let entry = mvFetchOwners[owner];
    if (!entry) {
      entry = { calls: new Map(), timers: new Map(), online: null };
      mvFetchOwners[owner] = entry;
    }
    return entry;
  },

  // Bytes copied into the program's memory (from malloc, NUL-terminated); 0 for none.
  $mvFetchBytes__deps: ['malloc'],
  $mvFetchBytes: function (bytes) {
    if (!bytes) return 0;
    const at = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, at);
    HEAPU8[at + bytes.length] = 0;
    return at;
  },

  $mvFetchText__deps: ['$mvFetchBytes'],
  $mvFetchText: function (text) {
    return mvFetchBytes(new TextEncoder().encode(text));
  },

  mv_fetch_start__deps: ['$mvFetchOwner', '$mvFetchBytes', '$mvFetchText', 'free'],
  mv_fetch_start: function (owner, id, callAt, bodyAt, bodyLength, streaming, silenceMs) {
    const call = JSON.parse(UTF8ToString(callAt));
    const entry = mvFetchOwner(owner);
    const controller = new AbortController();
    const record = { controller: controller, timer: 0, why: '', done: false };
    entry.calls.set(id, record);
    const current = () => !record.done && entry.calls.get(id) === record && mvFetchOwners[owner] === entry;
    const limit = (ms, why) => {
      clearTimeout(record.timer);
      if (ms > 0) {
        record.timer = setTimeout(() => {
          record.why = why;
          controller.abort();
        }, ms);
      }
    };
    const finish = (status, error, bytes, etag) => {
      if (!current()) return;
      record.done = true;
      clearTimeout(record.timer);
      entry.calls.delete(id);
      const errorAt = mvFetchText(error);
      const bodyAt = mvFetchBytes(bytes);
      const etagAt = mvFetchText(etag);
      try {
        Module['_mv_fetch_answered'](owner, id, status, errorAt, bodyAt, bytes ? bytes.length : 0, etagAt);
      } finally {
        _free(errorAt);
        _free(bodyAt);
        _free(etagAt);
      }
    };
    const init = { method: call.method, headers: call.headers, signal: controller.signal, cache: 'no-store',
                   credentials: 'same-origin', redirect: 'error' };
    if (bodyLength >= 0) init.body = HEAPU8.slice(bodyAt, bodyAt + bodyLength);
    if (streaming) {
      limit(silenceMs, `the stream was silent for longer than ${silenceMs} ms`);
    } else {
      limit(call.timeout, `no answer within ${call.timeout} ms`);
    }
    fetch(call.url, init).then(async (response) => {
      const etag = response.headers.get('ETag') || '';
      if (streaming && response.status === 200 && response.body) {
        const reader = response.body.getReader();
        for (;;) {
          const { value, done } = await reader.read();
          if (!current()) {
            reader.cancel().catch(() => {});
            return;
          }
          if (done) break;
          limit(silenceMs, `the stream was silent for longer than ${silenceMs} ms`);
          const at = mvFetchBytes(value);
          try {
            Module['_mv_fetch_received'](owner, id, at, value.length);
          } finally {
            _free(at);
          }
        }
        finish(200, '', null, etag);
        return;
      }
      const bytes = new Uint8Array(await response.arrayBuffer());
      finish(response.status, '', bytes, etag);
    }).catch((error) => {
      finish(0, record.why || `the request failed (${error && error.message ? error.message : error})`, null, '');
    });
  },

  mv_fetch_cancel__deps: ['$mvFetchOwners'],
  mv_fetch_cancel: function (owner, id) {
    const entry = mvFetchOwners[owner];
    if (!entry) return;
    const record = entry.calls.get(id);
    if (!record) return;
    entry.calls.delete(id);
    clearTimeout(record.timer);
    record.done = true;
    record.controller.abort();
  },

  mv_fetch_after__deps: ['$mvFetchOwner', '$mvFetchOwners'],
  mv_fetch_after: function (owner, id, delayMs) {
    const entry = mvFetchOwner(owner);
    entry.timers.set(id, setTimeout(() => {
      if (mvFetchOwners[owner] !== entry) return;
      entry.timers.delete(id);
      Module['_mv_fetch_timer'](owner, id);
    }, delayMs));
  },

  mv_fetch_watch_online__deps: ['$mvFetchOwner', '$mvFetchOwners'],
  mv_fetch_watch_online: function (owner) {
    const entry = mvFetchOwner(owner);
    if (entry.online) return;
    entry.online = () => {
      if (mvFetchOwners[owner] === entry) Module['_mv_fetch_online'](owner);
    };
    window.addEventListener('online', entry.online);
  },

  mv_fetch_forget__deps: ['$mvFetchOwners'],
  mv_fetch_forget: function (owner) {
    const entry = mvFetchOwners[owner];
    if (!entry) return;
    delete mvFetchOwners[owner];
    for (const record of entry.calls.values()) {
      clearTimeout(record.timer);
      record.done = true;
      record.controller.abort();
    }
    for (const timer of entry.timers.values()) clearTimeout(timer);
    if (entry.online) window.removeEventListener('online', entry.online);
  },

  mv_fetch_origin__deps: ['$mvFetchText'],
  mv_fetch_origin: function () {
    return mvFetchText(location.origin);
  },

  // Saves run one at a time; changes made during one are saved by the next. The page may
  // wait for every change so far to be saved with Module.mvProfileSaved().
  $mvProfileSaves: { running: false, again: false, waiting: [] },
  mv_fetch_profile_changed__deps: ['$FS', '$mvProfileSaves'],
  mv_fetch_profile_changed: function () {
    const saves = mvProfileSaves;
    if (!Module.mvProfileSaved) {
      Module.mvProfileSaved = () => new Promise((resolve) => {
        if (!saves.running) resolve();
        else saves.waiting.push(resolve);
      });
    }
    if (saves.running) {
      saves.again = true;
      return;
    }
    saves.running = true;
    const run = () => {
      FS.syncfs(false, (error) => {
        if (error) console.warn(`the profile could not be saved in this browser's storage: ${error}`);
        if (saves.again) {
          saves.again = false;
          run();
          return;
        }
        saves.running = false;
        const waiting = saves.waiting;
        saves.waiting = [];
        for (const resolve of waiting) resolve();
      });
    };
    run();
  },
});
