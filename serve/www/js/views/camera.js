// One camera: the live picture and the controls people use — how it is
// shown, the outputs and inputs, the camera's clock, a snapshot, recording
// and the camera's events.
import * as api from "../api.js";
import { h, fill, toast, busy } from "../dom.js";
import { listen } from "../events.js";
import { livePicture } from "../live.js";
import { viewCard } from "./camera_view.js";
import { ioCard } from "./camera_io.js";
import { clockCard, recordCard } from "./camera_clock.js";
import { eventsCard } from "./camera_events.js";
import { stateLabel } from "../words.js";

export function render(main, id) {
  const head = h("div", { class: "page-head" });
  const layout = h("div", { class: "camera-layout" });
  fill(main, head, layout);
  const cleanups = [];
  let timer = null;

  (async () => {
    let cam;
    try {
      cam = await api.camera(id);
    } catch (e) {
      fill(main, h("div", { class: "empty" }, e.message, " ", h("a", { href: "#/" }, "Back to the cameras")));
      return;
    }
    const picture = livePicture(cam);
    const badge = h("span", { class: "badge" });
    const rec = h("span", { class: "badge rec", hidden: true }, "REC");
    const raw = h("input", { type: "checkbox", id: "raw" });
    fill(head,
      h("span", { class: "crumbs" }, h("a", { href: "#/" }, "Cameras"), " / "),
      h("h2", {}, cam.name), badge, rec, h("span", { class: "spacer" }),
      h("a", { class: "button", href: `#/camera/${encodeURIComponent(id)}/admin` }, "Administration"));
    const live = h("div", { class: "stack" }, picture.el,
      h("div", { class: "row small muted" },
        h("label", { class: "row" }, raw, "the camera's own picture (no rotation, mirror or stamp)"),
        h("span", { class: "spacer" }), `${cam.mode === "tcp" ? "TCP mode" : "HTTP"} camera at ${cam.host}`));
    let current = picture;
    raw.addEventListener("change", () => {
      current.stop();
      current = livePicture(cam, { raw: raw.checked });
      live.firstChild.replaceWith(current.el);
      current.update(cam);
    });
    const io = ioCard(id, cam);
    const clock = clockCard(id);
    const record = recordCard(id, rec);
    const events = eventsCard(id);
    fill(layout, live, h("div", { class: "stack" }, viewCard(id), io.el, clock.el, record.el, events.el));
    cleanups.push(() => current.stop(), events.stop);

    let playing = null;
    const show = (c) => {
      cam = c;
      current.update(c);
      // The state in short; its cause is told over the picture.
      badge.className = `badge ${c.state}`;
      badge.textContent = stateLabel[c.state] || c.state;
      badge.title = c.state_text;
      record.update(c);
      // The cards read from the camera once it plays, and say why not while it does not.
      if ((c.state === "playing") !== playing) {
        playing = c.state === "playing";
        for (const card of [io, clock]) playing ? card.refresh() : card.offline();
      }
    };
    show(cam);
    timer = setInterval(async () => {
      try { show(await api.camera(id)); } catch (e) { /* shown by the next successful read */ }
    }, 2000);
    cleanups.push(listen((e) => {
      if (e.camera !== id) return;
      if (e.kind === "input") io.showEvent(e);
      if (e.kind === "connection" || e.kind === "recording") api.camera(id).then(show, () => {});
    }));
  })();

  return () => {
    clearInterval(timer);
    for (const c of cleanups) c();
  };
}
