// The page's work per finished sentence of a review run, with 6 300 sentences due (a learner back
// from a break): the rating and next card (attemptOf), handing the attempt to the review log
// (recordAttempt), and whatever the page's review modules do after the host answers, until they
// have settled. Measured in Node against the page's own modules with a stand-in host that answers
// at once, so the figure is the page's work alone (the window's engine parses JSON at a similar
// speed). Usage: node bench/review-page.mjs [--js DIR] [--due 6300] [--runs 60]
// DIR is a copy of src/js to measure instead (say, an older commit's, with its vendor folder).
import { performance } from 'node:perf_hooks';
import { pathToFileURL } from 'node:url';
import { resolve } from 'node:path';

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : fallback;
};
const jsDir = resolve(option('--js', new URL('../src/js', import.meta.url).pathname));
const due = Number(option('--due', 6300));
const runs = Number(option('--runs', 60));
const PER_UNIT = 30;
const DAY = 86_400_000;

const load = (name) => import(pathToFileURL(`${jsDir}/${name}`).href);

// The library: as many units of 30 sentences as the due sentences fill.
const units = Array.from({ length: Math.ceil(due / PER_UNIT) }, (_, u) => ({
  id: `Unit${String(u + 1).padStart(4, '0')}`,
  sentences: Array.from({ length: PER_UNIT }, (_, n) => ({
    ko: `나는 어제 친구와 함께 도서관에서 공부했다 ${u}-${n}`,
    en: `I studied at the library with my friend yesterday ${u}-${n}.`,
    audio: `/home/learner/.local/share/TovekEnglish/mp3/Unit${u + 1}_${n + 1}.mp3`,
  })),
}));

const now = Date.now();
const card = (dueAt) => ({
  due: dueAt, stability: 12.734158, difficulty: 5.2817349, elapsed_days: 3, scheduled_days: 11,
  learning_steps: 0, reps: 4, lapses: 0, state: 2, last_review: dueAt - 11 * DAY,
});
const sentences = units.flatMap((unit) => unit.sentences.map((s, n) => ({
  unit: unit.id, no: n + 1, ko: s.ko, en: s.en, audio: s.audio, due: now - DAY, state: 2,
  card: card(now - DAY), attempts: 3, misses: 1, lastRating: 3, lastAt: now - 12 * DAY,
}))).slice(0, due);
const queueText = JSON.stringify({ sentences, endOfToday: now + DAY, nextDue: null, reviewedToday: 0, upcoming: [] });

globalThis.webkit = {
  messageHandlers: {
    tovek: {
      postMessage({ cmd }) {
        if (cmd === 'get_review_queue') return Promise.resolve(queueText);
        if (cmd === 'record_reviews') return Promise.resolve('{"recorded":1}');
        if (cmd === 'get_review_settings') return Promise.resolve('{"desiredRetention":0.9,"dailyReviewLimit":0,"dayStartHour":4}');
        return Promise.resolve('[]');
      },
    },
    tovekShell: { postMessage: () => Promise.resolve('null') },
  },
};

const { state } = await load('state.js');
const reviews = await load('reviews.js');
const { attemptOf } = await load('review-schedule.js');
state.library = { units };
await reviews.reloadReviews();
const items = reviews.todayReview.items;

const settle = () => new Promise((done) => setTimeout(done, 0));
// Wall-clock time, and the process's processor time, which a loaded machine moves far less.
const times = [];
const cpu = [];
for (let i = 0; i < runs; i += 1) {
  const item = items[i % items.length];
  const outcome = { tries: 1, hint: false, revealed: false, typed: [item.en], answerMs: 4000 };
  const t0 = performance.now();
  const cpu0 = process.cpuUsage();
  const { attempt } = attemptOf(item, outcome, item.card, Date.now());
  await reviews.recordAttempt('review', attempt);
  await reviews.recordsSettled();
  await settle();
  times.push(performance.now() - t0);
  const used = process.cpuUsage(cpu0);
  cpu.push((used.user + used.system) / 1000);
}
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
console.log(`page work per finished sentence, ${items.length} due (${(queueText.length / 2 ** 20).toFixed(1)} MiB queue): ` +
  `median ${median(times).toFixed(2)} ms (cpu ${median(cpu).toFixed(2)}), max ${Math.max(...times).toFixed(2)} ms ` +
  `(${runs} sentences; goal <= 16 ms)`);
