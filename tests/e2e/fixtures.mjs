// Builders of data folders and archives for the end-to-end tests: real content files, real
// pictures and real short MP3 recordings (made once with ImageMagick, sox and lame, then cached).
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const CACHE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), 'out/.cache');

const madeDirs = [];
process.on('exit', () => {
  for (const dir of madeDirs) rmSync(dir, { recursive: true, force: true });
});

/** A fresh temporary folder, removed when the test process ends. */
export function tempDir(prefix = 'tovek-e2e-') {
  const dir = mkdtempSync(path.join(os.tmpdir(), prefix));
  madeDirs.push(dir);
  return dir;
}

// Makes `name` in the cache with `make(tmpPath)` once; concurrent test files race harmlessly
// because each writes its own temporary file and renames it into place.
function cached(name, make) {
  const target = path.join(CACHE_DIR, name);
  if (existsSync(target)) return target;
  mkdirSync(CACHE_DIR, { recursive: true });
  const work = mkdtempSync(path.join(CACHE_DIR, 'tmp-'));
  try {
    const made = make(work);
    renameSync(made, target);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
  return target;
}

/** A small PNG picture (a coloured card), path in the cache. */
export function samplePng() {
  return cached('picture.png', (work) => {
    const file = path.join(work, 'picture.png');
    execFileSync('convert', ['-size', '160x90', 'xc:#2f6fdf', '-strip', file]);
    return file;
  });
}

/** A short real MP3 (0.4 s tone), path in the cache. */
export function sampleMp3() {
  return cached('tone.mp3', (work) => {
    const wav = path.join(work, 'tone.wav');
    const mp3 = path.join(work, 'tone.mp3');
    execFileSync('sox', ['-n', '-r', '22050', '-c', '1', wav, 'synth', '0.4', 'sine', '440']);
    execFileSync('lame', ['--quiet', '-b', '32', wav, mp3]);
    return mp3;
  });
}

/** "Unit01" for an identifier with a number, else the identifier itself. */
export function unitFileStem(id) {
  const match = /\d+/.exec(id);
  return match ? `Unit${String(Number(match[0])).padStart(2, '0')}` : id;
}

/**
 * Writes a data folder: data/toc.json, data/units.json and, unless switched off, images/UnitNN.png
 * and mp3/UnitNN_S.mp3 for every sentence. `units`: [{ id, title, video, sentences: [{ ko, en }] }].
 * Returns `dir`.
 */
export function writeDataFolder(dir, { units = [], images = true, audio = true } = {}) {
  mkdirSync(path.join(dir, 'data'), { recursive: true });
  const toc = {};
  const content = {};
  for (const unit of units) {
    toc[unit.id] = { 제목: unit.title ?? '', 강의영상: unit.video ?? '' };
    content[unit.id] = (unit.sentences ?? []).map(({ ko, en }) => ({ [ko]: en }));
  }
  writeFileSync(path.join(dir, 'data/toc.json'), JSON.stringify(toc, null, 2));
  writeFileSync(path.join(dir, 'data/units.json'), JSON.stringify(content, null, 2));
  if (images) {
    mkdirSync(path.join(dir, 'images'), { recursive: true });
    for (const unit of units) {
      copyFileSync(samplePng(), path.join(dir, 'images', `${unitFileStem(unit.id)}.png`));
    }
  }
  if (audio) {
    mkdirSync(path.join(dir, 'mp3'), { recursive: true });
    for (const unit of units) {
      (unit.sentences ?? []).forEach((_, i) => {
        copyFileSync(sampleMp3(), path.join(dir, 'mp3', `${unitFileStem(unit.id)}_${i + 1}.mp3`));
      });
    }
  }
  return dir;
}

/**
 * Makes a ZIP archive with the real `zip` tool and returns its path (`dir` + ".zip").
 * `files` is either an object { "data/toc.json": text or Buffer, ... } written into `dir` first,
 * or an array of paths inside `dir`; omitted, the whole of `dir` is archived.
 */
export function makeZip(dir, files) {
  let names = ['.'];
  if (Array.isArray(files)) {
    names = files;
  } else if (files) {
    for (const [name, body] of Object.entries(files)) {
      mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
      writeFileSync(path.join(dir, name), body);
    }
    names = Object.keys(files);
  }
  const archive = `${dir.replace(/\/+$/, '')}.zip`;
  rmSync(archive, { force: true });
  execFileSync('zip', ['-q', '-r', '-X', archive, ...names], { cwd: dir });
  return archive;
}
