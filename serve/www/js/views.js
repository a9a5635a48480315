// Every page of the app: its address (a pattern over the part after "#"),
// the module that draws it, and its place in the top bar. A new page adds
// its module under views/ and one line here.
import * as grid from "./views/grid.js";
import * as camera from "./views/camera.js";
import * as admin from "./views/admin.js";
import * as discovery from "./views/discovery.js";
import * as recordings from "./views/recordings.js";

export const views = [
  { pattern: /^\/?$/, view: grid, nav: "Cameras", href: "#/" },
  { pattern: /^\/camera\/([^/]+)$/, view: camera },
  { pattern: /^\/camera\/([^/]+)\/admin$/, view: admin },
  { pattern: /^\/recordings$/, view: recordings, nav: "Recordings", href: "#/recordings" },
  { pattern: /^\/discovery$/, view: discovery, nav: "Discovery", href: "#/discovery" },
];
