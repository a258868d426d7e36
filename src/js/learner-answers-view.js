// The statistics view's list of the answers the learner counted as right,
// each with its sentence and a button that undoes it. Drawn into its own part
// of the view, again after every change of the answers or the library.

import { $, esc, toast } from './ui.js';
import { state, on } from './state.js';
import { learnerAnswerEntries, placeOf, removeLearnerAnswer } from './learner-answers.js';

const TITLE = '내가 정답으로 인정한 답';

let box = null;

function placeHtml(entry) {
  const place = placeOf(entry, state.library.units);
  if (!place) return `<span class="hard-place"><b>${esc(entry.unit)}</b> 지금 없는 문장</span>`;
  return `<span class="hard-place"><b>${esc(place.unit)}</b> ${esc(place.no)}번</span>`;
}

function rowHtml(entry, index) {
  return `<li class="missed-row mine-row">
      ${placeHtml(entry)}
      <span class="hard-ko">${esc(entry.korean)}</span>
      <span class="mine-answer en" lang="en">${esc(entry.answer)}</span>
      <span class="hard-en en" lang="en"><span class="mine-model">모범 문장</span> ${esc(entry.english)}</span>
      <button type="button" class="btn ghost sm" data-undo="${index}"
        aria-label="되돌리기: ${esc(entry.answer)}">되돌리기</button>
    </li>`;
}

function listHtml(entries) {
  if (!entries.length) {
    return '<p class="note">아직 없습니다. 학습 중 틀렸다고 나온 답이 맞다면 "내 답도 맞아요"를 누르세요.</p>';
  }
  return `<ol class="hard-list">${entries.map(rowHtml).join('')}</ol>`;
}

function render() {
  box.innerHTML = `
    <section class="card mine-card" aria-labelledby="mine-title">
      <h3 id="mine-title" tabindex="-1">${TITLE} <span>· 이 컴퓨터에서 정답으로 채점합니다</span></h3>
      ${listHtml(learnerAnswerEntries())}
    </section>`;
}

// Focus stays in the list: on the row that took the removed one's place, else the title.
function refocus(index) {
  const buttons = box.querySelectorAll('[data-undo]');
  (buttons[Math.min(index, buttons.length - 1)] ?? $('#mine-title', box)).focus();
}

async function undo(button) {
  const index = Number(button.dataset.undo);
  const entry = learnerAnswerEntries()[index];
  if (!entry) return;
  button.disabled = true;
  try {
    await removeLearnerAnswer(entry);
    toast(`"${entry.answer}"은(는) 이제 정답으로 보지 않습니다.`, 'ok');
    refocus(index);
  } catch (err) {
    button.disabled = false;
    toast(`되돌리지 못했습니다: ${err?.message ?? err}`, 'bad');
  }
}

export function initLearnerAnswersView() {
  box = $('#learner-answers');
  box.addEventListener('click', (e) => {
    const button = e.target.closest('[data-undo]');
    if (button && !button.disabled) undo(button);
  });
  render();
  on('learner-answers', render);
  on('library', render);
}
