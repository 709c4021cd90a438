// The probe page's script: mounts the profile folder on IndexedDB as the game's page does,
// then lets the tests send the program one command at a time: window.probe(op, args)
// resolves with the program's answer. window.probeSaved() resolves once every change to the
// profile so far is in the browser's storage.
(() => {
  let nextRequest = 1;
  const waiting = new Map();
  let markReady;
  const ready = new Promise((resolve) => {
    markReady = resolve;
  });

  window.Module = {
    preRun: [() => {
      const FS = Module.FS;
      FS.mkdir('/profile');
      FS.mount(FS.filesystems.IDBFS, {}, '/profile');
      Module.addRunDependency('profile');
      FS.syncfs(true, (error) => {
        if (error) console.warn(`the profile could not be read: ${error}`);
        Module.removeRunDependency('profile');
      });
    }],
    onProbeReady: () => {
      document.getElementById('state').textContent = 'ready';
      markReady();
    },
    probeAnswer: (request, json) => {
      const resolve = waiting.get(request);
      waiting.delete(request);
      if (resolve) resolve(JSON.parse(json));
    },
    print: (text) => console.log(text),
    printErr: (text) => console.log(text),
  };

  window.probe = async (op, args = {}) => {
    await ready;
    return new Promise((resolve) => {
      const request = nextRequest++;
      waiting.set(request, resolve);
      Module.ccall('mv_probe', null, ['number', 'string'], [request, JSON.stringify({ op, args })]);
    });
  };

  window.probeSaved = async () => {
    await ready;
    if (Module.mvProfileSaved) await Module.mvProfileSaved();
  };
})();
