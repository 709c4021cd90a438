// The page around the game: loads it with a progress bar, keeps the player's profile in the
// browser's storage, hands fingers, the mouse and the phone's keyboard to it, and offers
// window.mealVillage.drive(line) to run one driver command, as the headless game's scripts do
// (and saveProfile(), which resolves once the profile is stored).
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const loadingBar = document.getElementById('loading-bar');
  const loadingText = document.getElementById('loading-text');
  const keyboardInput = document.getElementById('keyboard');
  const profileFolder = '/profile';
  const saveEverySeconds = 2;

  let started = false;
  let signalReady;
  let signalFailed;
  const ready = new Promise((resolve, reject) => {
    signalReady = resolve;
    signalFailed = reject;
  });
  // A drive() before the game ran, or after it failed, rejects with the reason instead of
  // leaving the promise unhandled here.
  ready.catch(() => {});

  function showProgress(fraction, text) {
    if (fraction !== null) loadingBar.style.width = `${Math.round(Math.min(Math.max(fraction, 0), 1) * 100)}%`;
    if (text) loadingText.textContent = text;
  }

  function fail(why) {
    loading.classList.remove('done');
    loading.classList.add('failed');
    loadingText.textContent = `The game cannot start: ${why}`;
    signalFailed(new Error(why));
  }

  // ---- the profile (preferences, the kept session) in IndexedDB ----
  let saving = null;   // the save under way
  let queued = null;   // the one after it, which takes in whatever changed meanwhile

  function mountProfile() {
    const FS = Module.FS;
    FS.mkdir(profileFolder);
    FS.mount(FS.filesystems.IDBFS, {}, profileFolder);
    Module.addRunDependency('profile');
    FS.syncfs(true, (error) => {
      if (error) console.warn(`the profile could not be read from this browser's storage: ${error}`);
      Module.removeRunDependency('profile');
    });
  }

  // Resolves once what the profile holds now is in IndexedDB.
  function saveProfile() {
    if (!started) return Promise.resolve();
    if (queued) return queued;
    if (saving) {
      queued = saving.then(() => {
        queued = null;
        return saveProfile();
      });
      return queued;
    }
    saving = new Promise((resolve) => {
      Module.FS.syncfs(false, (error) => {
        if (error) console.warn(`the profile could not be saved in this browser's storage: ${error}`);
        saving = null;
        resolve();
      });
    });
    return saving;
  }

  // ---- calls into the game ----
  function call(name, returns, types, args) {
    return Module.ccall(name, returns, types, args);
  }

  function drive(line) {
    return ready.then(() => {
      const answerAt = call('mv_drive', 'number', ['string'], [String(line)]);
      const answer = JSON.parse(Module.UTF8ToString(answerAt));
      Module._free(answerAt);
      if ('error' in answer) throw new Error(answer.error);
      return answer.output;
    });
  }

  // ---- fingers and the mouse ----
  const phases = { down: 0, move: 1, up: 2, cancel: 3 };
  let touching = 0;        // pointers down on the canvas
  let focusAtRelease = false;  // a field took the keyboard during this touch

  function pointer(event, phase) {
    if (!started) return false;
    const box = canvas.getBoundingClientRect();
    return call('mv_touch', 'number', ['number', 'number', 'number', 'number'],
      [phase, event.pointerId, event.clientX - box.left, event.clientY - box.top]) === 1;
  }

  function startSound() {
    const context = Module.SDL2 && Module.SDL2.audioContext;
    if (context && context.state !== 'running') context.resume();
  }

  canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    event.preventDefault();
    startSound();
    canvas.setPointerCapture(event.pointerId);
    touching += 1;
    // Keys that are no typing (the game's own) go to the canvas while no field has them.
    if (!pointer(event, phases.down) && document.activeElement !== keyboardInput) canvas.focus({ preventScroll: true });
  });
  canvas.addEventListener('pointermove', (event) => {
    event.preventDefault();
    pointer(event, phases.move);
  });
  function release(event, phase) {
    if (!canvas.hasPointerCapture(event.pointerId)) return;
    event.preventDefault();
    touching = Math.max(touching - 1, 0);
    const fieldFocused = pointer(event, phase);
    // The keyboard opens only from the player's own gesture: the release is one.
    if (fieldFocused && focusAtRelease) keyboard.focusInput();
    if (touching === 0) focusAtRelease = false;
  }
  canvas.addEventListener('pointerup', (event) => release(event, phases.up));
  canvas.addEventListener('pointercancel', (event) => release(event, phases.cancel));
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  document.addEventListener('gesturestart', (event) => event.preventDefault());
  canvas.addEventListener('keydown', startSound);

  // ---- the phone's keyboard, through the hidden input ----
  let closing = false;
  let selectAll = false;
  const keyboard = {
    // An e-mail or a password is typed as it is: no suggestions, corrections or capitals.
    open(kind, text, allSelected) {
      const plain = kind === 'email' || kind === 'password';
      keyboardInput.type = kind === 'password' ? 'password' : kind === 'email' ? 'email' : 'text';
      keyboardInput.inputMode = kind === 'number' ? 'decimal' : kind === 'email' ? 'email' : 'text';
      keyboardInput.setAttribute('autocorrect', plain ? 'off' : 'on');
      keyboardInput.setAttribute('autocapitalize', plain ? 'off' : 'sentences');
      keyboardInput.spellcheck = !plain;
      keyboardInput.autocomplete = kind === 'password' ? 'current-password' : kind === 'email' ? 'email' : 'off';
      keyboardInput.value = text;
      selectAll = allSelected;
      if (touching > 0) {
        focusAtRelease = true;
      } else {
        keyboard.focusInput();
      }
    },
    showText(text) {
      if (keyboardInput.value !== text) keyboardInput.value = text;
    },
    close() {
      closing = true;
      keyboardInput.blur();
      keyboardInput.value = '';
      closing = false;
    },
    focusInput() {
      keyboardInput.focus({ preventScroll: true });
      // The field's text is all selected: what is typed first replaces it.
      if (selectAll) keyboardInput.select();
      selectAll = false;
    },
  };
  keyboardInput.addEventListener('input', () => {
    if (started) call('mv_keyboard_text', null, ['string'], [keyboardInput.value]);
  });
  keyboardInput.addEventListener('keydown', (event) => {
    const keys = { Enter: 13, Tab: 9, Escape: 27 };
    if (!(event.key in keys) || event.isComposing) return;
    event.preventDefault();
    if (started) call('mv_keyboard_key', null, ['number'], [keys[event.key]]);
  });
  keyboardInput.addEventListener('blur', () => {
    if (!closing && started) call('mv_keyboard_closed', null, [], []);
  });

  // ---- hidden and shown ----
  document.addEventListener('visibilitychange', () => {
    if (!started) return;
    call('mv_page_visible', null, ['number'], [document.hidden ? 0 : 1]);
    if (document.hidden) saveProfile();
  });
  window.addEventListener('pagehide', saveProfile);

  // ---- loading ----
  window.Module = {
    canvas,
    keyboard,
    camera: window.mealCamera,
    reminders: window.mealReminders,
    preRun: [mountProfile],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus(text) {
      const counted = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (counted) {
        // Marked for the page's timing: when the bar first moves.
        if (!performance.getEntriesByName('mealvillage-progress').length) performance.mark('mealvillage-progress');
        showProgress(Number(counted[1]) / Number(counted[2]), 'Loading the village…');
      }
      else if (text) showProgress(null, text);
    },
    onGameReady() {
      started = true;
      showProgress(1, '');
      loading.classList.add('done');
      setInterval(saveProfile, saveEverySeconds * 1000);
      keepForOffline();
      signalReady();
    },
    onGameFailed: fail,
    onGameEnded() {
      saveProfile();
      loading.classList.remove('done');
      loading.classList.add('failed');
      loadingText.textContent = 'The game has ended. Reload the page to play again.';
    },
    onAbort: (what) => fail(String(what)),
  };

  window.mealVillage = { ready, drive, saveProfile };

  function loadGame() {
    showProgress(0, 'Loading…');
    const script = document.createElement('script');
    script.src = 'mealvillage.js';
    script.onerror = () => fail('mealvillage.js could not be loaded');
    document.body.appendChild(script);
  }

  // A copy of this version is kept by the service worker, so that the game installed on the
  // home screen opens without a network; it then says so rather than showing nothing.
  // It registers once the game is up: its install then copies the files from the browser's
  // cache instead of downloading them a second time beside the page's own first load.
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').catch((error) => console.info(`the game is not kept for offline use: ${error}`));
  }
  const offline = document.getElementById('offline');
  function showConnection() { offline.hidden = navigator.onLine; }
  window.addEventListener('online', showConnection);
  window.addEventListener('offline', showConnection);
  showConnection();

  // One tab plays a profile at a time: a second one would overwrite the first one's.
  if (navigator.locks) {
    navigator.locks.request('mealvillage-profile', { ifAvailable: true }, (lock) => {
      if (!lock) {
        fail('the game is already open in another tab of this browser');
        return undefined;
      }
      loadGame();
      return new Promise(() => {});  // held for as long as the page lives
    });
  } else {
    loadGame();
  }
})();
