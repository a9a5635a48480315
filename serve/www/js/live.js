// A camera's live picture: the multipart stream in an <img>, with the
// camera's state over it and its problem in words when it has no picture.
import { streamUrl } from "./api.js";
import { h } from "./dom.js";
import { stateLabel } from "./words.js";

const blank = "data:image/gif;base64,R0lGODlhAQABAAAAACw=";

export function livePicture(cam, { raw = false } = {}) {
  const img = h("img", { alt: `Live picture of ${cam.name}`, class: "live" });
  const badge = h("span", { class: "badge" });
  const fps = h("span", { class: "small muted" });
  const problem = h("div", { class: "problem", hidden: true });
  const el = h("div", { class: "picture" }, img, problem, h("div", { class: "overlay" }, badge, fps));
  let stopped = false;
  let retry = null;

  const open = () => { img.src = `${streamUrl(cam.id, raw)}${raw ? "&" : "?"}t=${Date.now()}`; };
  // The stream ends when the web host restarts: open it again a little later.
  img.addEventListener("error", () => {
    if (stopped) return;
    clearTimeout(retry);
    retry = setTimeout(open, 3000);
  });
  open();

  return {
    el,
    img,
    // Shows the camera's state (from /api/cameras).
    update(c) {
      badge.className = `badge ${c.state}`;
      badge.textContent = stateLabel[c.state] || c.state;
      fps.textContent = c.state === "playing" ? `${c.fps.toFixed(1)} pictures/s` : "";
      problem.hidden = c.state === "playing" || c.state === "connecting";
      problem.textContent = c.state_text;
    },
    // Ends the stream (an <img> left loading keeps its connection open).
    stop() {
      stopped = true;
      clearTimeout(retry);
      img.src = blank;
    },
  };
}
