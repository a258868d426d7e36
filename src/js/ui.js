// Small helpers every screen uses: escaping, element lookup, icons, toasts and
// the shared confirmation dialog.

const ENTITIES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

// Every text from the data folder or the host passes through here before it
// becomes markup, so a title like <img onerror=…> stays plain text.
export function esc(s) {
  return String(s ?? "").replace(/[&<>"']/g, (ch) => ENTITIES[ch]);
}

export function $(selector, root = document) {
  return root.querySelector(selector);
}

export function $$(selector, root = document) {
  return [...root.querySelectorAll(selector)];
}

const SVG_OPEN =
  '<svg viewBox="0 0 24 24" width="24" height="24" fill="currentColor" aria-hidden="true" focusable="false">';

// A loudspeaker cone with two sound waves.
export const ICON_PLAY =
  SVG_OPEN +
  '<path d="M3.5 9.2c0-.6.5-1 1-1h3l4.3-3.6c.6-.5 1.5-.1 1.5.7v13.4c0 .8-.9 1.2-1.5.7L7.5 15.8h-3c-.5 0-1-.4-1-1z"/>' +
  '<path d="M16 8.6a.9.9 0 0 1 1.3-.1 5 5 0 0 1 0 7 .9.9 0 1 1-1.3-1.2 3.2 3.2 0 0 0 0-4.6.9.9 0 0 1 0-1.1z"/>' +
  '<path d="M18.4 5.9a.9.9 0 0 1 1.3 0 8.8 8.8 0 0 1 0 12.2.9.9 0 1 1-1.3-1.2 7 7 0 0 0 0-9.8.9.9 0 0 1 0-1.2z"/>' +
  "</svg>";

export const ICON_STOP = SVG_OPEN + '<rect x="6" y="6" width="12" height="12" rx="2"/></svg>';

const TOAST_MS = 3200;

export function toast(message, kind) {
  const el = document.createElement("div");
  el.className = kind ? `toast ${kind}` : "toast";
  el.textContent = message;
  $("#toasts").append(el);
  setTimeout(() => el.remove(), TOAST_MS);
}

export function confirmDialog(title, body, okLabel = "확인", danger = false) {
  const dialog = $("#confirm");
  const ok = $("#confirm-ok");
  $("#confirm-title").textContent = title;
  $("#confirm-body").textContent = body;
  ok.textContent = okLabel;
  ok.className = danger ? "btn danger" : "btn primary";
  dialog.returnValue = "";
  return new Promise((resolve) => {
    dialog.addEventListener("close", () => resolve(dialog.returnValue === "ok"), { once: true });
    dialog.showModal();
    ok.focus();
  });
}
