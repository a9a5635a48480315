// What the page says about states and events, in words.
export const stateLabel = {
  opening: "Looking for the camera",
  unreachable: "Cannot reach the camera",
  connecting: "Connecting",
  playing: "Live",
  reconnecting: "Reconnecting",
  stopped: "Stopped",
};

// The control's notifications (message, lParam) as a person reads them.
const recordingNotes = {
  1: "Writing a frame to the recording failed; recording stopped",
  2: "The recording reached its size limit; recording stopped",
  3: "The recording file could not be created; recording did not start",
  4: "Stopping gave up waiting for the picture stream",
  7: "The disk is nearly full; recording stopped",
  8: "Not enough free disk space; recording did not start",
  9: "No high-resolution timer; recording did not start",
};
const messages = {
  1025: "Motion detected (notification)",
  1026: "Snapshot written",
  1027: "Motion picture saved",
};

// The recording service's events: a segment opened, closed, recovered, or
// the recording paused, resumed, failed.
function segmentWords(e) {
  const file = (e.id || "").split(".").slice(-2).join(".");
  switch (e.segment) {
    case "opened": return `Recording into ${file}`;
    case "closed": return `Recording ${file} closed (${Math.round(e.seconds)} s)`;
    case "recovered": return `Recording ${file} recovered`;
    case "paused": return `Recording paused: ${e.text}`;
    case "resumed": return "Recording resumed";
    default: return `Recording failed: ${e.text}`;
  }
}

// {kind, text} for one event from the bus, or null for events the list skips.
export function describe(e) {
  if (e.kind === "connection") return { kind: "connection", text: e.text || e.state };
  if (e.kind === "motion") {
    return { kind: "motion", text: e.active === true ? "Motion began" : e.active === false ? "Motion ended" : "Motion" };
  }
  if (e.kind === "recording" && e.segment) return { kind: "recording", text: segmentWords(e) };
  if (e.kind === "recording") return { kind: "recording", text: e.active ? "Recording started" : (e.text || "Recording stopped") };
  if (e.kind === "input") {
    const on = (v) => (v ? "on" : "off");
    return { kind: "input", text: `Inputs 1 ${on(e.input1)}, 2 ${on(e.input2)} · outputs 1 ${on(e.output1)}, 2 ${on(e.output2)}` };
  }
  if (e.message === 1024) return { kind: "recording", text: recordingNotes[e.lParam] || `Recording notice ${e.lParam}` };
  if (e.message in messages) return { kind: "message", text: messages[e.message] };
  if (e.message) return { kind: "message", text: `Notification ${e.message} (${e.wParam}, ${e.lParam})` };
  return null;
}
