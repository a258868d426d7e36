// Markup of the study view: the frame, one question, the feedback box and
// the summary. Only builds text; the session in study.js decides what is
// shown when. Every text from the data goes through esc.

import { esc, ICON_PLAY } from './ui.js';
import { formatDuration, scoreClass } from './logic.js';

export const MAX_ATTEMPTS = 3;

const listenButton = (act, title, enabled, extra = '') =>
  `<button type="button" class="icon-btn" data-act="${act}" title="${title}" aria-label="${title}"${extra}${
    enabled ? '' : ' disabled'
  }>${ICON_PLAY}</button>`;

// `heading` names what is studied: a unit, or a list such as today's review
// (an id and a title either way); `tag` marks a run over part of it.
export function frameHtml(heading, tag = '') {
  const tagHtml = tag ? ` <span class="tag">${esc(tag)}</span>` : '';
  return `
    <div class="study-top">
      <button type="button" class="btn ghost sm" data-act="quit">← 그만하기</button>
      <div class="study-title"><b>${esc(heading.id)}</b> · ${esc(heading.title)}${tagHtml}</div>
      <div class="study-count"></div>
    </div>
    <div class="study-progress"><div class="study-progress-fill"></div></div>
    <div class="study-stage"></div>`;
}

export const counterHtml = (index, total) => `<b>${index + 1}</b> / ${total}`;

export function questionHtml(item) {
  const dots = '<i class="dot"></i>'.repeat(MAX_ATTEMPTS);
  return `
    <div class="card q-card">
      <div class="q-head">
        <span class="q-label">다음 문장을 영어로 입력하세요</span>
        <span class="attempts" title="남은 기회">${dots}</span>
      </div>
      <div class="q-ko">${esc(item.ko)}</div>
      <div class="answer-row">
        <input class="answer en" type="text" lang="en" autocomplete="off" autocorrect="off"
          autocapitalize="off" spellcheck="false" placeholder="영어 문장을 입력하고 Enter" />
        <button type="button" class="btn primary lg" data-act="submit">확인</button>
      </div>
      <div class="feedback" aria-live="polite"></div>
      <div class="study-help"><kbd>Enter</kbd> 확인 · 다음 · <kbd>Esc</kbd> 그만하기</div>
    </div>`;
}

// The marks carry their meaning in words too: a screen reader does not
// announce <del> and <ins> by themselves.
const MARKS = { del: ['del', '틀린 단어'], ins: ['ins', '빠진 단어'] };

function markedPiece({ text, kind }) {
  if (kind === 'same') return esc(text);
  const [tag, meaning] = MARKS[kind];
  return `<${tag}><span class="mark-meaning" lang="ko">${meaning}: </span>${esc(text)}</${tag}>`;
}

// The learner's last answer with its pieces marked (see answer-diff.js);
// `missing` adds a note that words are missing without saying which.
function comparedHtml(pieces, missing) {
  const note = missing ? '<span class="fb-missing">빠진 단어가 있어요</span>' : '';
  return `<div class="fb-compare"><span class="fb-compare-label">내 답</span> <span class="en" lang="en">${pieces
    .map(markedPiece)
    .join(' ')}</span>${note}</div>`;
}

// Every hidden letter in a slot of its own so it can be counted; the text
// itself stays the hint as given.
const hintHtml = (text) => esc(text).replace(/_/g, '<span class="slot">_</span>');

// After a miss the learner may count the last answer as right; the shortcut
// works from the answer field too.
const ACCEPT_MINE = `
  <div class="fb-accept">
    <button type="button" class="btn sm" data-act="accept-mine" aria-keyshortcuts="Control+Enter">내 답도 맞아요</button>
    <span class="fb-accept-key" aria-hidden="true"><kbd>Ctrl</kbd>+<kbd>Enter</kbd></span>
  </div>`;

// kind is "ok", "bad" or "reveal"; the listen button comes with the model
// sentence and is disabled when the item has no recording; `canAccept` adds
// the "내 답도 맞아요" button.
// The slips a right answer was forgiven, as "오타: recieve → receive".
const typosHtml = (typos) =>
  typos?.length
    ? `<div class="fb-typo">오타: <span class="en">${typos.map(({ typed, right }) => `${esc(typed)} → ${esc(right)}`).join(', ')}</span></div>`
    : '';

export function feedbackHtml(kind, title, { answer, hintText, canListen, compared, typos, canAccept } = {}) {
  const model = answer === undefined ? '' : `<div class="fb-answer en">${esc(answer)}</div>`;
  const mine = compared === undefined ? '' : comparedHtml(compared.pieces, compared.missing);
  const clue = hintText === undefined ? '' : `<div class="fb-hint en" title="첫 글자 힌트">${hintHtml(hintText)}</div>`;
  const listen = answer === undefined ? '' : listenButton('listen', '다시 듣기', canListen);
  const accept = canAccept ? ACCEPT_MINE : '';
  return `
    <div class="fb ${kind}">
      <div class="fb-body"><div class="fb-title">${esc(title)}</div>${typosHtml(typos)}${model}${mine}${clue}${accept}</div>
      ${listen}
    </div>`;
}

const RING_COLOURS = { good: 'var(--ok)', mid: 'var(--warn)', low: 'var(--bad)' };

export const ringColour = (accuracy) => RING_COLOURS[scoreClass(accuracy)];

function summaryTag({ review, saved }) {
  if (review) return ' <span class="tag">복습은 학습 기록에 저장되지 않습니다</span>';
  if (saved) return ' <span class="tag ok">학습 기록에 저장됨</span>';
  return '';
}

function missedHtml(items) {
  if (items.length === 0) return '';
  const rows = items
    .map(
      (item, i) => `
        <li class="missed-row">
          <span class="missed-no">${esc(item.no)}</span>
          <div class="missed-text"><div class="missed-ko">${esc(item.ko)}</div><div class="missed-en en">${esc(item.en)}</div></div>
          ${listenButton('play-wrong', '듣기', Boolean(item.audio), ` data-i="${i}"`)}
        </li>`,
    )
    .join('');
  return `<div class="card missed"><h3>틀린 문장</h3><ol class="missed-list">${rows}</ol></div>`;
}

// How many sentences a review went through and when the next ones are due,
// added to the summary once the run's answers are stored; `failed` when they
// could not be.
export function upcomingHtml(upcoming) {
  if (upcoming.failed) return '<p class="summary-next">복습 기록에 남기지 못해 다음 복습을 알 수 없습니다</p>';
  const reviewed = upcoming.reviewed ? `<b>${esc(upcoming.reviewed)}</b>문장을 복습했습니다 · ` : '';
  return `<p class="summary-next">${reviewed}다음 복습: <b>${esc(upcoming.dueText)}</b></p>`;
}

// The ring's fill and colour are set on the element by the caller (custom
// properties), so the markup carries no inline style.
export function summaryHtml({ unit, review, saved, total, wrong, accuracy, seconds, missed }) {
  const reviewButton = missed.length
    ? '<button type="button" class="btn primary" data-act="review">틀린 문장 다시 풀기</button>'
    : '';
  return `
    <div class="summary">
      <div class="ring"><div class="ring-inner"><b>${Math.round(accuracy)}%</b><span>정답률</span></div></div>
      <h2 class="summary-head">${wrong === 0 ? '완벽해요!' : '학습 완료'}</h2>
      <div class="summary-unit"><b>${esc(unit.id)}</b> · ${esc(unit.title)}${summaryTag({ review, saved })}</div>
      <div class="summary-figures">
        <div><span>문제</span><b>${total}</b></div>
        <div><span>틀린 문제</span><b>${wrong}</b></div>
        <div><span>학습 시간</span><b>${esc(formatDuration(seconds))}</b></div>
      </div>
      ${missedHtml(missed)}
      <div class="summary-actions">
        <button type="button" class="btn" data-act="library">목록으로</button>
        <button type="button" class="btn" data-act="again">처음부터 다시</button>
        ${reviewButton}
      </div>
    </div>`;
}
