// The page's one sound player. Everything that makes a sound goes through
// it, so starting a sound always cuts off the one before.
//
// The web view's media player cannot load the program's own address
// schemes, so every source is fetched, handed to the player as a blob:
// address and released once it is done.

const player = new Audio();
player.preload = 'auto';

// Advanced by every stop; a play that sees another value was cut off.
let seq = 0;
// The completion of the one file now loading or playing, if any.
let pending = null;

async function blobUrl(src) {
  const response = await fetch(src);
  if (!response.ok) throw new Error(`${response.status}`);
  return URL.createObjectURL(await response.blob());
}

// Resolves true when the file played to its end, false when it failed,
// was refused or was stopped.
function playFile(src) {
  return new Promise((resolve) => {
    let url = '';
    const onEnded = () => complete(true);
    const onError = () => complete(false);
    function complete(ok) {
      if (pending !== complete) return;
      pending = null;
      player.removeEventListener('ended', onEnded);
      player.removeEventListener('error', onError);
      if (url) URL.revokeObjectURL(url);
      resolve(ok);
    }
    pending = complete;
    blobUrl(src)
      .then((loaded) => {
        if (pending !== complete) {
          URL.revokeObjectURL(loaded);
          return undefined;
        }
        url = loaded;
        player.addEventListener('ended', onEnded);
        player.addEventListener('error', onError);
        player.src = url;
        return player.play();
      })
      .catch(() => complete(false));
  });
}

export function stop() {
  seq += 1;
  player.pause();
  if (pending) pending(false);
}

// Plays the sources one after another (arrays flattened one level, empty
// entries skipped). A source that cannot be played counts as played, so
// the ones after it still follow. Resolves true unless a stop or a newer
// play cut it off.
export async function play(...sources) {
  stop();
  const id = seq;
  for (const src of sources.flat()) {
    if (!src) continue;
    if (seq !== id) return false;
    await playFile(src);
  }
  return seq === id;
}
