// Reads answer patterns: "[Can|Could|May] I borrow your pen (please)?".
//   [A|B]  exactly one of the alternatives (an alternative may be empty);
//   (A|B)  one of them or nothing;
// alternatives are sequences of words and groups, groups nest, and the
// five characters [ ] ( ) | are never text. A malformed pattern gives the
// reason and the 1-based position (in code points) of the character at
// fault, the same as `tovek-cli check_archive` reports.
//
// A parsed pattern is a sequence: an array of items, each either
// { shown } (a written word) or { optional, alternatives: [sequence...] }.

import { normalize } from '../logic.js';

const MAX_LENGTH = 1000;
const MAX_DEPTH = 8;

const OPENERS = { '[': ']', '(': ')' };
const CLOSERS = new Set([']', ')']);
const SPACE = /^[\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]$/u;
// A group touching a letter or digit without a space or punctuation
// between would sit inside a word ("walk(s)"); "[I|We]'ll" is a group and
// a contraction.
const GLUE = /^[\p{L}\p{N}]$/u;

const failure = (reason, position) => ({ error: { reason, position } });

class Reader {
  constructor(chars) {
    this.chars = chars;
    this.at = 0;
    this.open = [];
  }

  // The sequence up to the closing bracket or bar of the current group
  // (or the end at the top).
  sequence() {
    const items = [];
    let word = '';
    const endWord = () => {
      if (word !== '') items.push({ shown: word });
      word = '';
    };
    while (this.at < this.chars.length) {
      const char = this.chars[this.at];
      if (SPACE.test(char)) {
        endWord();
        this.at += 1;
      } else if (char in OPENERS) {
        if (GLUE.test(this.chars[this.at - 1] ?? ' ')) throw failure('gluedGroup', this.at + 1);
        endWord();
        items.push(this.group());
      } else if (CLOSERS.has(char) || char === '|') {
        if (this.open.length === 0) throw failure(char === '|' ? 'barOutsideGroup' : 'unbalanced', this.at + 1);
        endWord();
        return items;
      } else {
        word += char;
        this.at += 1;
      }
    }
    endWord();
    return items;
  }

  group() {
    const opener = this.chars[this.at];
    const start = this.at + 1;
    if (this.open.length === MAX_DEPTH) throw failure('tooDeep', start);
    this.open.push(opener);
    this.at += 1;
    const alternatives = [this.sequence()];
    while (this.chars[this.at] === '|') {
      this.at += 1;
      alternatives.push(this.sequence());
    }
    const closer = this.chars[this.at];
    if (closer === undefined) throw failure('unbalanced', start);
    if (closer !== OPENERS[opener]) throw failure('unbalanced', this.at + 1);
    this.open.pop();
    this.at += 1;
    if (GLUE.test(this.chars[this.at] ?? ' ')) throw failure('gluedGroup', this.at);
    return { optional: opener === '(', alternatives };
  }
}

// The fewest graded words a path through the sequence holds (a word of
// punctuation alone holds none).
function fewestWords(sequence) {
  return sequence.reduce((total, item) => {
    if (item.shown !== undefined) return total + (normalize(item.shown) === '' ? 0 : 1);
    if (item.optional) return total;
    return total + Math.min(...item.alternatives.map(fewestWords));
  }, 0);
}

// { sequence } or { error: { reason, position } }.
export function parsePattern(text) {
  if (typeof text !== 'string') return failure('notText', 1);
  const chars = Array.from(text);
  if (chars.length > MAX_LENGTH) return failure('tooLong', MAX_LENGTH + 1);
  let sequence;
  try {
    sequence = new Reader(chars).sequence();
  } catch (thrown) {
    if (thrown?.error) return thrown;
    throw thrown;
  }
  return fewestWords(sequence) === 0 ? failure('matchesNothing', 1) : { sequence };
}
