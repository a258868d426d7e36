// The shipped sentences graded as the page grades them, with every sentence
// their answer patterns stand for (listed by the archive's own expander):
// fair answers learners give must count, and a near miss must not.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { isCorrect } from '../../src/js/logic.js';

const DATA = fileURLToPath(new URL('../../data/', import.meta.url));

// Every sentence each shipped sentence's answers stand for; the expander
// exits with the unit, sentence and position of any malformed pattern.
function expandShippedAnswers() {
  const run = spawnSync('python3', [`${DATA}tools/answer_patterns.py`, 'expand', `${DATA}units`], {
    encoding: 'utf8',
    maxBuffer: 64 * 1024 * 1024,
  });
  assert.equal(run.status, 0, `the answer patterns do not all parse: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

const EXPANDED = expandShippedAnswers();

const sentence = (unit, number) => {
  const source = JSON.parse(readFileSync(`${DATA}units/Unit${unit}.json`));
  const [, en, answers = []] = source.sentences[number - 1];
  return { en, answers, accepted: EXPANDED[`Unit${unit}`][String(number)] ?? [] };
};

const grade = (unit, number, answer) => {
  const { en, accepted } = sentence(unit, number);
  return isCorrect(answer, en, accepted);
};

test('every answer pattern of the shipped sentences parses and stands for some sentence', () => {
  for (let unit = 1; unit <= 12; unit += 1) {
    const key = String(unit).padStart(2, '0');
    const { sentences } = JSON.parse(readFileSync(`${DATA}units/Unit${key}.json`));
    sentences.forEach(([, , answers], index) => {
      if (!answers) return;
      const listed = EXPANDED[`Unit${key}`][String(index + 1)];
      assert.ok(listed.length >= answers.length, `Unit${key} #${index + 1} stands for too few sentences`);
    });
  }
});

// Slips that nesting is meant to prevent, checked on every sentence the
// patterns stand for: "please" twice, a word said twice in a row, and an
// article that does not fit the next word or follows "any".
test('no sentence the shipped patterns stand for has a mechanical slip', () => {
  const slips = [];
  for (const [unit, table] of Object.entries(EXPANDED)) {
    for (const [number, listed] of Object.entries(table)) {
      for (const text of listed) {
        const words = text.toLowerCase().match(/[a-z']+/g);
        const slipped =
          words.filter((word) => word === 'please').length > 1 ||
          text.split(',').some((part) => /\b([a-z']+) \1\b/i.test(part)) ||
          /\ba [aeio]|\ban (?!hour|honest|heir|sms)[^aeiou]|\bany an?\b/i.test(text);
        if (slipped) slips.push(`${unit} #${number}: ${text}`);
      }
    }
  }
  assert.deepEqual(slips, []);
});

test('fair answers to the shipped sentences count, near misses do not', () => {
  const cases = [
    ['01', 4, 'I do not eat breakfast.', true],
    ['02', 1, 'I am a high school student.', true],
    ['02', 6, 'My teacher is very kind.', true],
    ['02', 6, 'Our teacher is very kind.', true],
    ['01', 6, 'My mom cooks every evening.', true],
    ['02', 2, 'Science is my favorite subject.', true],
    ['01', 3, 'My little sister walks to school.', true],
    ['01', 10, 'I read a book before going to bed.', true],
    ['03', 8, "I'll take this.", true],
    ['03', 12, 'I want a refund.', true],
    ['03', 12, 'I would like a refund.', true],
    ['09', 4, 'Wait a moment, please.', true],
    ['12', 1, 'Go straight ahead.', true],
    ['12', 14, 'Is there a bathroom in this building?', true],
    ['07', 15, 'May I help you?', true],
    ['11', 3, 'I have never eaten sushi.', true],
    ['11', 11, 'He has never tried Korean food.', true],
    ['11', 11, "He's never eaten Korean food.", true],
    ['06', 7, 'It will rain tomorrow.', true],
    ['06', 12, 'I will never give up.', true],
    ['01', 4, 'I do eat breakfast.', false],
    ['03', 8, 'I take this.', false],
    ['12', 14, 'Is there a bathroom in this build?', false],
    ['11', 3, 'I never eaten sushi.', false],
  ];
  for (const [unit, number, answer, right] of cases) {
    assert.equal(grade(unit, number, answer), right, `Unit${unit} #${number}: ${answer}`);
  }
});

// Per sentence: two fair answers the patterns must accept, then two answers
// they must reject (ungrammatical, or meaning something else). The fair ones
// exercise the patterns' classes: word order, optional words, determiners,
// modals, future forms, synonyms, British words and unpinned subjects.
const PATTERN_TABLE = [
  ['01', 1, ['Every morning I have a cup of coffee.', 'I have coffee every morning.'],
    ['I drink a coffee every mornings.', 'Every morning I drink coffee every morning.']],
  ['01', 2, ['I take the bus to work.', 'I commute to the office on the bus.'],
    ['I go to work by the bus.', 'I take bus to work.']],
  ['01', 7, ['On weekends, I clean up my room.', 'I clean my room at the weekend.'],
    ['I clean my room in weekend.', 'I cleaned my room last weekend.']],
  ['01', 10, ['Before I go to bed, I read books.', 'I read before going to sleep.'],
    ['I read a book after bed.', 'I read a books before bed.']],
  ['01', 15, ['At the weekend my family watch films.', 'Our family watches a movie on weekends.'],
    ['My family watched movies last weekend.', 'My family watch movie on weekend.']],
  ['02', 2, ['Science is my favorite subject.', 'I like science best.'],
    ['My favorite subject is math.', 'Science is my favorite subjects.']],
  ['02', 5, ['Today we have lots of homework.', "There's a lot of homework today."],
    ['I have a lot of homeworks today.', 'I had a lot of homework yesterday.']],
  ['02', 8, ['Tomorrow I have an English exam.', "We've got an English test tomorrow."],
    ['I had an English test yesterday.', 'I have a English test tomorrow.']],
  ['02', 10, ['At lunchtime we play football.', 'We play soccer during our lunch break.'],
    ['We play soccer at dinner.', 'We plays soccer at lunchtime.']],
  ['02', 12, ['If you have any questions, please put your hand up.', 'Please raise your hand if you have a question.'],
    ['Raise your hand if you has a question.', 'Raise your hand if you had a question.']],
  ['03', 3, ['Have you got this in another color?', 'Does it come in other colors?'],
    ['Do you have this in different color?', 'Do you have this in a same color?']],
  ['03', 4, ['Could I try this one on?', 'Is it all right if I try it on?'],
    ['Can I try on it?', 'Can you try it on?']],
  ['03', 8, ["I'll go with this one.", 'I will have this.'],
    ['I take this one.', "I'll took this one."]],
  ['03', 12, ['I want my money back.', 'I would like to get a refund.'],
    ["I'd like refund.", 'I want to a refund.']],
  ['04', 1, ['May I see your passport, please?', 'Would you please show me your passport?'],
    ['Could you please show me your passport, please?', 'Could you show your passport me?']],
  ['04', 3, ["I'll be staying for one week.", "We're staying a week."],
    ['I stayed for a week.', "I'm going to stay for a weeks."]],
  ['04', 9, ['Would you mind taking a photo of us?', 'Can you take our picture, please?'],
    ['Could you please take a picture of us, please?', 'Could you take a picture of me?']],
  ['04', 14, ['Can you get me a cab?', 'Could you please call a taxi for me?'],
    ['Could you call me taxi?', 'Could you take me a taxi?']],
  ['05', 1, ['Yesterday I met up with some friends.', 'I saw my friend yesterday.'],
    ['I meet a friend yesterday.', 'I met a friend tomorrow.']],
  ['05', 13, ['When I was a kid, I learnt to swim.', 'I learned how to swim as a child.'],
    ['I learned to swimming when I was young.', 'I learned to swim when I am young.']],
  ['05', 15, ['Sorry for being late to the party.', "Sorry I'm late for the party."],
    ['Sorry I was late for party.', "I'm sorry I was early for the party."]],
  ['06', 1, ["Next month I'm planning to learn how to drive.", "I'll learn to drive next month."],
    ['I learned to drive last month.', "I'm going to learning to drive next month."]],
  ['06', 2, ["This summer we're visiting Jeju.", 'We plan to go to Jeju Island this summer.'],
    ['We went to Jeju Island last summer.', "We're going to visit to Jeju Island this summer."]],
  ['06', 5, ["I'll give you a call tonight.", 'Tonight I will phone you.'],
    ['I called you tonight.', "I'll call you tomorrow."]],
  ['06', 15, ["Don't worry, it'll all work out.", "Don't worry. Everything is going to be all right."],
    ["Don't worry. Everything was fine.", "Don't worry. Everything will fine."]],
  ['07', 15, ['Shall I help you?', 'Would you like me to help?'],
    ['Can you help me?', 'May I helping you?']],
  ['08', 1, ['My big brother is taller than I am.', 'My brother is taller than me.'],
    ['My older brother is tall than me.', 'My older brother is shorter than me.']],
  ['08', 14, ['The exam was easier than I expected.', 'That test was easier than expected.'],
    ['The test was easy than I thought.', 'The test was harder than I thought.']],
  ['09', 3, ['Would you mind speaking a bit more slowly?', 'Could you talk slower, please?'],
    ['Could you speak more slow?', 'Could you speak more quickly?']],
  ['09', 4, ['Hold on a second, please.', 'Just a minute.'],
    ['Please wait a moment, please.', 'Wait for moment.']],
  ['09', 10, ['Could you repeat that, please?', 'Can you say it one more time?'],
    ['Could you said that again?', 'Could you say that later?']],
  ['09', 15, ['Could you switch the air conditioning on?', 'Can you please turn on the AC?'],
    ['Can you turn off the air conditioner?', 'Can you turn on the air conditioner on?']],
  ['10', 8, ['Pleased to meet you.', "It's a pleasure to meet you."],
    ['Nice to meeting you.', 'Nice to met you.']],
  ['11', 7, ["I didn't finish my homework yet.", "I still haven't done all of my homework."],
    ["I didn't finish my homework.", "I haven't finish my homework yet."]],
  ['11', 2, ['Have you ever been overseas?', 'Have you visited another country?'],
    ['Have you ever go abroad?', 'Did you go abroad yesterday?', 'Have you gone abroad?']],
  ['11', 13, ['Have you ever flown on an airplane?', 'Have you ever traveled by air?'],
    ['Have you ever been on plane?', 'Have you ever flew on a plane?']],
  ['12', 3, ['At the second set of lights, turn right.', 'Take a right at the second traffic light.'],
    ['Turn left at the second traffic light.', 'Turn right at second traffic light.']],
  ['12', 12, ["We're lost.", "I've lost my way."],
    ['I lost.', "I'm losing."]],
  // Polite wrappers, intensifiers with feelings, natural progressive and
  // perfect forms, other constructions for the same meaning, and "we" for a team.
  ['01', 12, ["I'm working from home.", 'I work remotely.'],
    ['I worked from home.', 'I am work from home.']],
  ['02', 4, ["I'm studying at the library.", 'I study in the library.'],
    ['I studied at the library.', "I'm study at the library."]],
  ['03', 15, ['What time do you close?', 'What time does this shop shut?'],
    ['What time does this store open?', 'What time do this store close?']],
  ['04', 7, ['Excuse me, could you tell me how to get to the train station?', 'Which way is the train station?'],
    ['Could you tell me how to got to the train station?', 'How do I get to the bus station?']],
  ['05', 9, ['We won the game.', 'Our team won the match.'],
    ['We win the game.', 'Our team lost the game.']],
  ['05', 12, ['He never called me.', "He didn't give me a call."],
    ['He never call me.', 'He called me.']],
  ['06', 11, ["I'll give you a hand.", 'Let me help you out.'],
    ['I helped you.', "I'll help me."]],
  ['07', 5, ['What do you do for fun?', 'What do you like to do in your free time?'],
    ['What did you do for fun?', 'What do you do for work?']],
  ['07', 12, ["Who's the owner of this bag?", 'Who owns this bag?'],
    ['Who is the owner of this car?', 'Who own this bag?']],
  ['07', 13, ['What day is your birthday?', "When's your birthday?"],
    ['When was your birthday?', 'What day is my birthday?']],
  ['09', 1, ['Could you open the window for me?', 'Excuse me, would you mind opening the window?'],
    ['Could you close the window for me?', 'Could you opened the window for me?']],
  ['10', 1, ["I'm feeling really happy today.", "I'm super happy today."],
    ['I was really happy yesterday.', "I'm really sad today."]],
  ['10', 7, ['I miss you so much.', 'I really miss you.'],
    ['I missed you.', 'I miss me.']],
  ['11', 1, ['I visited Jeju Island once.', "I've been to Jeju before."],
    ['I go to Jeju Island.', 'I have went to Jeju Island.']],
  ['12', 4, ['The bank is right next to the post office.', 'The bank is next door to the post office.'],
    ['The bank is across from the post office.', 'The bank is next the post office.']],
  ['12', 7, ["It's within walking distance.", 'You can get there on foot.'],
    ["You can't walk there.", 'You could walked there.']],
  ['12', 14, ['Are there any restrooms in this building?', 'Excuse me, does this building have a bathroom?'],
    ['Are there any restroom in this building?', 'Is there a restroom in that building?']],
  ['04', 15, ['I had a lot of fun on my trip.', 'We really enjoyed our trip.'],
    ['We enjoyed my trip a lot.', 'I really enjoy my trip.']],
  ['05', 1, ['We met up with some friends yesterday.', 'I hung out with my friends yesterday.'],
    ['We met my friends yesterday.', 'I hang out with my friends yesterday.']],
  ['09', 13, ["I'd like a glass of water, please.", 'Could I have some water?'],
    ['Could I have a glass of juice?', 'Could I had a glass of water?']],
];

test('answer patterns accept the fair answers of a table and reject its wrong ones', () => {
  for (const [unit, number, fair, wrong] of PATTERN_TABLE) {
    for (const answer of fair) assert.ok(grade(unit, number, answer), `Unit${unit} #${number} rejects: ${answer}`);
    for (const answer of wrong) assert.ok(!grade(unit, number, answer), `Unit${unit} #${number} accepts: ${answer}`);
  }
});
