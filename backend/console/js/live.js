// A database value kept up to date through the server's event stream: the first "put"
// brings it whole, later "put" and "patch" events change it. The stream is opened again
// (with a fresh token) when it ends: a renewed token, a dropped connection, a server restart.

function placeAt(root, path, value) {
  const keys = path.split('/').filter(Boolean);
  if (keys.length === 0) return value;
  const top = root !== null && typeof root === 'object' ? root : {};
  let node = top;
  for (const key of keys.slice(0, -1)) {
    if (node[key] === null || typeof node[key] !== 'object') node[key] = {};
    node = node[key];
  }
  const last = keys[keys.length - 1];
  if (value === null) delete node[last];
  else node[last] = value;
  return top;
}

export class LiveValue {
  // onChange(value, changedKeys): changedKeys lists the top-level children a patch touched,
  // or is null when the value came whole.
  constructor(api, path, { onChange, onStatus }) {
    this.api = api;
    this.path = path;
    this.onChange = onChange;
    this.onStatus = onStatus || (() => {});
    this.value = undefined;
    this.source = null;
    this.closed = false;
    this.retry = null;
    this.open();
  }

  async open() {
    if (this.closed) return;
    let token;
    try {
      token = await this.api.token();
    } catch {
      this.onStatus('offline');
      return;
    }
    if (this.closed) return;
    const source = new EventSource(this.api.streamUrl(this.path, token));
    this.source = source;
    source.addEventListener('open', () => this.onStatus('live'));
    source.addEventListener('put', (event) => this.apply(event, false));
    source.addEventListener('patch', (event) => this.apply(event, true));
    const reopen = () => {
      source.close();
      if (this.source === source) this.again(200);
    };
    source.addEventListener('auth_revoked', reopen);
    source.addEventListener('cancel', () => {
      source.close();
      this.onStatus('refused');
    });
    source.addEventListener('error', () => {
      this.onStatus('reconnecting');
      if (source.readyState === EventSource.CLOSED && this.source === source) this.again(2000);
    });
  }

  again(delay) {
    clearTimeout(this.retry);
    this.retry = setTimeout(() => this.open(), delay);
  }

  apply(event, patch) {
    let message;
    try {
      message = JSON.parse(event.data);
    } catch {
      return;
    }
    if (!message || typeof message.path !== 'string') return;
    if (!patch) {
      this.value = placeAt(this.value, message.path, message.data);
      this.onChange(this.value, message.path === '/' ? null : [message.path.split('/').filter(Boolean)[0]]);
      return;
    }
    const changed = [];
    for (const [key, child] of Object.entries(message.data || {})) {
      const path = `${message.path.replace(/\/$/, '')}/${key}`;
      this.value = placeAt(this.value, path, child);
      changed.push(path.split('/').filter(Boolean)[0]);
    }
    this.onChange(this.value, changed);
  }

  close() {
    this.closed = true;
    clearTimeout(this.retry);
    if (this.source) this.source.close();
  }
}
