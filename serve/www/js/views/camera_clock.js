// The camera's clock (read, or set to this computer's time) and the
// snapshot and recording controls.
import * as api from "../api.js";
import { h, toast, busy, localTimeText } from "../dom.js";

export function clockCard(id) {
  const time = h("div", { class: "clock", id: "clock" }, "—");
  const read = h("button", { type: "button" }, "Read");
  const set = h("button", { type: "button", id: "set-clock" }, "Set to this computer's time");
  const note = h("p", { class: "small muted" });
  const load = async () => {
    time.textContent = (await api.get(api.cameraPath(id, "clock"))).time;
    note.textContent = "";
  };
  read.addEventListener("click", () => busy(read, load));
  set.addEventListener("click", () => busy(set, async () => {
    const r = await api.put(api.cameraPath(id, "clock"), { time: localTimeText() });
    time.textContent = r.time;
    note.textContent = "";
    toast("The camera's clock was set", "ok");
  }));
  const el = h("section", { class: "card" }, h("h3", {}, "Camera clock"), time, note, h("div", { class: "row" }, read, set));
  return {
    el,
    // Reads when the camera starts playing; a failure is told in the card.
    refresh() { load().catch((e) => { time.textContent = "—"; note.textContent = `Not read: ${e.message}.`; }); },
    offline() { note.textContent = "Not read: the camera is not connected."; },
  };
}

const stamp = () => localTimeText().replace(/[-: ]/g, "").replace(/^(\d{8})/, "$1-");

export function recordCard(id, recBadge) {
  const snap = h("a", { class: "button", id: "snapshot", href: api.frameUrl(id) }, "Download snapshot");
  snap.addEventListener("click", () => { snap.download = `${id}-${stamp()}.jpg`; });
  const button = h("button", { type: "button", id: "record" }, "Start recording");
  const status = h("span", { class: "small muted" });
  let active = false;
  button.addEventListener("click", () => busy(button, async () => {
    // The file lives in the camera's folder of the web host's data directory.
    await api.post(api.cameraPath(id, active ? "recording/stop" : "recording/start"));
    update(await api.camera(id));
  }));
  function update(cam) {
    active = cam.recording.active;
    recBadge.hidden = !active;
    button.textContent = active ? "Stop recording" : "Start recording";
    button.classList.toggle("danger", active);
    status.textContent = active ? `${cam.recording.file} · ${(cam.recording.bytes / 1e6).toFixed(1)} MB` : "";
  }
  return {
    el: h("section", { class: "card" }, h("h3", {}, "Snapshot and recording"), h("div", { class: "row" }, snap, button), status),
    update,
  };
}
