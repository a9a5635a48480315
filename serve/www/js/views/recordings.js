// The recordings: what each camera's policy is doing, the storage's budget,
// and the segments of one camera and day, played in the page (MP4) or
// downloaded (AVI).
import * as api from "../api.js";
import { h, fill, toast, busy, confirmAction } from "../dom.js";

const sizeText = (b) => {
  const units = ["bytes", "KB", "MB", "GB", "TB"];
  let i = 0;
  while (b >= 1000 && i < units.length - 1) { b /= 1000; i++; }
  return `${i ? b.toFixed(1) : b} ${units[i]}`;
};
const count = (n, word) => `${n} ${word}${n === 1 ? "" : "s"}`;
const duration = (s) => (s >= 60 ? `${Math.floor(s / 60)} min ${Math.round(s % 60)} s` : `${Math.round(s)} s`);

export function render(main) {
  const state = h("div", { class: "stack", id: "recording-state" });
  const camera = h("select", { id: "rec-camera", "aria-label": "Camera" });
  const day = h("select", { id: "rec-day", "aria-label": "Day" });
  const player = h("video", { id: "player", controls: true, hidden: true, preload: "metadata" });
  const playing = h("div", { class: "small muted" });
  const body = h("tbody", { id: "recordings" });
  const total = h("span", { class: "muted" });
  fill(main,
    h("div", { class: "page-head" }, h("h2", {}, "Recordings"), total),
    h("div", { class: "stack" }, state,
      h("section", { class: "card" },
        h("div", { class: "row" }, h("label", {}, "Camera", camera), h("label", {}, "Day", day)),
        h("div", { class: "player" }, player, playing),
        h("div", { class: "table-wrap" }, h("table", { class: "segments" },
          h("thead", {}, h("tr", {}, ["Start", "Length", "Size", "Format", ""].map((t) => h("th", {}, t)))), body)))));

  async function showState() {
    const s = await api.get("/api/recordings/status");
    const st = s.storage;
    const limits = [st && st.max_bytes ? `at most ${sizeText(st.max_bytes)}` : "",
      st && st.max_age_days ? `at most ${count(st.max_age_days, "day")}` : "",
      st && st.min_free_mb ? `keeping ${sizeText(st.min_free_mb * 1048576)} free` : ""].filter(Boolean).join(", ");
    fill(state,
      st ? h("div", { class: "card small" }, `${count(st.segments, "segment")}, ${sizeText(st.bytes)} in ${st.dir}; `,
        st.free_bytes == null ? "free space not known yet" : `${sizeText(st.free_bytes)} free`, limits ? ` (${limits})` : " (no limits)")
        : h("div", { class: "notice bad" }, "Recordings are not available: the storage could not be used (see the log)."),
      ...s.cameras.filter((c) => c.mode !== "off" && c.state.includes(":"))
        .map((c) => h("div", { class: "notice" }, h("div", {}, h("strong", {}, `${c.camera}: `), c.state))));
    return s.cameras;
  }

  async function showDays() {
    const days = await api.get(`/api/recordings/days?camera=${encodeURIComponent(camera.value)}`);
    fill(day, days.length ? days.map((d) => h("option", { value: d.day }, `${d.day} (${d.segments})`))
      : h("option", { value: "" }, "no recordings"));
    day.value = days.length ? days[days.length - 1].day : "";
    await showList();
  }

  async function showList() {
    if (!day.value) {
      fill(body, h("tr", {}, h("td", { colspan: 5, class: "muted" }, `No recordings of ${camera.value || "any camera"}.`)));
      total.textContent = "";
      return;
    }
    const next = new Date(`${day.value}T00:00:00`);
    next.setDate(next.getDate() + 1);
    const p = (n) => String(n).padStart(2, "0");
    const to = `${next.getFullYear()}-${p(next.getMonth() + 1)}-${p(next.getDate())}`;
    const list = await api.get(`/api/recordings?camera=${encodeURIComponent(camera.value)}&from=${day.value}&to=${to}`);
    total.textContent = count(list.length, "segment");
    fill(body, list.reverse().map(row));
  }

  function row(r) {
    const play = r.format === "mp4-h264"
      ? h("button", { type: "button", class: "play" }, "Play") : null;
    if (play) play.addEventListener("click", () => {
      player.hidden = false;
      player.src = r.url;
      player.play().catch(() => {});
      playing.textContent = `${r.camera}, ${r.start.replace("T", " ").slice(0, 19)}`;
    });
    const remove = h("button", { type: "button", class: "danger" }, "Delete");
    remove.addEventListener("click", async () => {
      if (!(await confirmAction("Delete this recording?", `${r.camera}, ${r.start.slice(0, 19)} (${sizeText(r.bytes)}).`, "Delete"))) return;
      busy(remove, async () => { await api.del(r.url); tr.remove(); toast("Recording deleted", "ok"); });
    });
    const tr = h("tr", { dataset: { id: r.id } }, h("td", {}, r.start.slice(11, 19)), h("td", {}, duration(r.seconds)),
      h("td", {}, sizeText(r.bytes)), h("td", {}, r.format),
      h("td", { class: "actions" },
        h("div", { class: "row" }, play, h("a", { class: "button", href: `${r.url}?download=1` }, "Download"), remove)));
    return tr;
  }

  (async () => {
    try {
      const cams = await showState();
      fill(camera, cams.map((c) => h("option", { value: c.camera }, `${c.camera} (${c.mode})`)));
      await showDays();
    } catch (e) { toast(e.message, "error"); }
  })();
  camera.addEventListener("change", () => showDays().catch((e) => toast(e.message, "error")));
  day.addEventListener("change", () => showList().catch((e) => toast(e.message, "error")));
  const timer = setInterval(() => showState().catch(() => {}), 10000);
  return () => { clearInterval(timer); player.pause(); player.removeAttribute("src"); };
}
