// A MAC as people read it ("00:50:C2:01:02:03") and as the camera's records
// carry it: six decimals joined by dots ("0.80.194.1.2.3"). The API keeps
// the dotted form; the page shows the other and takes either.
const dotted = /^(25[0-5]|2[0-4]\d|1?\d?\d)(\.(25[0-5]|2[0-4]\d|1?\d?\d)){5}$/;
const hex = /^[0-9a-f]{2}([:-][0-9a-f]{2}){5}$/i;

// The readable form of a dotted MAC; other text as it is.
export function macText(text) {
  if (!dotted.test(text)) return text;
  return text.split(".").map((n) => Number(n).toString(16).toUpperCase().padStart(2, "0")).join(":");
}

// The dotted form of a MAC typed in either form, or null.
export function macDotted(text) {
  const t = text.trim();
  if (dotted.test(t)) return t.split(".").map(Number).join(".");
  if (hex.test(t)) return t.split(/[:-]/).map((x) => parseInt(x, 16)).join(".");
  return null;
}
