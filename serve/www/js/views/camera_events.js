// A camera's events as they happen, newest first.
import { h } from "../dom.js";
import { listen, history } from "../events.js";
import { describe } from "../words.js";

export function eventsCard(id) {
  const list = h("ul", { class: "events", id: "events" });
  const empty = h("p", { class: "small muted" }, "No events yet.");
  const add = (e) => {
    if (e.camera !== id) return;
    const d = describe(e);
    if (!d) return;
    empty.hidden = true;
    list.prepend(h("li", { class: `kind-${d.kind}` }, h("time", {}, (e.time || "").slice(11, 19)), h("span", {}, d.text)));
    while (list.children.length > 100) list.lastChild.remove();
  };
  history().forEach(add);
  const stop = listen(add);
  return { el: h("section", { class: "card" }, h("h3", {}, "Events"), empty, list), stop };
}
