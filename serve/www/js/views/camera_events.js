// A camera's events as they happen, newest first. Motion comes with every
// picture that shows it: a run of it is one line that counts on.
import { h } from "../dom.js";
import { listen, history } from "../events.js";
import { describe } from "../words.js";

const motionNotification = 1025;  // the host's own motion event says it already

export function eventsCard(id) {
  const list = h("ul", { class: "events", id: "events" });
  const empty = h("p", { class: "small muted" }, "No events yet.");
  let run = null;  // {li, count, last} of the motion at the top

  const add = (e) => {
    if (e.camera !== id || e.message === motionNotification) return;
    const d = describe(e);
    if (!d) return;
    empty.hidden = true;
    const at = Date.parse(e.time) || Date.now();
    const time = (e.time || "").slice(11, 19);
    if (d.kind === "motion" && run && list.firstChild === run.li && at - run.last < 3000) {
      run.count += 1;
      run.last = at;
      run.li.querySelector("span").textContent = `Motion (${run.count} pictures)`;
      return;
    }
    const li = h("li", { class: `kind-${d.kind}` }, h("time", {}, time), h("span", {}, d.text));
    list.prepend(li);
    run = d.kind === "motion" ? { li, count: 1, last: at } : null;
    while (list.children.length > 100) list.lastChild.remove();
  };
  history().forEach(add);
  const stop = listen(add);
  return { el: h("section", { class: "card" }, h("h3", {}, "Events"), empty, list), stop };
}
