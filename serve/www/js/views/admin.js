// A camera's administration: its device record, its configuration as an
// editable table, its users, and the reset commands.
import * as api from "../api.js";
import { h, fill, toast, busy, confirmAction } from "../dom.js";
import { macText } from "../mac.js";
import { configTable } from "./admin_config.js";
import { usersCard } from "./admin_users.js";

function deviceCard(id) {
  const dl = h("dl", { class: "kv" }, h("dt", {}, "Reading…"));
  const labels = [["name", "Name"], ["model", "Model"], ["location", "Location"], ["mac", "MAC address"],
    ["address", "Address"], ["subnet_mask", "Subnet mask"], ["gateway", "Gateway"],
    ["firmware_version", "Firmware"], ["rom_version", "ROM"], ["hardware_version", "Hardware"], ["protocol", "Protocols"]];
  api.get(api.cameraPath(id, "device")).then(
    (d) => fill(dl, labels.flatMap(([k, label]) =>
      [h("dt", {}, label), h("dd", { dataset: { key: k } }, (k === "mac" ? macText(d[k] || "") : d[k]) || "—")])),
    (e) => fill(dl, h("dt", {}, "Cannot read it:"), h("dd", {}, e.message)));
  return h("section", { class: "card" }, h("h3", {}, "Device"), dl);
}

function resetCard(id, name) {
  const reset = h("button", { type: "button", class: "danger" }, "Restart the camera");
  const factory = h("button", { type: "button", class: "danger", id: "factory-reset" }, "Factory reset");
  reset.addEventListener("click", async () => {
    if (!(await confirmAction("Restart the camera?", `${name} restarts; its picture stops for a while.`, "Restart"))) return;
    busy(reset, async () => { await api.post(api.cameraPath(id, "reset")); toast("The camera restarts", "ok"); });
  });
  factory.addEventListener("click", async () => {
    if (!(await confirmAction("Factory reset?", `Every setting of ${name} — its address, users and passwords — ` +
      "goes back to what it was when it left the factory. The web host may not reach it afterwards.", "Factory reset", id))) return;
    busy(factory, async () => { await api.post(api.cameraPath(id, "factory-reset")); toast("The camera was reset to factory settings", "ok"); });
  });
  return h("section", { class: "card" }, h("h3", {}, "Reset"), h("div", { class: "row" }, reset, factory));
}

export function render(main, id) {
  (async () => {
    let cam;
    try { cam = await api.camera(id); } catch (e) { fill(main, h("div", { class: "empty" }, e.message)); return; }
    fill(main,
      h("div", { class: "page-head" },
        h("span", { class: "crumbs" }, h("a", { href: "#/" }, "Cameras"), " / ",
          h("a", { href: `#/camera/${encodeURIComponent(id)}` }, cam.name), " / "),
        h("h2", {}, "Administration")),
      h("div", { class: "admin-layout" },
        h("div", { class: "stack" }, deviceCard(id), usersCard(id), resetCard(id, cam.name)),
        configTable(id)));
  })();
}
