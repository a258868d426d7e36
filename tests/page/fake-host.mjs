// A stand-in for the window's script interface: records every message and
// answers commands from a table the test fills in, the way the real host
// resolves with JSON text or rejects with an Error carrying its message.
// `texts` holds answers given as the exact text the host would send;
// `handlers` answers a command with a function of its arguments.
export function installFakeHost() {
  const host = { sent: [], shellSent: [], answers: {}, texts: {}, handlers: {} };
  globalThis.webkit = {
    messageHandlers: {
      tovek: {
        postMessage(message) {
          host.sent.push(message);
          if (message.cmd in host.texts) return Promise.resolve(host.texts[message.cmd]);
          if (message.cmd in host.handlers) {
            try {
              return Promise.resolve(JSON.stringify(host.handlers[message.cmd](message.args)));
            } catch (err) {
              return Promise.reject(err);
            }
          }
          const answer = host.answers[message.cmd];
          if (answer instanceof Error) return Promise.reject(answer);
          if (answer === undefined) return Promise.reject(new Error(`unknown command ${message.cmd}`));
          return Promise.resolve(JSON.stringify(answer));
        },
      },
      tovekShell: {
        postMessage(message) {
          host.shellSent.push(message);
          return Promise.resolve(JSON.stringify(message.op === "pickZip" ? "/tmp/more.zip" : null));
        },
      },
    },
  };
  return host;
}

// The learner's own right answers, kept as the host keeps them: once per
// sentence and answer (trimmed), oldest first, with the time they were kept.
export function serveLearnerAnswers(host, now = () => 1797408000000) {
  const kept = [];
  const same = (a, b) => a.unit === b.unit && a.korean === b.korean && a.english === b.english && a.answer === b.answer;
  host.handlers.get_learner_answers = () => kept;
  host.handlers.accept_answer = ({ unit, korean, english, answer }) => {
    const entry = { unit, korean, english, answer: answer.trim(), addedAt: now() };
    if (entry.answer === "") throw new Error("빈 답은 남길 수 없습니다.");
    const found = kept.find((e) => same(e, entry));
    if (found) return found;
    kept.push(entry);
    return entry;
  };
  host.handlers.remove_learner_answer = (args) => {
    const index = kept.findIndex((e) => same(e, args));
    if (index >= 0) kept.splice(index, 1);
    return { removed: index >= 0 };
  };
  return kept;
}
