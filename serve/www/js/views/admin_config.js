// The camera's configuration as named values: one row per field, checked
// against what the field takes before anything is sent, and written
// together (only the rows that changed).
import * as api from "../api.js";
import { h, fill, toast, busy } from "../dom.js";
import { macDotted, macText } from "../mac.js";

const ipv4 = /^(25[0-5]|2[0-4]\d|1?\d?\d)(\.(25[0-5]|2[0-4]\d|1?\d?\d)){3}$/;

// Why a value does not fit the field, or "".
export function problemWith(field, text) {
  switch (field.type) {
    case "number": {
      if (!/^-?\d+$/.test(text.trim())) return "a whole number";
      const n = Number(text);
      return n < field.min || n > field.max ? `from ${field.min} to ${field.max}` : "";
    }
    case "text": return new TextEncoder().encode(text).length > field.max_length ? `at most ${field.max_length} characters` : "";
    case "address": return ipv4.test(text) ? "" : "an address such as 192.168.0.20";
    case "mac": return macDotted(text) ? "" : "a MAC address such as 00:50:C2:01:02:03";
    default: return "";
  }
}

// What the camera is sent for a field's text (a MAC in its dotted form).
function valueOf(field, text) {
  if (field.type === "number") return Number(text);
  return field.type === "mac" ? macDotted(text) : text;
}

export function configTable(id) {
  const body = h("tbody");
  const save = h("button", { type: "button", class: "primary", id: "save-config", disabled: true }, "Write changes");
  const reread = h("button", { type: "button" }, "Read again");
  const filter = h("input", { class: "filter", type: "search", placeholder: "Filter by name", "aria-label": "Filter" });
  const status = h("span", { class: "small muted" });
  let rows = [];

  async function load() {
    status.textContent = "Reading the configuration…";
    const [fields, config] = await Promise.all([api.get("/api/config-fields"), api.get(api.cameraPath(id, "config"))]);
    rows = fields.filter((f) => f.readable && f.writable && f.name in config.values).map((f) => {
      const original = f.type === "mac" ? macText(String(config.values[f.name])) : String(config.values[f.name]);
      const input = h("input", { value: original, "aria-label": f.name, dataset: { field: f.name },
        type: f.secret ? "password" : "text", autocomplete: "off" });
      const why = h("span", { class: "small muted" }, hint(f));
      const tr = h("tr", {}, h("td", {}, f.name), h("td", {}, input), h("td", {}, why));
      const row = { f, input, tr, original, why };
      input.addEventListener("input", () => check(row));
      return row;
    });
    fill(body, rows.map((r) => r.tr));
    status.textContent = `${rows.length} values`;
    save.disabled = true;
  }
  function hint(f) {
    if (f.type === "number") return `${f.min} – ${f.max}`;
    if (f.type === "text") return `up to ${f.max_length} characters${f.secret ? " · secret" : ""}`;
    return f.type === "address" ? "IPv4 address" : "MAC address";
  }
  function check(row) {
    const problem = problemWith(row.f, row.input.value);
    row.input.classList.toggle("invalid", !!problem);
    row.why.textContent = problem ? `must be ${problem}` : hint(row.f);
    row.tr.classList.toggle("changed", row.input.value !== row.original);
    const changed = rows.filter((r) => r.input.value !== r.original);
    save.disabled = !changed.length || changed.some((r) => problemWith(r.f, r.input.value));
    return !problem;
  }
  save.addEventListener("click", () => busy(save, async () => {
    const changed = rows.filter((r) => r.input.value !== r.original);
    if (!changed.every(check)) throw new Error("some values do not fit their field");
    const values = changed.map((r) => ({ name: r.f.name, value: valueOf(r.f, r.input.value) }));
    const res = await api.put(api.cameraPath(id, "config"), { values });
    toast(`Wrote ${res.written.length} value${res.written.length === 1 ? "" : "s"} to the camera`, "ok");
    await load();
  }));
  reread.addEventListener("click", () => busy(reread, load));
  filter.addEventListener("input", () => {
    const q = filter.value.toLowerCase();
    for (const r of rows) r.tr.hidden = !r.f.name.toLowerCase().includes(q);
  });
  load().catch((e) => { status.textContent = `Cannot read the configuration: ${e.message}`; });

  return h("section", { class: "card" }, h("h3", {}, "Configuration"),
    h("div", { class: "config-tools" }, filter, save, reread), h("p", { class: "small muted" }, status),
    h("div", { class: "table-wrap" }, h("table", { id: "config" },
      h("thead", {}, h("tr", {}, h("th", {}, "Name"), h("th", {}, "Value"), h("th", {}, "Takes"))), body)));
}
