// The server's endpoints as the console uses them. The session's tokens live in this tab's
// sessionStorage (no cookies): a reload keeps the sign-in, closing the tab ends it.

const storageKey = 'mv.console.session';
// Seconds before the id token runs out that it is renewed: two minutes, less for short sessions.
function renewBefore(session) {
  return Math.min(120, Math.floor((session.lifetime || 3600) / 4));
}

export class ApiError extends Error {
  constructor(status, message, body) {
    super(message);
    this.status = status;
    this.body = body;
  }
}

function now() {
  return Math.floor(Date.now() / 1000);
}

function messageOf(status, body) {
  if (body && typeof body.error === 'string') return body.error;
  if (body && body.error && typeof body.error.message === 'string') return body.error.message;
  return `the server answered ${status}`;
}

async function call(method, url, { body, headers = {}, token } = {}) {
  const sent = { method, headers: { ...headers }, cache: 'no-store', credentials: 'omit' };
  if (token) sent.headers.Authorization = `Bearer ${token}`;
  if (body !== undefined) {
    sent.headers['Content-Type'] = 'application/json';
    sent.body = JSON.stringify(body);
  }
  let response;
  try {
    response = await fetch(url, sent);
  } catch {
    throw new ApiError(0, 'The server cannot be reached; check the connection and try again.');
  }
  const textBody = await response.text();
  let json = null;
  try {
    json = textBody ? JSON.parse(textBody) : null;
  } catch {
    json = null;
  }
  return { status: response.status, ok: response.ok, json, etag: response.headers.get('ETag') };
}

function databaseUrl(path, query) {
  const url = `/${path.split('/').map(encodeURIComponent).join('/')}.json`;
  const parameters = new URLSearchParams(query || {}).toString();
  return parameters ? `${url}?${parameters}` : url;
}

// The server's order of keys: 32-bit integers first, by number, then the rest as text. A
// parsed object lists its keys in another order, so pages of children are cut by this one.
function keyNumber(key) {
  if (!/^(0|-?[1-9][0-9]{0,9})$/.test(key)) return null;
  const number = Number(key);
  return number >= -2147483648 && number <= 2147483647 ? number : null;
}

export function compareKeys(a, b) {
  const na = keyNumber(a);
  const nb = keyNumber(b);
  if (na !== null && nb !== null) return na - nb;
  if (na !== null || nb !== null) return na !== null ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

export class Api {
  constructor() {
    this.session = null;
    this.onSignedOut = () => {};
    this.renewing = null;
    try {
      this.session = JSON.parse(sessionStorage.getItem(storageKey) || 'null');
    } catch {
      this.session = null;
    }
  }

  get signedIn() {
    return this.session !== null;
  }

  get email() {
    return this.session ? this.session.email : '';
  }

  get userId() {
    return this.session ? this.session.userId : '';
  }

  keep(session) {
    this.session = session;
    if (session) sessionStorage.setItem(storageKey, JSON.stringify(session));
    else sessionStorage.removeItem(storageKey);
  }

  async signIn(email, password) {
    const answer = await call('POST', '/v1/accounts:signInWithPassword', { body: { email, password, returnSecureToken: true } });
    if (!answer.ok) {
      const message = messageOf(answer.status, answer.json);
      if (message.startsWith('INVALID_LOGIN_CREDENTIALS')) throw new ApiError(400, 'Wrong e-mail or password.');
      if (message.startsWith('INVALID_EMAIL') || message.startsWith('MISSING_EMAIL')) {
        throw new ApiError(400, 'Give the e-mail address of your account.');
      }
      if (message.startsWith('MISSING_PASSWORD')) throw new ApiError(400, 'Give your password.');
      throw new ApiError(answer.status, `Signing in failed: ${message}`);
    }
    const a = answer.json;
    const lifetime = Number(a.expiresIn || 3600);
    this.keep({
      idToken: a.idToken, refreshToken: a.refreshToken, expires: now() + lifetime, lifetime,
      email: a.email, userId: a.localId,
    });
  }

  async signOut() {
    const session = this.session;
    this.keep(null);
    if (session) await call('POST', '/v1/accounts:signOut', { body: { idToken: session.idToken } }).catch(() => {});
  }

  // A working id token, renewed first when it is about to run out.
  async token() {
    if (!this.session) throw new ApiError(401, 'Signed out.');
    if (this.session.expires - now() > renewBefore(this.session)) return this.session.idToken;
    return this.renew();
  }

  renew() {
    if (!this.renewing) {
      this.renewing = (async () => {
        const answer = await call('POST', '/v1/token', {
          body: { grant_type: 'refresh_token', refresh_token: this.session.refreshToken },
        });
        if (!answer.ok) {
          this.keep(null);
          this.onSignedOut('Your session has ended; sign in again.');
          throw new ApiError(401, 'Your session has ended; sign in again.');
        }
        const a = answer.json;
        const lifetime = Number(a.expires_in || 3600);
        this.keep({
          ...this.session, idToken: a.id_token, refreshToken: a.refresh_token, expires: now() + lifetime, lifetime,
        });
        return this.session.idToken;
      })().finally(() => {
        this.renewing = null;
      });
    }
    return this.renewing;
  }

  // Seconds until the token should be renewed; the page renews on time so streams go on.
  secondsToRenewal() {
    return this.session ? Math.max(1, this.session.expires - now() - renewBefore(this.session)) : null;
  }

  async request(method, url, options = {}) {
    let answer = await call(method, url, { ...options, token: await this.token() });
    if (answer.status === 401 && messageOf(401, answer.json).includes('expired')) {
      answer = await call(method, url, { ...options, token: await this.renew() });
    }
    return answer;
  }

  async must(method, url, options) {
    const answer = await this.request(method, url, options);
    if (!answer.ok) throw new ApiError(answer.status, messageOf(answer.status, answer.json), answer.json);
    return answer.json;
  }

  // ---- database ----
  async read(path) {
    return this.must('GET', databaseUrl(path));
  }

  async readTagged(path) {
    const answer = await this.request('GET', databaseUrl(path), { headers: { 'X-Firebase-ETag': 'true' } });
    if (!answer.ok) throw new ApiError(answer.status, messageOf(answer.status, answer.json), answer.json);
    return { value: answer.json, etag: answer.etag };
  }

  // The children of a node in key order, `limit` of them after the key `after` (from the
  // first when absent): {children: [[key, value], ...], more}, or {leaf: value} when the
  // path holds no children, or null when nothing is stored there.
  async readChildren(path, { limit, after } = {}) {
    const query = { orderBy: '"$key"', limitToFirst: String(limit + (after === undefined ? 1 : 2)) };
    if (after !== undefined) query.startAt = JSON.stringify(after);
    const page = await this.must('GET', databaseUrl(path, query));
    if (page === null) return null;
    const keys = Object.keys(page).sort(compareKeys).filter((key) => key !== after);
    // No empty object is ever stored, so an ordered read that finds no children is of a leaf.
    if (keys.length === 0 && after === undefined) return { leaf: await this.read(path) };
    return { children: keys.slice(0, limit).map((key) => [key, page[key]]), more: keys.length > limit };
  }

  // The keys of a node's children, without their values.
  async childKeys(path) {
    const keys = await this.must('GET', databaseUrl(path, { shallow: 'true' }));
    return keys !== null && typeof keys === 'object' ? Object.keys(keys) : [];
  }

  // Writes only over the value of that ETag. Answers {written: true, etag} or, when the value
  // changed meanwhile, {written: false, value, etag} with the value now stored. The server
  // does not echo the value written (print=silent); a refusal still carries the current one.
  async writeIfMatch(path, value, etag) {
    const answer = await this.request('PUT', databaseUrl(path, { print: 'silent' }),
      { body: value, headers: { 'if-match': etag } });
    if (answer.status === 412) return { written: false, value: answer.json, etag: answer.etag };
    if (!answer.ok) throw new ApiError(answer.status, messageOf(answer.status, answer.json), answer.json);
    return { written: true, etag: answer.etag };
  }

  streamUrl(path, token) {
    return `${databaseUrl(path)}?auth=${encodeURIComponent(token)}`;
  }

  // ---- the rest ----
  // The oldest waiting meals, with their players' quest records (see pendingFeed.js).
  async pendingReviews(limit) {
    return this.must('GET', `/admin/v1/review/pending?limit=${limit}`);
  }

  async me() {
    return this.must('GET', '/admin/v1/me');
  }

  async accounts() {
    return (await this.must('GET', '/admin/v1/accounts')).accounts;
  }

  async setRole(id, role) {
    return this.must('POST', '/admin/v1/role', { body: { id, role } });
  }

  async dailyEventCounts() {
    const offset = -new Date().getTimezoneOffset();
    return (await this.must('GET', `/admin/v1/events/daily?utcOffsetMinutes=${offset}`)).counts;
  }

  async events(name) {
    return (await this.must('GET', `/admin/v1/events?name=${encodeURIComponent(name)}`)).events;
  }

  async push(playerId, message) {
    return this.must('POST', '/admin/v1/push', { body: { playerId, message } });
  }

  async logEvent(name, valueToSum, params) {
    return this.must('POST', '/events/v1/log', { body: { name, valueToSum, params } });
  }
}
