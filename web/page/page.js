// The page around Peoplex, its start-up: starts the program on the data folder kept in the
// browser's storage, shows its screen in the canvas, passes the keyboard to it, and sets up the
// buttons that bring the data file in and out. The program itself and its key translation are in
// the WebAssembly module; the page only moves bytes and keeps its state on the canvas (data-state).
import {isButtonBusy, setUpDataButtons} from './data_buttons.js';
import {listenForKeys} from './keys.js';
import {setUpTouch} from './touch.js';
import {figures, firstFrame, pageCalls, queueKey} from './page_calls.js';
import {canvas, clearConsole, keepScreenFitted, say, setState, writeConsole} from './screen.js';
import {kPackedQuit} from './shared_constants.js';
import {exists, kBeforeOpening, kDataFolder, mountStorage, placeRunTimeFiles, setLeaving, storageRefusal,
  takeInPendingCopy, takeLock} from './storage.js';

const restartButton = document.getElementById('restart');
const restoreButton = document.getElementById('restore-file');

// The run of the program now on the screen; null before the first start.
let run = null;

// The program's code is fetched and compiled once, as the page loads, while the lock is asked for
// and the storage opened; every start (and "Start again") instantiates it afresh.
const programCode = WebAssembly.compileStreaming(fetch('peoplex.wasm'));

function instantiateProgram(imports, receive) {
  programCode.then(code => WebAssembly.instantiate(code, imports).then(instance => receive(instance, code)))
      .catch(error => writeConsole('Peoplex cannot start in this page: ' + error.message));
  return {};
}

function programEnded(thisRun, status) {
  if (thisRun.ended) return;
  thisRun.ended = true;
  if (thisRun.release) thisRun.release();
  canvas.dataset.exitStatus = String(status);
  setState('ended');
  restartButton.hidden = false;
  say(('Peoplex has ended: "Start again" starts it once more. ' + storageRefusal.text).trim());
}

async function startProgram() {
  restartButton.hidden = true;
  say('');
  storageRefusal.text = '';
  // Counts the starts of this page, so that one can tell a new run from the last.
  canvas.dataset.run = String(Number(canvas.dataset.run || 0) + 1);
  clearConsole();
  delete canvas.dataset.exitStatus;
  setState('busy');
  const thisRun = {keys: [], wake: null, ended: false, release: undefined, printout: [], module: null, keyAt: null};
  run = thisRun;
  const lock = takeLock();
  try {
    const [release, module] = await Promise.all([lock, createPeoplex({
      page: pageCalls(thisRun),
      instantiateWasm: instantiateProgram,
      print: writeConsole,
      // The lines for the person at a terminal (why something failed, where a printout went) are
      // shown too, with the data folder's own path left out.
      printErr: text => writeConsole(text.split(kDataFolder + '/').join('')),
      onExit: status => programEnded(thisRun, status),
      onAbort: () => programEnded(thisRun, 'abort'),
    })]);
    thisRun.release = release;
    thisRun.module = module;
    figures.programMemoryBytes = module.HEAPU8.length;
    await mountStorage(thisRun.module);
    // A second tab touches nothing: the files are placed only by the tab that holds the lock.
    if (release) {
      await takeInPendingCopy(thisRun.module);
      await placeRunTimeFiles(thisRun.module);
    }
    restoreButton.hidden = !exists(thisRun.module, kBeforeOpening);
    canvas.focus();
    thisRun.module.callMain([]);
  } catch (error) {
    if (!thisRun.ended) {
      writeConsole('Peoplex cannot start in this page: ' + error.message);
      programEnded(thisRun, 'failed');
    }
    lock.then(release => { if (release) release(); });
  }
}

function running() { return run !== null && !run.ended; }

listenForKeys(() => (running() ? run : null));
setUpTouch(() => (running() && run.module !== null ? run : null));
// Leaving the page (hidden, closed, reloaded, another address) asks the program to quit, as the
// window's close does: it saves as its Quit does, the file is kept at once in a synchronous copy
// and its write into the storage started. The quit is taken at the program's next key wait, at
// once when it waits for a key. Back on the page, a program that ended so starts again.
function leavePage() {
  setLeaving(true);
  if (!running() || run.quitAsked) return;
  run.quitAsked = true;
  queueKey(run, kPackedQuit);
}

function backOnPage() {
  setLeaving(false);
  if (run !== null && run.ended && run.quitAsked && !isButtonBusy()) startProgram();
}

document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') leavePage(); else backOnPage();
});
window.addEventListener('pagehide', leavePage);
window.addEventListener('beforeunload', leavePage);
window.addEventListener('pageshow', event => { if (event.persisted) backOnPage(); });
restartButton.addEventListener('click', () => { if (!running() && !isButtonBusy()) startProgram(); });
setUpDataButtons({running, start: startProgram});

// The program's end unwinds its stack with an exception, which reaches the page from the key wait
// it resumed in: it is the end, already handled by onExit, not an error.
window.addEventListener('error', event => {
  if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
});

// The service worker, which fetches the whole site for offline use, only once the program shows
// its first frame, so that a first visit fetches little before it.
if ('serviceWorker' in navigator) {
  firstFrame.then(() => navigator.serviceWorker.register('service-worker.js')).catch(() => {});
}
keepScreenFitted();
startProgram();
