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

  // ---- loading: the program and the files it starts with, counted from their first bytes ----
  // The head's preloads asked for them already; these fetches take over the same answers.
  const sizes = __SIZES__;  // bytes of each of the program's files (scripts/web-package)
  const programScript = 'mealvillage.js';
  const programCode = 'mealvillage.wasm';
  const firstFiles = 'mealvillage.data';
  const laterFiles = 'mealvillage-later.data';
  const received = {};
  let waitingForFiles = false;

  function fraction(names) {
    let total = 0;
    let got = 0;
    for (const name of names) {
      total += sizes[name] || 0;
      got += Math.min(received[name] || 0, sizes[name] || 0);
    }
    return total > 0 ? got / total : 0;
  }

  function showDownloads() {
    if (waitingForFiles) {
      showProgress(fraction([laterFiles]), 'Loading the village…');
    } else if (!started) {
      const part = fraction([programScript, programCode, firstFiles]);
      // Marked for the page's timing: when the bar first moves.
      if (part > 0 && !performance.getEntriesByName('mealvillage-progress').length) performance.mark('mealvillage-progress');
      showProgress(part, 'Loading…');
    }
  }

  // The file's answer, its bytes counted on the bar as they come.
  function download(name, type) {
    return fetch(name).then((response) => {
      if (!response.ok) throw new Error(`${name} could not be loaded (${response.status} ${response.statusText})`);
      if (!response.body) return response;
      const reader = response.body.getReader();
      const counted = new ReadableStream({
        async pull(controller) {
          const { done, value } = await reader.read();
          if (done) {
            controller.close();
            return;
          }
          received[name] = (received[name] || 0) + value.byteLength;
          showDownloads();
          controller.enqueue(value);
        },
        cancel(reason) { return reader.cancel(reason); },
      });
      return new Response(counted, { headers: { 'Content-Type': type || response.headers.get('Content-Type') || '' } });
    });
  }

  // Writes a package of files (scripts/web-files) into the game's file system.
  function unpack(buffer, name) {
    const FS = Module.FS;
    const bytes = new Uint8Array(buffer);
    const magic = String.fromCharCode(...bytes.subarray(0, 4));
    if (bytes.length < 8 || magic !== 'MVPK') throw new Error(`${name} is not a package of the game's files`);
    const indexLength = new DataView(buffer).getUint32(4, true);
    const index = JSON.parse(new TextDecoder().decode(bytes.subarray(8, 8 + indexLength)));
    const start = 8 + indexLength;
    // A cut-off download would otherwise give the game short files.
    const whole = (file) => typeof file.path === 'string' && file.path.startsWith('/') && !file.path.includes('..')
      && Number.isInteger(file.offset) && Number.isInteger(file.size) && file.offset >= 0 && file.size >= 0
      && start + file.offset + file.size <= bytes.length;
    if (!Array.isArray(index.files) || !index.files.every(whole)) throw new Error(`${name} is cut off or damaged`);
    for (const file of index.files) {
      const folder = file.path.slice(0, file.path.lastIndexOf('/'));
      if (folder) FS.mkdirTree(folder);
      FS.writeFile(file.path, bytes.subarray(start + file.offset, start + file.offset + file.size));
    }
  }

  // Compiled while it downloads; instantiated once the program's script asks for it.
  const compiled = download(programCode, 'application/wasm').then((response) => (WebAssembly.compileStreaming
    ? WebAssembly.compileStreaming(response)
    : response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes))));
  const files = download(firstFiles).then((response) => response.arrayBuffer());
  // Both failures reach the player through fail(); nothing else waits on these alone.
  compiled.catch(() => {});
  files.catch(() => {});

  // The rest of the files (the village's pictures, the sounds) once the first download is in,
  // so that it never slows that one; a failed try is tried again while the page lives.
  const retrySeconds = 5;
  function fetchLater() {
    download(laterFiles).then((response) => response.arrayBuffer()).then((buffer) => {
      ready.then(() => {
        unpack(buffer, laterFiles);
        call('mv_later_files_arrived', null, [], []);
        performance.mark('mealvillage-later-files');
        keepForOffline();
      }, () => {}).catch((error) => console.error(`${laterFiles}: ${error.message || error}`));
    }, (error) => {
      console.warn(`${laterFiles}: ${error.message || error}; trying again in ${retrySeconds} s`);
      received[laterFiles] = 0;
      if (waitingForFiles) showProgress(null, 'Waiting for the connection…');
      setTimeout(fetchLater, retrySeconds * 1000);
    });
  }
  Promise.all([compiled, files]).then(fetchLater, () => {});

  function startFiles() {
    mountProfile();
    Module.addRunDependency('files');
    files.then((buffer) => {
      unpack(buffer, firstFiles);
      Module.removeRunDependency('files');
    }).catch((error) => fail(error.message || String(error)));
  }

  window.Module = {
    canvas,
    keyboard,
    camera: window.mealCamera,
    reminders: window.mealReminders,
    preRun: [startFiles],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    instantiateWasm(imports, receive) {
      compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
        .catch((error) => fail(`${programCode}: ${error.message || error}`));
      return {};
    },
    setStatus(text) {
      if (text) showProgress(null, text);
    },
    onGameReady() {
      started = true;
      showProgress(1, '');
      loading.classList.add('done');
      setInterval(saveProfile, saveEverySeconds * 1000);
      signalReady();
    },
    // The game would draw a picture that has not arrived: the loading screen covers it.
    onWaitingForFiles(waiting) {
      waitingForFiles = waiting;
      loading.classList.toggle('done', !waiting);
      if (waiting) showDownloads();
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
    showDownloads();
    const script = document.createElement('script');
    script.src = programScript;
    script.onload = () => {
      received[programScript] = sizes[programScript] || 0;
      showDownloads();
    };
    script.onerror = () => fail(`${programScript} could not be loaded`);
    document.body.appendChild(script);
  }

  // A copy of this version is kept by the service worker, so that the game installed on the
  // home screen opens without a network; it then says so rather than showing nothing.
  // It registers once the game is up and every file is in: its install then copies them from
  // the browser's cache instead of downloading them a second time beside the page's own.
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
