// A stand-in for the window's script interface: records every message and
// answers commands from a table the test fills in, the way the real host
// resolves with a JSON value or rejects with an Error carrying its message.
export function installFakeHost() {
  const host = { sent: [], shellSent: [], answers: {} };
  globalThis.webkit = {
    messageHandlers: {
      tovek: {
        postMessage(message) {
          host.sent.push(message);
          const answer = host.answers[message.cmd];
          if (answer instanceof Error) return Promise.reject(answer);
          if (answer === undefined) return Promise.reject(new Error(`unknown command ${message.cmd}`));
          return Promise.resolve(structuredClone(answer));
        },
      },
      tovekShell: {
        postMessage(message) {
          host.shellSent.push(message);
          return Promise.resolve(message.op === "pickZip" ? "/tmp/more.zip" : null);
        },
      },
    },
  };
  return host;
}
