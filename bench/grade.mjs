// Grading speed over the shipped sentences, under Node: every sentence's
// right answers (model, literal answers and patterns from data/units, plus a
// pattern spelling its literal answers with an optional word, so the pattern
// walk is measured while units carry few patterns) compiled once, then a
// set of typed answers per sentence graded many times: each right answer,
// its British and spelled-out variant, a one-letter slip (the typo search)
// and a miss (a word dropped, which searches every way). Prints the median
// and the 99th percentile over the answers of each answer's median µs, and
// the compile time per sentence (and of the first, which reads the word lists);
// as an anchor for the machine's speed, the same figures of folding the
// typed text alone (what the plainest grading costs at least).
// Usage: node bench/grade.mjs [--rounds 30]
import { readFileSync, readdirSync } from 'node:fs';
import { compileAnswers } from '../src/js/grading/answer-graph.js';
import { gradeAnswer } from '../src/js/grading/grade-answer.js';
import { normalize } from '../src/js/logic.js';

const ROUNDS = Number(process.argv[process.argv.indexOf('--rounds') + 1]) || 30;
const SYNTAX = /[[\]()|]/;
const UNITS = new URL('../data/units/', import.meta.url);

function items() {
  return readdirSync(UNITS)
    .filter((name) => name.endsWith('.json'))
    .sort()
    .flatMap((name) => JSON.parse(readFileSync(new URL(name, UNITS))).sentences)
    .map(([, en, answers = []]) => {
      const literal = answers.filter((answer) => !SYNTAX.test(answer));
      const spelled = `[${[en, ...literal].map((text) => text.replace(/[.!?]$/, '')).join('|')}] (please)`;
      return { en, accepted: literal, patterns: [...answers.filter((answer) => SYNTAX.test(answer)), spelled] };
    });
}

const VARIANTS = [
  [/\bcolor/g, 'colour'],
  [/\bfavorite/g, 'favourite'],
  [/\bcenter/g, 'centre'],
  [/\bI'm\b/g, 'I am'],
  [/\bdon't\b/g, 'do not'],
  [/\bIt's\b/g, 'It is'],
];

// A one-letter slip (two letters swapped) in the sentence's longest word.
function withSlip(text) {
  const longest = text.split(' ').reduce((a, b) => (b.length > a.length ? b : a));
  if (longest.length < 5) return text;
  return text.replace(longest, `${longest[0]}${longest[2]}${longest[1]}${longest.slice(3)}`);
}

const withoutSecondWord = (text) => text.split(' ').filter((_, i) => i !== 1).join(' ');

function typedAnswers(item) {
  const right = [item.en, ...item.accepted];
  const variant = VARIANTS.reduce((text, [from, to]) => text.replace(from, to), item.en);
  return [...right, variant, withSlip(item.en), withoutSecondWord(item.en)];
}

const microseconds = (start) => Number(process.hrtime.bigint() - start) / 1000;
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];

const all = items();
const firstStart = process.hrtime.bigint();
compileAnswers(all[0]);
const firstCompile = microseconds(firstStart);
const compileStart = process.hrtime.bigint();
for (const item of all) compileAnswers(item);
const compilePer = microseconds(compileStart) / all.length;

const cases = all.flatMap((item) => typedAnswers(item).map((typed) => ({ item, typed })));

// Each answer's median time over ROUNDS rounds (so a moment the machine
// is busy elsewhere does not count), then the median and 99th percentile
// of those over all answers.
function figures(measure) {
  for (const answer of cases) measure(answer);
  const samples = cases.map(() => []);
  for (let round = 0; round < ROUNDS; round += 1) {
    cases.forEach((answer, i) => {
      const start = process.hrtime.bigint();
      measure(answer);
      samples[i].push(microseconds(start));
    });
  }
  const typical = samples.map((times) => percentile(times.sort((a, b) => a - b), 50)).sort((a, b) => a - b);
  return `median ${percentile(typical, 50).toFixed(1)} µs, 99th percentile ${percentile(typical, 99).toFixed(1)} µs`;
}

const right = cases.filter(({ item, typed }) => gradeAnswer(item, typed).correct).length;
console.log(`${all.length} sentences, ${cases.length} answers (${right} graded right) × ${ROUNDS} rounds`);
console.log(`grading:        ${figures(({ item, typed }) => gradeAnswer(item, typed))} per answer (goal ≤ 50 / ≤ 200)`);
console.log(`anchor, folding: ${figures(({ typed }) => normalize(typed))} per answer`);
console.log(`compiling: ${compilePer.toFixed(0)} µs per sentence, once per library; the first one ${(firstCompile / 1000).toFixed(0)} ms (reading the word lists)`);
