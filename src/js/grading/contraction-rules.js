// Which spelled-out words a contraction stands for, and the grammar that
// decides between them. A contraction is read as every form it may stand
// for, each with a condition ("need") on the word that follows it; a
// reading whose condition the next word fails is not a reading at all, so
// "It has too expensive." never passes for "It's too expensive.".
//   's  "is" or "has"; "has" only before a past participle ("got",
//       "been" are ones), "is" never before "got" or "been";
//       after a noun "is" only before what can follow "is" (a describing
//       word, a participle, an -ing form, a determiner, a preposition),
//       else the 's is a possessive ("Tom's book").
//   'd  "had" only before a past participle or "better", else "would".

import { isParticiple, isBaseParticiple, isDescriber, isEnglishWord } from './lexicon.js';

// Pronouns and question words whose 's is never a possessive.
const S_HOSTS = new Set(['he', 'she', 'it', 'that', 'there', 'here', 'what', 'who', 'where', 'how', 'when', 'why']);
const NOT_STEMS = { ca: 'can', wo: 'will', sha: 'shall' };
const PLAIN_SUFFIXES = [
  ["'m", 'am'],
  ["'re", 'are'],
  ["'ve", 'have'],
  ["'ll", 'will'],
];

// Adverbs that may stand between an auxiliary and what follows it ("has
// never been", "would really like", "is not here"); the condition then
// falls on the word after them.
const MID_ADVERBS = new Set(
  ('not never already just always ever also really still only even often recently finally probably ' +
    'certainly definitely actually sometimes usually nearly almost hardly rarely seldom')
    .split(' '),
);

// Determiners, possessives and prepositions: after a noun, "'s" before
// these is "is" ("The bank's in town", "My mom's a teacher").
const IS_FOLLOWERS = new Set(
  ('a an the my your his her its our their this that these those no not in on at from to for with about ' +
    'like near behind under over by off out up down into inside outside')
    .split(' '),
);

const ING = /^[a-z]{2,}ing$/;
const PERFECT_ONLY = new Set(['got', 'been']);

const perfectVerb = (word) => isParticiple(word) || PERFECT_ONLY.has(word);

// What the word after each reading must be. A mid-position adverb lets
// the condition wait for the word after it.
const NEEDS = {
  is: (word) => !PERFECT_ONLY.has(word),
  nounIs: (word) =>
    !PERFECT_ONLY.has(word) &&
    (IS_FOLLOWERS.has(word) || isDescriber(word) || isParticiple(word) || (ING.test(word) && isEnglishWord(word))),
  has: (word) => perfectVerb(word),
  had: (word) => perfectVerb(word) || word === 'better',
  would: (word) => word !== 'better' && (!perfectVerb(word) || isBaseParticiple(word)),
};
// 'ok', 'fail' or 'wait' for the word following a reading with `need`.
export function checkNeed(need, word) {
  if (!need) return 'ok';
  if (MID_ADVERBS.has(word)) return 'wait';
  return NEEDS[need](word) ? 'ok' : 'fail';
}

// A reading left waiting at the end of the answer: only "is" and "would"
// may close a sentence ("Here it is." is spelled out, never contracted).
export const needMetAtEnd = (need) => !need || need === 'is' || need === 'would';

const fixed = (word, need) => ({ word, need, kind: 'fixed' });

// A contraction written apart from its word ("We 're", as a pattern may
// split "[I|We] ['m|'re] going"): the same readings, as after a pronoun.
const BARE = {
  "'m": [fixed('am')],
  "'re": [fixed('are')],
  "'ve": [fixed('have')],
  "'ll": [fixed('will')],
  "n't": [fixed('not')],
  "'s": [[fixed('is', 'is'), fixed('has', 'has')]],
  "'d": [[fixed('had', 'had'), fixed('would', 'would')]],
};

// The readings of one folded word as lists of words: null when it is no
// contraction. Each word is { word, need, kind }; a list of alternatives in
// place of a word means any one of them.
export function contractionReadings(word) {
  if (Object.hasOwn(BARE, word)) return [BARE[word]];
  if (word === 'cannot') return [[fixed('can'), fixed('not')]];
  if (word === "let's") return [[fixed('let'), fixed('us')]];
  if (word.length > 3 && word.endsWith("n't")) {
    const stem = word.slice(0, -3);
    return [[fixed(NOT_STEMS[stem] ?? stem), fixed('not')]];
  }
  if (word.length > 2 && word.endsWith("'s")) return sReadings(word.slice(0, -2), word);
  if (word.length > 2 && word.endsWith("'d")) {
    return [[fixed(word.slice(0, -2)), [fixed('had', 'had'), fixed('would', 'would')]]];
  }
  for (const [suffix, spelled] of PLAIN_SUFFIXES) {
    if (word.length > suffix.length && word.endsWith(suffix)) return [[fixed(word.slice(0, -suffix.length)), fixed(spelled)]];
  }
  return null;
}

function sReadings(host, word) {
  if (S_HOSTS.has(host)) return [[fixed(host), [fixed('is', 'is'), fixed('has', 'has')]]];
  return [[fixed(word)], [fixed(host), [fixed('is', 'nounIs'), fixed('has', 'has')]]];
}
