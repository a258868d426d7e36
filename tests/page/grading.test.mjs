import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parsePattern } from '../../src/js/grading/answer-pattern.js';
import { gradeAnswer } from '../../src/js/grading/grade-answer.js';

// Runs [right answer(s), typed, expected] rows; a row's right answer is the
// model sentence, or an item when it needs patterns or accepted answers.
function gradeTable(name, rows) {
  test(name, () => {
    for (const [right, typed, expected] of rows) {
      const item = typeof right === 'string' ? { en: right } : right;
      assert.equal(gradeAnswer(item, typed).correct, expected, `${JSON.stringify(typed)} for ${JSON.stringify(right)}`);
    }
  });
}

test('patterns read alternatives, optional parts and nested groups', () => {
  const { sequence } = parsePattern('[Can|Could] I borrow (your|a) pen [please|]?');
  assert.deepEqual(sequence, [
    { optional: false, alternatives: [[{ shown: 'Can' }], [{ shown: 'Could' }]] },
    { shown: 'I' },
    { shown: 'borrow' },
    { optional: true, alternatives: [[{ shown: 'your' }], [{ shown: 'a' }]] },
    { shown: 'pen' },
    { optional: false, alternatives: [[{ shown: 'please' }], []] },
    { shown: '?' },
  ]);
  assert.ok(parsePattern("[I|We] [will|('re|are) going to] visit (my|our) grandparents").sequence);
  assert.ok(parsePattern('I lost my bag.').sequence);
  assert.ok(parsePattern(`${'('.repeat(8)}a${')'.repeat(8)} b`).sequence);
});

test('malformed patterns name the reason and the position of the character at fault', () => {
  const cases = [
    ['[a|b', 'unbalanced', 1],
    ['a [b (c] d', 'unbalanced', 8],
    ['a b)', 'unbalanced', 4],
    ['I | we go', 'barOutsideGroup', 3],
    ['walk(s) home', 'gluedGroup', 5],
    ['go (a)bc', 'gluedGroup', 6],
    ['(please)', 'matchesNothing', 1],
    ['[Sure|] (now) ?', 'matchesNothing', 1],
    ['', 'matchesNothing', 1],
    [`${'['.repeat(9)}a${']'.repeat(9)}`, 'tooDeep', 9],
    ['a'.repeat(1001), 'tooLong', 1001],
    ['가나 [다', 'unbalanced', 4],
    ['😀 walk(s)', 'gluedGroup', 7],
    ['go (now)2', 'gluedGroup', 8],
    [7, 'notText', 1],
  ];
  for (const [pattern, reason, position] of cases) {
    assert.deepEqual(parsePattern(pattern), { error: { reason, position } }, JSON.stringify(pattern));
  }
});

const borrow = { en: 'Can I borrow your pen?', patterns: ['[Can|Could|May] I borrow your pen (please)?'] };
const visit = {
  en: "I'm going to visit my grandparents.",
  patterns: ["[I|We] [will|[am|'m|are|'re] going to] visit (my|our) grandparents (this weekend)"],
};

gradeTable('a pattern accepts every sentence it spells and nothing else', [
  [borrow, 'Could I borrow your pen please?', true],
  [borrow, 'may i borrow your pen', true],
  [borrow, 'Can I borrow your pen?', true],
  [borrow, 'Would I borrow your pen?', false],
  [borrow, 'Can I borrow your pen please please?', false],
  [borrow, 'Can I borrow pen?', false],
  [visit, 'We will visit our grandparents this weekend.', true],
  [visit, "We're going to visit our grandparents.", true],
  [visit, 'I am going to visit my grandparents.', true],
  [visit, 'I will visit grandparents', true],
  [visit, 'I going to visit my grandparents.', false],
  [visit, 'We visit our grandparents.', false],
  [{ en: 'I lost my bag.', patterns: ['[I lost|I\'ve lost] my [bag|suitcase] (again).'] }, 'I have lost my suitcase again', true],
  [{ en: "We'll go.", patterns: ["[I|We]'ll go."] }, 'I will go', true],
  [{ en: "We'll go.", patterns: ["[I|We]'ll go."] }, "We'll go", true],
  [{ en: "We'll go.", patterns: ["[I|We]'ll go."] }, 'They will go', false],
  [{ en: 'I lost my bag.', accepted: ['I lost my backpack.'], learnerAnswers: ['My bag is lost.'] }, 'my bag is lost', true],
  [{ en: 'I lost my bag.', accepted: ['I lost my backpack.'] }, 'I lost my backpack', true],
]);

test('malformed patterns are skipped, never thrown; blank answers and pastes are never right', () => {
  const item = { en: 'Go home.', patterns: ['walk(s) home', '[Go|Run', '(please)', 42, 'Walk home.'], accepted: ['', '  '] };
  assert.equal(gradeAnswer(item, 'walk home').correct, true);
  assert.equal(gradeAnswer(item, 'walk s home').correct, false);
  assert.equal(gradeAnswer(item, 'please').correct, false);
  assert.equal(gradeAnswer(item, '').correct, false);
  assert.equal(gradeAnswer(item, '...').correct, false);
  assert.equal(gradeAnswer({ en: '' }, '').correct, false);
  assert.equal(gradeAnswer(item, 'go home '.repeat(5000)).correct, false);
});

test("an answer the learner counts as right is graded right from then on", () => {
  const item = { en: 'I am tired.', learnerAnswers: [] };
  assert.equal(gradeAnswer(item, "I'm worn out.").correct, false);
  item.learnerAnswers.push("I'm worn out.");
  assert.equal(gradeAnswer(item, 'I am worn out').correct, true);
  item.learnerAnswers = ['I feel tired.'];
  assert.equal(gradeAnswer(item, 'I feel tired').correct, true);
  assert.equal(gradeAnswer(item, 'I am worn out').correct, false);
});

gradeTable('contractions read as spelled-out words only where grammar allows, on both sides', [
  ["It's too expensive.", 'It is too expensive.', true],
  ["It's too expensive.", 'It has too expensive.', false],
  ["I'd like a refund.", 'I would like a refund.', true],
  ["I'd like a refund.", 'I had like a refund.', false],
  ["She's going to get married.", 'She is going to get married.', true],
  ["She's going to get married.", 'She has going to get married.', false],
  ["He's never been to Busan.", 'He has never been to Busan.', true],
  ["He's never been to Busan.", 'He is never been to Busan.', false],
  ["She's got a cold.", 'She has got a cold.', true],
  ["She's got a cold.", 'She is got a cold.', false],
  ["He's left.", 'He has left.', true],
  ["He's left.", 'He is left.', true],
  ["I'd already eaten.", 'I had already eaten.', true],
  ["I'd already eaten.", 'I would already eaten.', false],
  ["You'd better hurry.", 'You had better hurry.', true],
  ["You'd better hurry.", 'You would better hurry.', false],
  ["I'd come if I could.", 'I would come if I could.', true],
  ['It is too expensive.', "It's too expensive.", true],
  ['It has been a while.', "It's been a while.", true],
  ['It is been a while.', "It's been a while.", false],
  ['I had like a refund.', "I'd like a refund.", false],
  ['I had gone home.', "I'd gone home.", true],
  ['The bank is closed.', "The bank's closed.", true],
  ["The bank's closed.", 'The bank has closed.', true],
  ["Everything's fine.", 'Everything is fine.', true],
  ["My mom's a nurse.", 'My mom is a nurse.', true],
  ["It's Tom's book.", "It is Tom's book.", true],
  ["It's Tom's book.", 'It is Tom is book.', false],
  ["It's Tom's book.", 'It is Tom has book.', false],
  ["Tom's car is red.", 'Tom is car is red.', false],
  ["Let's go.", 'Let us go.', true],
  ["I can't swim.", 'I cannot swim.', true],
  ["It won't rain.", 'It will not rain.', true],
]);

gradeTable('a one-letter slip in a longer word is forgiven unless it makes another English word', [
  ['I want to receive it.', 'I want to recieve it.', true],
  ['I want to receive it.', 'I want to receeive it.', true],
  ['I want to receive it.', 'I want to receve it.', true],
  ['I want to receive it.', 'I want to reseive it.', true],
  ['My sister walks to school.', 'My sister walk to school.', false],
  ['Where are you from?', 'Where are you form?', false],
  ['I like the park.', 'I like hte park.', false],
  ['I go to the gym.', 'I go to the gmy.', false],
  ['I want to receive it.', 'I want to recive it.', true],
  ['I want to receive it.', 'I want to recevie it.', true],
  ['I want to receive it.', 'I want to reciev it.', false],
  ['Thank you very much.', 'Thank you vrey mcuh.', true],
  ['I need some information.', 'I need some informations.', false],
  ['I did my homework.', 'I did my homeworks.', false],
  ["I'm so glad you came.", "I'm so glad you camed.", false],
  ['I used to live here.', 'I usedd to live here.', true],
]);

test('a forgiven slip is reported as typed and as the answer writes it', () => {
  assert.deepEqual(gradeAnswer({ en: 'My favourite colour is blue.' }, 'My favourite colour is bleu'), {
    correct: true,
    typos: [{ typed: 'bleu', right: 'blue' }],
  });
  assert.deepEqual(gradeAnswer({ en: 'I want to receive it.' }, 'I want to receive it'), { correct: true, typos: [] });
  const spelled = gradeAnswer({ en: 'Can I borrow your pen?', accepted: ['Can I borow your pen?'] }, 'Can I borow your pen');
  assert.deepEqual(spelled, { correct: true, typos: [] });
});

gradeTable('spelling variants, compounds and numbers count without an author listing them', [
  ['My favorite color is blue.', 'My favourite colour is blue.', true],
  ['My favourite colour is blue.', 'My favorite color is blue.', true],
  ['I apologize.', 'I apologise.', true],
  ['We met at the theater center.', 'We met at the theatre centre.', true],
  ['OK, see you later.', 'Okay, see you later.', true],
  ['Okay.', 'ok', true],
  ["Let's meet at lunchtime.", "Let's meet at lunch time.", true],
  ["Let's meet at lunchtime.", "Let's meet at lunch-time.", true],
  ["Let's meet at lunch time.", "Let's meet at lunchtime.", true],
  ['Where is the check-in counter?', 'Where is the check in counter?', true],
  ['I do my homework.', 'I do my home work.', true],
  ['I exercise every day.', 'I exercise everyday.', false],
  ['It may be true.', 'It maybe true.', false],
  ['I am already here.', 'I am all ready here.', false],
  ['I have three brothers.', 'I have 3 brothers.', true],
  ['I have 3 brothers.', 'I have three brothers.', true],
  ['She is 21 years old.', 'She is twenty-one years old.', true],
  ['She is 21 years old.', 'She is twenty one years old.', true],
  ['It costs 1,500 won.', 'It costs one thousand five hundred won.', true],
  ['It is on the 3rd floor.', 'It is on the third floor.', true],
  ['It is on the 3rd floor.', 'It is on the 3th floor.', false],
  ['I have three brothers.', 'I have 4 brothers.', false],
]);
