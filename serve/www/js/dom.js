// Small helpers for building the page without a framework.

// h("button", {class: "primary", onclick: f}, "Save") -> <button>
export function h(tag, attrs = {}, ...children) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v === undefined || v === null || v === false) continue;
    if (k.startsWith("on") && typeof v === "function") el.addEventListener(k.slice(2), v);
    else if (k === "class") el.className = v;
    else if (k === "dataset") Object.assign(el.dataset, v);
    else if (v === true) el.setAttribute(k, "");
    else el.setAttribute(k, v);
  }
  append(el, children);
  return el;
}

function append(el, children) {
  for (const c of children.flat()) {
    if (c === undefined || c === null || c === false) continue;
    el.append(c instanceof Node ? c : document.createTextNode(String(c)));
  }
}

// Replaces an element's children.
export function fill(el, ...children) {
  el.replaceChildren();
  append(el, children);
  return el;
}

// A message in the corner for a few seconds; kind "error", "ok" or none.
export function toast(text, kind = "") {
  const box = document.getElementById("toasts");
  const t = h("div", { class: `toast ${kind}`, role: kind === "error" ? "alert" : "status" }, text);
  box.append(t);
  setTimeout(() => t.remove(), kind === "error" ? 8000 : 4000);
}

// Asks before something that cannot be undone. `typed`: a word the person
// must type to go on. Resolves true when they agreed.
export function confirmAction(title, text, action, typed = "") {
  return new Promise((resolve) => {
    const input = typed ? h("input", { placeholder: typed, "aria-label": `Type ${typed}` }) : null;
    const go = h("button", { class: "danger", type: "button", disabled: !!typed }, action);
    const dlg = h("dialog", {},
      h("h2", {}, title), h("p", {}, text),
      typed ? h("label", {}, `Type “${typed}” to go on`, input) : null,
      h("div", { class: "row" }, h("button", { type: "button", onclick: () => dlg.close("no") }, "Cancel"), go));
    if (input) input.addEventListener("input", () => { go.disabled = input.value !== typed; });
    go.addEventListener("click", () => dlg.close("yes"));
    dlg.addEventListener("close", () => { dlg.remove(); resolve(dlg.returnValue === "yes"); });
    document.body.append(dlg);
    dlg.showModal();
  });
}

// "2024-05-01 12:00:00" of this computer's clock.
export function localTimeText(d = new Date()) {
  const p = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())} ${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}`;
}

// Runs an async action from a button: disabled while it runs, errors shown.
export async function busy(button, action) {
  button.disabled = true;
  try {
    return await action();
  } catch (e) {
    toast(e.message, "error");
  } finally {
    button.disabled = false;
  }
}
