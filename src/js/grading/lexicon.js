// What the grading knows about English words: which words exist (for the
// typo rule and closed compounds), which are past participles, adjectives
// or adverbs (for reading contractions), British spellings and number
// words. The lists are embedded at build time (vendor/english-lexicon.js,
// about a megabyte): the page loads them after start-up (loadLexicon, which
// a study run waits for), so they never hold the first view back; under
// Node (tests, benchmarks) they are there as soon as this module is.
// They become Sets on first use.

import { toOrdinal, toWords, toWordsOrdinal } from '../vendor/number-to-words.js';

const LISTS = '../vendor/english-lexicon.js';
let lists = null;
let loading = null;

export function loadLexicon() {
  loading ??= import(LISTS).then((module) => {
    lists = module;
  });
  return loading;
}

if (typeof window === 'undefined') await loadLexicon();

function loaded(name) {
  if (!lists) throw new Error('the word lists are not loaded yet (loadLexicon)');
  return lists[name];
}

const lazySet = (name) => {
  let set = null;
  return () => (set ??= new Set(loaded(name).split(' ')));
};

const wordSet = lazySet('words');
const participleSet = lazySet('participles');
const baseParticipleSet = lazySet('baseParticiples');
const describerSet = lazySet('describers');

let americanOf = null;
const americanSpellings = () =>
  (americanOf ??= new Map(loaded('britishSpellings').split(' ').map((pair) => pair.split('>'))));

export const isEnglishWord = (word) => wordSet().has(word);

// "gone", "closed", "put": a word that can follow "has" or "had".
export const isParticiple = (word) => participleSet().has(word);

// Participles that are also a verb's plain form ("come", "put", "read"),
// so they can follow "would" as well as "had".
export const isBaseParticiple = (word) => baseParticipleSet().has(word);

// Adjectives and adverbs: words that can follow "is" ("fine", "here").
export const isDescriber = (word) => describerSet().has(word);

// The American spelling of a British one ("colour" → "color"), else the word.
export const americanSpelling = (word) => americanSpellings().get(word) ?? word;

const CARDINAL = /^\d{1,15}$/;
const ORDINAL = /^(\d{1,15})(?:st|nd|rd|th)$/;

// The words a number written in digits is read as ("21" → "twenty-one",
// "3rd" → "third"), or null when the word is not such a number.
export function numberWords(word) {
  if (CARDINAL.test(word)) return toWords(Number(word));
  const ordinal = ORDINAL.exec(word);
  if (!ordinal || toOrdinal(Number(ordinal[1])) !== word) return null;
  return toWordsOrdinal(Number(ordinal[1]));
}
