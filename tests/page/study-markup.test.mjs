import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  frameHtml,
  questionHtml,
  feedbackHtml,
  summaryHtml,
  upcomingHtml,
  ringColour,
} from '../../src/js/study-markup.js';

const EVIL = `<img src=x onerror="alert('x')">&`;
const unit = { id: 'Unit01', title: EVIL };
const item = (no, audio = '/data/mp3/Unit01_1.mp3') => ({ no, ko: `${EVIL} 한국어`, en: `${EVIL} English`, audio });

const figures = (over) => ({
  unit,
  review: false,
  saved: true,
  total: 10,
  wrong: 0,
  accuracy: 100,
  seconds: 75,
  missed: [],
  ...over,
});

test('texts from the data never become markup', () => {
  const pages = [
    frameHtml(unit, EVIL),
    questionHtml(item(1)),
    feedbackHtml('reveal', EVIL, { answer: EVIL, hintText: EVIL, canListen: true }),
    summaryHtml(figures({ wrong: 2, accuracy: 80, missed: [item(3), item(7)] })),
  ];
  for (const html of pages) {
    assert.doesNotMatch(html, /<img/);
    assert.match(html, /&lt;img src=x onerror=&quot;alert\(&#39;x&#39;\)&quot;&gt;&amp;/);
  }
});

test('the feedback box carries the model sentence, hint and listen button only when given', () => {
  const miss = feedbackHtml('bad', '틀렸어요. 다시 입력해 보세요 (1/3)');
  assert.doesNotMatch(miss, /fb-answer|fb-hint|data-act="listen"/);
  const hinted = feedbackHtml('bad', '틀렸어요. 다시 입력해 보세요 (2/3)', { hintText: 'I g_ h___.' });
  const slot = '<span class="slot">_</span>';
  assert.ok(hinted.includes(`class="fb-hint en" title="첫 글자 힌트">I g${slot} h${slot.repeat(3)}.</div>`), hinted);
  assert.doesNotMatch(hinted, /data-act="listen"/);
  const silent = feedbackHtml('ok', '정답입니다!', { answer: 'I go home.', canListen: false });
  assert.match(silent, /class="fb ok"/);
  assert.match(silent, /data-act="listen" title="다시 듣기"[^>]* disabled>/);
  assert.doesNotMatch(feedbackHtml('ok', '정답입니다!', { answer: 'x', canListen: true }), /disabled/);
});

test('forgiven typos are named in the feedback text, escaped', () => {
  const typos = [
    { typed: 'recieve', right: 'receive' },
    { typed: '<b>', right: 'b&' },
  ];
  const html = feedbackHtml('ok', '정답입니다!', { answer: 'I receive it.', typos });
  assert.match(html, /<div class="fb-typo">오타: <span class="en">recieve → receive, &lt;b&gt; → b&amp;<\/span><\/div>/);
  assert.doesNotMatch(feedbackHtml('ok', '정답입니다!', { answer: 'x', typos: [] }), /fb-typo/);
});

test('a perfect run has no missed list and no review button', () => {
  const html = summaryHtml(figures());
  assert.match(html, /완벽해요!/);
  assert.match(html, /<b>100%<\/b>/);
  assert.match(html, /학습 기록에 저장됨/);
  assert.match(html, /<b>1분 15초<\/b>/);
  assert.doesNotMatch(html, /틀린 문장|data-act="review"/);
});

test('missed sentences keep their place in the unit and their recordings', () => {
  const html = summaryHtml(figures({ wrong: 2, accuracy: 80, missed: [item(3), item(7, '')] }));
  assert.match(html, /학습 완료/);
  assert.deepEqual([...html.matchAll(/class="missed-no">(\d+)</g)].map((m) => m[1]), ['3', '7']);
  const buttons = [...html.matchAll(/<button[^>]*data-act="play-wrong"[^>]*>/g)].map((m) => m[0]);
  assert.equal(buttons.length, 2);
  assert.match(buttons[0], /data-i="0"(?![^>]*disabled)/);
  assert.match(buttons[1], /data-i="1" disabled/);
  assert.match(html, /data-act="review">틀린 문장 다시 풀기/);
});

test('the summary tag tells whether the run was kept', () => {
  const cases = [
    [{ review: true, saved: false }, '복습은 학습 기록에 저장되지 않습니다'],
    [{ review: false, saved: true }, '학습 기록에 저장됨'],
    [{ review: false, saved: false }, null],
  ];
  for (const [over, tag] of cases) {
    const html = summaryHtml(figures(over));
    const tags = [...html.matchAll(/class="tag[^"]*">([^<]*)</g)].map((m) => m[1]);
    assert.deepEqual(tags, tag ? [tag] : [], JSON.stringify(over));
  }
});

test('the ring colour and rounded figure follow the accuracy', () => {
  const cases = [
    [10, 1, 'var(--ok)', '90%'],
    [10, 3, 'var(--warn)', '70%'],
    [3, 1, 'var(--bad)', '67%'],
    [10, 0, 'var(--ok)', '100%'],
    [8, 1, 'var(--warn)', '88%'],
  ];
  for (const [total, wrong, colour, shown] of cases) {
    const accuracy = ((total - wrong) * 100) / total;
    assert.equal(ringColour(accuracy), colour, `${total}/${wrong}`);
    assert.match(summaryHtml(figures({ total, wrong, accuracy })), new RegExp(`<b>${shown}</b>`));
  }
  assert.equal(ringColour(69.99), 'var(--bad)');
});

test('the compared answer marks wrong and missing words in words a screen reader says', () => {
  const html = feedbackHtml('reveal', '정답을 확인하고 따라 읽어 보세요', {
    answer: 'I go home.',
    canListen: true,
    compared: {
      pieces: [
        { text: 'I', kind: 'same' },
        { text: EVIL, kind: 'del' },
        { text: 'go', kind: 'ins' },
      ],
      missing: false,
    },
  });
  assert.match(
    html,
    /<span class="en" lang="en">I <del><span class="mark-meaning" lang="ko">틀린 단어: <\/span>&lt;img[^<]*<\/del> <ins><span class="mark-meaning" lang="ko">빠진 단어: <\/span>go<\/ins><\/span>/,
  );
  assert.doesNotMatch(html, /<img|fb-missing/);
  const miss = feedbackHtml('bad', '틀렸어요', { compared: { pieces: [{ text: 'I', kind: 'same' }], missing: true } });
  assert.match(miss, /class="fb-missing">빠진 단어가 있어요</);
  assert.doesNotMatch(feedbackHtml('ok', '정답입니다!', { answer: 'x' }), /fb-compare/);
});

test('a summary says how many were reviewed and when the next review falls', () => {
  const cases = [
    [{ reviewed: 0, dueText: '10분 후' }, '다음 복습: <b>10분 후</b>'],
    [{ reviewed: 4, dueText: '내일' }, '<b>4</b>문장을 복습했습니다 · 다음 복습: <b>내일</b>'],
    [{ reviewed: 1, dueText: EVIL }, '<b>1</b>문장을 복습했습니다 · 다음 복습: <b>&lt;img src=x onerror=&quot;alert(&#39;x&#39;)&quot;&gt;&amp;</b>'],
    [{ failed: true }, '복습 기록에 남기지 못해 다음 복습을 알 수 없습니다'],
  ];
  for (const [upcoming, line] of cases) {
    assert.equal(upcomingHtml(upcoming), `<p class="summary-next">${line}</p>`, JSON.stringify(upcoming));
  }
});
