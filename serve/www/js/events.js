// One event stream for the whole page: every view listens here instead of
// opening a stream of its own. The browser reconnects by itself and the
// server replays what was missed (Last-Event-ID).
const listeners = new Set();
const recent = [];  // newest last, at most `keep`
const keep = 300;
let source = null;

function start() {
  source = new EventSource("/api/events?since=0");
  source.onmessage = (m) => {
    let e;
    try { e = JSON.parse(m.data); } catch { return; }
    recent.push(e);
    if (recent.length > keep) recent.shift();
    for (const f of listeners) f(e);
  };
}

// Calls f(event) for every event from now on; returns the function that stops it.
export function listen(f) {
  if (!source) start();
  listeners.add(f);
  return () => listeners.delete(f);
}

// The events seen so far, newest last.
export function history() {
  if (!source) start();
  return recent.slice();
}
