// Boots the page: wires the screens and the sidebar, shows the window with its
// splash, installs the shipped data on first start, loads the library and
// the history, and picks the first view.

import { invoke, isHosted, listen, showWindow } from "./api.js";
import { state, reloadHistory, reloadLibrary, showView } from "./state.js";
import { $, $$, toast } from "./ui.js";
import { initLibrary } from "./library.js";
import { initStudy } from "./study.js";
import { initStats } from "./stats.js";
import { initReviews } from "./reviews.js";
import { initTodayReview } from "./today-review.js";
import { initMissedSentences } from "./missed-sentences.js";
import { initLearnerAnswersView } from "./learner-answers-view.js";
import { reloadLearnerAnswers } from "./learner-answers.js";
import { initData, describeImport } from "./data.js";
import { loadReviewSettings } from "./review-settings.js";
import { fitWhenDue } from "./memory-model.js";
import { initSettingsPanel } from "./settings-panel.js";
import { initMemoryStats } from "./memory-stats.js";
import { loadLexicon } from "./grading/lexicon.js";

const LOADING = "불러오는 중…";

export function setSplash(text) {
  $("#splash-text").textContent = text;
}

function wireNavigation() {
  for (const item of $$(".nav-item")) {
    item.addEventListener("click", () => {
      // Leaving a study goes through its own quit action, which asks first.
      if (state.view === "study") $('#view-study [data-act="quit"]')?.click();
      else showView(item.dataset.view);
    });
  }
}

// A reload would throw away a study in progress. e.code catches Ctrl+R also
// while a Korean keyboard layout turns the key into a Hangul letter.
function isReloadKey(e) {
  if (e.key === "F5") return true;
  return (e.ctrlKey || e.metaKey) && (e.key.toLowerCase() === "r" || e.code === "KeyR");
}

// Copying stays possible where a learner may want it: typed text, English
// sentences and folder paths. Everywhere else the page behaves like an app.
const COPYABLE = "input, .en, .path";

function installGuards() {
  document.addEventListener(
    "keydown",
    (e) => {
      if (isReloadKey(e)) e.preventDefault();
    },
    true,
  );
  if (!isHosted) return;
  document.addEventListener("contextmenu", (e) => {
    if (!e.target.closest?.(COPYABLE)) e.preventDefault();
  });
}

function showInstallProgress({ done, total }) {
  const percent = Math.round((done / Math.max(total, 1)) * 100);
  setSplash(`학습 데이터 준비 중… ${percent}%`);
}

// Without them the study still works; only the learner's own answers are not graded right.
async function loadLearnerAnswers() {
  try {
    await reloadLearnerAnswers();
  } catch (err) {
    toast(`내가 정답으로 인정한 답을 불러오지 못했습니다: ${err?.message ?? err}`, "bad");
  }
}

async function loadData() {
  state.info = await invoke("app_info");
  $("#app-version").textContent = state.info.version;

  const unsubscribe = await listen("import-progress", showInstallProgress);
  let installed;
  try {
    installed = await invoke("prepare_data");
  } finally {
    unsubscribe();
  }
  setSplash(LOADING);

  // The settings come first: the day's start and the scheduler depend on them.
  await loadReviewSettings().catch((err) =>
    toast(`복습 설정을 불러오지 못해 기본값으로 복습합니다: ${err?.message ?? err}`, "bad"),
  );
  await Promise.all([reloadLibrary(), reloadHistory(), loadLearnerAnswers()]);
  fitWhenDue();
  if (installed) {
    toast(`기본 학습 데이터를 설치했습니다. (${describeImport(installed)})`, "ok");
  }
}

export async function boot() {
  initLibrary();
  initStudy();
  initStats();
  initReviews();
  initTodayReview();
  initMissedSentences();
  initLearnerAnswersView();
  initSettingsPanel();
  initMemoryStats();
  initData();
  wireNavigation();
  installGuards();

  // The splash must be the first thing the user sees, so the window appears
  // before any data is read. A failure here still lets the data load.
  await showWindow().catch((err) => console.error(err));
  try {
    await loadData();
  } catch (err) {
    toast(`데이터를 불러오지 못했습니다: ${err?.message ?? err}`, "bad");
  }

  $("#splash").classList.add("done");
  if (state.library.units.length === 0) showView("data");
  else $("#unit-list").focus();
  // The grading's word lists are read once the first view is up.
  loadLexicon().catch((err) => console.error(err));
}

boot();
