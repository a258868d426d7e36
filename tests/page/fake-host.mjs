// A stand-in for the window's script interface: records every message and
// answers commands from a table the test fills in, the way the real host
// resolves with JSON text or rejects with an Error carrying its message.
// `texts` holds answers given as the exact text the host would send.
export function installFakeHost() {
  const host = { sent: [], shellSent: [], answers: {}, texts: {} };
  globalThis.webkit = {
    messageHandlers: {
      tovek: {
        postMessage(message) {
          host.sent.push(message);
          if (message.cmd in host.texts) return Promise.resolve(host.texts[message.cmd]);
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
