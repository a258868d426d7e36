// The page-wide store: one copy of the library, the history and its summary,
// the selected unit and the visible view, plus a tiny event hub so that every
// screen redraws from the store when a copy is replaced.

import { invoke } from "./api.js";
import { summarize } from "./logic.js";
import { $$ } from "./ui.js";

export const state = {
  info: { version: "", dataDir: "" },
  library: { units: [], dataDir: "", sentenceCount: 0, missingAudio: 0, missingImages: 0 },
  history: [],
  summary: summarize([]),
  selectedId: null,
  view: "library",
};

const handlers = new Map();

export function on(event, fn) {
  if (!handlers.has(event)) handlers.set(event, []);
  handlers.get(event).push(fn);
}

export function emit(event, payload) {
  for (const fn of handlers.get(event) ?? []) fn(payload);
}

export function unitById(id) {
  return state.library.units.find((unit) => unit.id === id);
}

export async function reloadLibrary() {
  const library = await invoke("get_library");
  state.library = library;
  if (!unitById(state.selectedId)) state.selectedId = library.units[0]?.id ?? null;
  emit("library");
}

export async function reloadHistory() {
  const history = await invoke("get_history");
  state.history = history;
  state.summary = summarize(history);
  emit("history");
}

export function showView(name) {
  state.view = name;
  for (const view of $$(".view")) view.classList.toggle("active", view.id === `view-${name}`);
  // A study session belongs to the library, so its sidebar entry stays lit.
  const navName = name === "study" ? "library" : name;
  for (const item of $$(".nav-item")) item.classList.toggle("active", item.dataset.view === navName);
  emit("view", name);
}
