// How the control shows the picture: rotation, mirror, date stamp, motion
// detection and its sensitivity. Each is a member of the camera's control,
// read when the page opens and put when changed.
import * as api from "../api.js";
import { h, toast } from "../dom.js";

function segmented(options, onpick) {
  const buttons = options.map(([value, label]) => h("button", { type: "button", dataset: { value } }, label));
  const el = h("div", { class: "segmented", role: "group" }, buttons);
  const show = (v) => buttons.forEach((b) => b.classList.toggle("on", b.dataset.value === String(v)));
  buttons.forEach((b) => b.addEventListener("click", async () => {
    try {
      await onpick(Number(b.dataset.value));
      show(b.dataset.value);
    } catch (e) { toast(e.message, "error"); }
  }));
  return { el, show };
}

export function viewCard(id) {
  const rotate = segmented([[0, "0°"], [90, "90°"], [180, "180°"], [270, "270°"]],
    (v) => api.putMember(id, "RotateAngle", v));
  const stamp = segmented([[0, "Off"], [1, "Box"], [2, "Transparent"]],
    (v) => api.putMember(id, "DisplayDateMode", v));
  const mirror = h("button", { type: "button", id: "mirror" }, "Left to right");
  const motion = h("button", { type: "button", id: "motion" }, "Detect");
  const sens = h("input", { type: "range", min: 0, max: 39, step: 1, id: "sensitivity", "aria-label": "Sensitivity" });
  const sensText = h("span", { class: "small muted" });
  let mode = 0;

  mirror.addEventListener("click", async () => {
    const on = !mirror.classList.contains("on");
    try { await api.putMember(id, "Mirror", on ? 1 : 0); mirror.classList.toggle("on", on); } catch (e) { toast(e.message, "error"); }
  });
  // On: notify motion (bit 2), keeping the other actions; off: nothing at all.
  motion.addEventListener("click", async () => {
    const next = mode & 2 ? 0 : mode | 2;
    try { await api.putMember(id, "MotionDetectMode", next); mode = next; motion.classList.toggle("on", !!(mode & 2)); } catch (e) { toast(e.message, "error"); }
  });
  sens.addEventListener("input", () => { sensText.textContent = `sensitivity ${sens.value}`; });
  sens.addEventListener("change", () => api.putMember(id, "MotionSensitivity", Number(sens.value)).catch((e) => toast(e.message, "error")));

  (async () => {
    try {
      const [r, m, d, md, s] = await Promise.all(["RotateAngle", "Mirror", "DisplayDateMode", "MotionDetectMode",
        "MotionSensitivity"].map((n) => api.getMember(id, n)));
      rotate.show(r);
      mirror.classList.toggle("on", !!m);
      stamp.show(d);
      mode = md;
      motion.classList.toggle("on", !!(md & 2));
      sens.value = s;
      sensText.textContent = `sensitivity ${s}`;
    } catch (e) { toast(e.message, "error"); }
  })();

  return h("section", { class: "card" }, h("h3", {}, "Picture"),
    h("div", { class: "row" }, h("span", { class: "label" }, "Rotate"), rotate.el),
    h("div", { class: "row" }, h("span", { class: "label" }, "Date stamp"), stamp.el),
    h("div", { class: "row" }, h("span", { class: "label" }, "Mirror"), mirror),
    h("div", { class: "row" }, h("span", { class: "label" }, "Motion"), motion, sens, sensText));
}
