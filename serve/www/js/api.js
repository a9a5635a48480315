// The web host's API as the page uses it. Every failure becomes an Error
// whose message is the server's own words.
const json = { "Content-Type": "application/json" };

export class ApiError extends Error {
  constructor(status, message, cause) {
    super(message);
    this.status = status;
    this.cause = cause;
  }
}

export async function request(method, path, body) {
  const init = { method, credentials: "same-origin", headers: body === undefined ? {} : json };
  if (body !== undefined) init.body = JSON.stringify(body);
  let res;
  try {
    res = await fetch(path, init);
  } catch {
    throw new ApiError(0, "the web host does not answer (is tavik serve still running?)");
  }
  if (res.status === 401) {
    location.href = "/login";  // the session has ended
    throw new ApiError(401, "logged out");
  }
  const text = await res.text();
  let data = null;
  try { data = text ? JSON.parse(text) : null; } catch { data = null; }
  if (!res.ok) throw new ApiError(res.status, (data && data.error) || `${res.status} ${res.statusText}`, data && data.cause);
  return data;
}

export const get = (path) => request("GET", path);
export const put = (path, body) => request("PUT", path, body);
export const post = (path, body) => request("POST", path, body ?? {});
export const del = (path) => request("DELETE", path);

const base = (id) => `/api/cameras/${encodeURIComponent(id)}`;
export const cameras = () => get("/api/cameras");
export const camera = (id) => get(base(id));
export const streamUrl = (id, raw = false) => `${base(id)}/stream.mjpeg${raw ? "?raw=1" : ""}`;
export const frameUrl = (id, raw = false) => `${base(id)}/frame.jpeg${raw ? "?raw=1" : ""}`;
export const cameraPath = (id, rest) => `${base(id)}/${rest}`;

// Members by name: a property's value, a put, a method's whole answer.
export async function getMember(id, name, args) {
  const q = args ? `?args=${encodeURIComponent(JSON.stringify(args))}` : "";
  return (await get(`${base(id)}/members/${name}${q}`)).retval;
}
export const putMember = (id, name, value) => put(`${base(id)}/members/${name}`, { value });
export const callMember = (id, name, args = []) => post(`${base(id)}/members/${name}`, { args });
