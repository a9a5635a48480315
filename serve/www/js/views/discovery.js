// Finding cameras on the local network and giving one a new address. Both
// send broadcast and multicast datagrams, so the page asks first.
import * as api from "../api.js";
import { h, fill, toast, busy, confirmAction } from "../dom.js";
import { macText } from "../mac.js";

export function render(main) {
  const agree = h("input", { type: "checkbox", id: "agree" });
  const multicastOnly = h("input", { type: "checkbox" });
  const search = h("button", { type: "button", class: "primary", disabled: true }, "Search the network");
  const status = h("span", { class: "muted" });
  const body = h("tbody");
  // Shown once a search found cameras.
  const results = h("div", { class: "table-wrap", hidden: true }, h("table", {},
    h("thead", {}, h("tr", {}, ["Camera", "MAC", "Address", "Subnet mask", "Gateway", ""].map((t) => h("th", {}, t)))),
    body));
  agree.addEventListener("change", () => { search.disabled = !agree.checked; });

  search.addEventListener("click", () => busy(search, async () => {
    status.textContent = "Searching (16 seconds or more)…";
    try {
      const r = await api.post("/api/discovery/search", { multicast_only: multicastOnly.checked });
      status.textContent = `${r.cameras.length} camera${r.cameras.length === 1 ? "" : "s"} answered`;
      fill(body, r.cameras.map(row));
      results.hidden = !r.cameras.length;
    } finally {
      if (status.textContent.startsWith("Searching")) status.textContent = "";
    }
  }));

  function row(d) {
    const ip = h("input", { value: d.address, "aria-label": "New address", size: 14 });
    const mask = h("input", { value: d.subnet_mask, "aria-label": "Subnet mask", size: 14 });
    const gw = h("input", { value: d.gateway, "aria-label": "Gateway", size: 14 });
    const set = h("button", { type: "button" }, "Set address");
    set.addEventListener("click", async () => {
      if (!(await confirmAction("Give the camera a new address?", `${d.name} (${macText(d.mac)}) takes the address ${ip.value}. ` +
        "This is sent as a broadcast datagram on the local networks.", "Set address"))) return;
      busy(set, async () => {
        await api.post("/api/discovery/set-address", { mac: d.mac, address: ip.value, subnet_mask: mask.value,
          gateway: gw.value, multicast: multicastOnly.checked });
        toast(`${d.name} takes the address ${ip.value}`, "ok");
      });
    });
    return h("tr", {}, h("td", {}, d.name, h("div", { class: "small muted" }, d.model)), h("td", { class: "mac" }, macText(d.mac)),
      h("td", {}, ip), h("td", {}, mask), h("td", {}, gw), h("td", {}, set));
  }

  fill(main,
    h("div", { class: "page-head" }, h("h2", {}, "Discovery")),
    h("div", { class: "stack" },
      h("div", { class: "notice" }, h("div", {},
        h("strong", {}, "This sends broadcast and multicast datagrams. "),
        "Searching and setting an address reach every device on the networks this computer is on ",
        "(UDP port 62976 and the multicast group 224.0.0.1). Use them only on a network where that is wanted.",
        h("label", { class: "row" }, agree, "I understand; search this network."))),
      h("section", { class: "card" },
        h("div", { class: "row" }, search, h("label", { class: "row" }, multicastOnly, "multicast only"), status),
        results)));
}
