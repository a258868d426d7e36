// Runs the program from a copy in a folder of its own. The program installs a TovekData.zip
// that lies beside it into every fresh data folder, so a build that made the shipped archive
// would otherwise change what these tests start with; a private folder also lets a test put
// an archive of its own beside the program to exercise the first start.
import { copyFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { tempDir } from './fixtures.mjs';

const REPO_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export const programDir = tempDir('tovek-program-');
const program = path.join(programDir, 'tovek-english');
copyFileSync(path.resolve(REPO_DIR, process.env.TOVEK_BIN ?? 'build/tovek-english'), program);

// The harness reads the program's path once, when it is first imported.
process.env.TOVEK_BIN = program;
export const { startApp, callHost } = await import('./harness.mjs');

/** Where the first start looks for the shipped archive. */
export const shippedArchivePath = path.join(programDir, 'TovekData.zip');
