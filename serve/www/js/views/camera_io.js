// The camera's outputs (switched here and read back from the camera) and
// its inputs (which TCP-mode cameras report).
import * as api from "../api.js";
import { h, busy } from "../dom.js";

function lamp(label) {
  const dot = h("span", { class: "dot" });
  const text = h("span", {}, label);
  return { el: h("div", { class: "lamp" }, text, dot), set(on) { dot.classList.toggle("lit", !!on); } };
}

export function ioCard(id, cam) {
  const outs = [1, 2].map((n) => {
    const l = lamp(`Output ${n}`);
    const button = h("button", { type: "button", id: `out${n}` }, `Switch output ${n}`);
    return { n, lamp: l, button, on: 0 };
  });
  const ins = [1, 2].map((n) => lamp(`Input ${n}`));
  const note = h("p", { class: "small muted" });
  const refresh = h("button", { type: "button" }, "Read again");

  // Asks the camera for its real-time data, then shows what it reported.
  async function read() {
    const r = await api.callMember(id, "GetRealTimeData");
    if (r.retval !== -1) throw new Error("the camera did not send its inputs and outputs");
    const [o1, o2, i1, i2] = await Promise.all(["IOOut1", "IOOut2", "IOIn1", "IOIn2"].map((n) => api.getMember(id, n)));
    show({ output1: o1, output2: o2, input1: i1, input2: i2 });
  }
  function show(io) {
    outs[0].on = io.output1; outs[1].on = io.output2;
    for (const o of outs) {
      o.lamp.set(o.on);
      o.button.textContent = o.on ? `Turn output ${o.n} off` : `Turn output ${o.n} on`;
      o.button.classList.toggle("on", !!o.on);
    }
    ins[0].set(io.input1);
    ins[1].set(io.input2);
  }
  for (const o of outs) {
    o.button.addEventListener("click", () => busy(o.button, async () => {
      await api.putMember(id, `IOOut${o.n}`, o.on ? 0 : 1);
      await read();  // what the camera says now, not what was asked
    }));
  }
  refresh.addEventListener("click", () => busy(refresh, async () => { await read(); note.textContent = usual; }));
  const usual = cam.mode === "tcp" ? "" : "Inputs are reported by TCP-mode cameras only.";
  note.textContent = usual;

  const el = h("section", { class: "card", id: "io" }, h("h3", {}, "Inputs and outputs"),
    h("div", { class: "io" }, outs.map((o) => o.lamp.el), ins.map((l) => l.el)),
    h("div", { class: "row" }, outs.map((o) => o.button), refresh), note);
  return {
    el,
    showEvent: show,
    // Reads when the camera starts playing; a failure is told in the card.
    refresh() { read().then(() => { note.textContent = usual; }, (e) => { note.textContent = `Not read: ${e.message}.`; }); },
    offline() { note.textContent = "Not read: the camera is not connected."; },
  };
}
