// The camera's user accounts: listed (passwords never shown), added and
// deleted; each change is written to the camera at once.
import * as api from "../api.js";
import { h, fill, toast, busy, confirmAction } from "../dom.js";

export function usersCard(id) {
  const body = h("tbody");
  const name = h("input", { placeholder: "name", maxlength: 12, "aria-label": "New user name" });
  const password = h("input", { placeholder: "password", type: "password", maxlength: 8, "aria-label": "New user password",
    autocomplete: "new-password" });
  const privilege = h("select", { "aria-label": "Privilege" }, h("option", { value: 1 }, "administrator"),
    h("option", { value: 0 }, "viewer"));
  const add = h("button", { type: "button", class: "primary" }, "Add");

  async function load() {
    const r = await api.get(api.cameraPath(id, "users"));
    fill(body, r.users.map((u) => {
      const del = h("button", { type: "button", class: "danger" }, "Delete");
      del.addEventListener("click", async () => {
        if (!(await confirmAction(`Delete ${u.name}?`, `The camera forgets the user ${u.name}.`, "Delete"))) return;
        busy(del, async () => { await api.del(api.cameraPath(id, `users/${u.index}`)); await load(); });
      });
      return h("tr", {}, h("td", {}, u.name), h("td", {}, u.privilege ? "administrator" : "viewer"), h("td", {}, del));
    }));
  }
  add.addEventListener("click", () => busy(add, async () => {
    if (!name.value) throw new Error("a user needs a name");
    await api.post(api.cameraPath(id, "users"), { name: name.value, password: password.value, privilege: Number(privilege.value) });
    toast(`Added ${name.value}`, "ok");
    name.value = password.value = "";
    await load();
  }));
  load().catch((e) => fill(body, h("tr", {}, h("td", { colspan: 3 }, `Cannot read the users: ${e.message}`))));

  return h("section", { class: "card" }, h("h3", {}, "Users"),
    h("table", { id: "users" }, body),
    h("div", { class: "users-form" }, name, password, privilege, add),
    h("p", { class: "small muted" }, "Names up to 12 characters, passwords up to 8: the camera keeps no more."));
}
