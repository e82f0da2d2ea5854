// The page's half of the program's calls to it (platform/web/page_calls.h), one object for each
// run of the program: the canvas, the key queue, the storage's synchronisation, the lock, the
// printouts and the screen's text.
import {kPackedNothing, kPackedQuit} from './shared_constants.js';
import {showPrintout} from './printouts.js';
import {putRows, setState} from './screen.js';
import {showScreenText} from './screen_text.js';
import {synchronise} from './storage.js';

// Figures for bench/web_bench.py: milliseconds from each keydown (or tap) the program took to the
// canvas it changed, from the navigation to the first frame, and the program's memory. Nothing in
// the page reads them.
export const figures = {keyToCanvasMs: [], firstFrameMs: null, programMemoryBytes: 0};
window.peoplexFigures = figures;

// Settled at the program's first frame: what the page can do later waits for it.
let frameShown;
export const firstFrame = new Promise(resolve => { frameShown = resolve; });

// Puts a packed key into the run's queue (a quit request before the keys typed ahead, as the
// program's own queue takes it first) and wakes the run's key wait.
export function queueKey(run, packed) {
  if (packed === kPackedQuit) run.keys.unshift(packed); else run.keys.push(packed);
  setState('busy');
  if (run.wake) {
    const wake = run.wake;
    run.wake = null;
    wake();
  }
}

export function pageCalls(run) {
  return {
    // Asked when the program opens its data file, by then the lock is settled.
    get lockHeld() { return Boolean(run.release); },
    present(rgba, topPx, rows) {
      putRows(rgba, topPx, rows);
      const now = performance.now();
      if (figures.firstFrameMs === null) {
        figures.firstFrameMs = now;
        frameShown();
      }
      if (run.keyAt !== null) figures.keyToCanvasMs.push(now - run.keyAt);
      run.keyAt = null;
    },
    takeKey() { return run.keys.length > 0 ? run.keys.shift() : kPackedNothing; },
    keyArrived() {
      if (run.keys.length > 0) return Promise.resolve();
      setState('waiting');
      return new Promise(resolve => { run.wake = resolve; });
    },
    syncStorage() { return synchronise(run.module, false).then(done => (done ? 1 : 0)); },
    screenText(lines) { showScreenText(lines); },
    printoutPart(text) { run.printout.push(text); },
    printoutEnd() {
      showPrintout(run.printout.join(''));
      run.printout = [];
    },
  };
}
