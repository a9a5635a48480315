// The page: a top bar and one view at a time, chosen by the address after
// "#". A view's render(main, ...params) draws it and returns a function
// that ends whatever it started (streams, timers, listeners).
import { get, post } from "./api.js";
import { h, fill, toast } from "./dom.js";
import { views } from "./views.js";

const main = document.getElementById("view");
let leave = null;

function route() {
  const path = decodeURIComponent(location.hash.replace(/^#/, "")) || "/";
  if (leave) leave();
  leave = null;
  for (const v of document.querySelectorAll("#nav a")) v.classList.toggle("active", v.getAttribute("href") === `#${path}`);
  for (const { pattern, view } of views) {
    const m = path.match(pattern);
    if (!m) continue;
    fill(main);
    window.scrollTo(0, 0);
    leave = view.render(main, ...m.slice(1).map(decodeURIComponent)) || null;
    return;
  }
  fill(main, h("div", { class: "empty" }, "No such page. ", h("a", { href: "#/" }, "Back to the cameras")));
}

async function start() {
  fill(document.getElementById("nav"),
    views.filter((v) => v.nav).map((v) => h("a", { href: v.href }, v.nav)));
  document.getElementById("logout").addEventListener("click", async () => {
    try { await post("/api/logout"); } catch (e) { toast(e.message, "error"); }
    location.href = "/login";
  });
  try {
    const me = await get("/api/me");
    document.getElementById("user").textContent = me.user;
  } catch { /* the API call redirects to the login form */ }
  window.addEventListener("hashchange", route);
  route();
}

start();
