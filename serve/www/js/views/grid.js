// The cameras side by side, live, with their state.
import * as api from "../api.js";
import { h, fill, toast } from "../dom.js";
import { listen } from "../events.js";
import { livePicture } from "../live.js";

export function render(main) {
  const grid = h("div", { class: "grid", id: "grid" });
  const count = h("span", { class: "muted" });
  fill(main, h("div", { class: "page-head" }, h("h2", {}, "Cameras"), count), grid);
  const tiles = new Map();  // id -> {picture, stats}
  let timer = null;

  async function refresh() {
    let list;
    try {
      list = await api.cameras();
    } catch (e) {
      toast(e.message, "error");
      return;
    }
    count.textContent = `${list.length} camera${list.length === 1 ? "" : "s"}`;
    if (!list.length) {
      fill(grid, h("div", { class: "empty" }, "No cameras are configured. Add a [[camera]] table to the configuration file."));
      return;
    }
    for (const c of list) {
      if (!tiles.has(c.id)) {
        const picture = livePicture(c);
        const stats = h("span", { class: "stats" });
        grid.append(h("a", { class: "tile", href: `#/camera/${encodeURIComponent(c.id)}`, dataset: { camera: c.id } },
          picture.el, h("div", { class: "tile-foot" }, h("span", { class: "name" }, c.name), stats)));
        tiles.set(c.id, { picture, stats });
      }
      const t = tiles.get(c.id);
      t.picture.update(c);
      t.stats.textContent = `${c.mode === "tcp" ? "TCP mode" : "HTTP"} · ${c.host}`;
    }
  }

  refresh();
  timer = setInterval(refresh, 3000);
  const stopListening = listen((e) => { if (e.kind === "connection") refresh(); });
  return () => {
    clearInterval(timer);
    stopListening();
    for (const t of tiles.values()) t.picture.stop();
  };
}
