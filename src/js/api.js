// The bridge to the host program. This is the only module that touches the
// script interface the window injects; everything else talks to the host
// through the functions below, so the page also loads (with empty data) in a
// plain browser.

const handlers = globalThis.webkit?.messageHandlers;
const commands = handlers?.tovek;
const shell = handlers?.tovekShell;

export const isHosted = Boolean(commands && shell);

const NOT_HOSTED = "Tovek English 프로그램 안에서 실행해 주세요.";

// Addresses handed to the browser must never be able to run anything: only
// web pages, mail and phone links leave the program.
const OPENABLE_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);

const subscribers = new Map();

// The host delivers events by calling this function. It must exist before
// anything is awaited, or events sent during start-up would be lost.
globalThis.__tovekEvent = (name, payload) => {
  for (const handler of [...(subscribers.get(name) ?? [])]) {
    try {
      handler(payload);
    } catch (err) {
      // One faulty subscriber must not keep the others from hearing the event.
      console.error(err);
    }
  }
};

function notHosted() {
  return Promise.reject(new Error(NOT_HOSTED));
}

// The host answers with JSON text rather than a ready value: parsing it here
// keeps members in the host's order and spares the window a conversion.
async function post(handler, message) {
  return JSON.parse(await handler.postMessage(message));
}

export function invoke(cmd, args = {}) {
  if (!isHosted) return notHosted();
  return post(commands, { cmd, args });
}

export function listen(event, handler) {
  if (!isHosted) return Promise.resolve(() => {});
  if (!subscribers.has(event)) subscribers.set(event, new Set());
  // A Set of wrappers lets the same function subscribe twice and each
  // subscription end on its own.
  const entry = (payload) => handler(payload);
  subscribers.get(event).add(entry);
  return Promise.resolve(() => subscribers.get(event).delete(entry));
}

export function fileSrc(path) {
  if (!path) return "";
  if (!isHosted) return path;
  const encoded = String(path).split("/").map(encodeURIComponent).join("/");
  return `appfile://${encoded}`;
}

function isOpenable(url) {
  try {
    return OPENABLE_SCHEMES.has(new URL(url).protocol);
  } catch {
    return false;
  }
}

export function openUrl(url) {
  if (!isOpenable(url)) return Promise.reject(new Error(`열 수 없는 주소입니다: ${url}`));
  if (isHosted) return post(shell, { op: "openUrl", url });
  globalThis.open(url, "_blank", "noopener,noreferrer");
  return Promise.resolve(null);
}

export function pickZip() {
  if (!isHosted) return notHosted();
  return post(shell, { op: "pickZip" });
}

// Asks where an export goes through the native save dialog; null when cancelled.
export function chooseExportZip(name) {
  if (!isHosted) return notHosted();
  return post(shell, { op: "chooseExportZip", name });
}

export async function showWindow() {
  if (!isHosted) return;
  await post(shell, { op: "showWindow" });
}
