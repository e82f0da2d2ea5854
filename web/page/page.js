// The page around Peoplex: starts the program on the data folder kept in the browser's storage,
// shows its screen in the canvas, passes the keyboard to it, and offers the buttons that bring the
// data file in and out. The program itself and its key translation are in the WebAssembly module;
// here the page only moves bytes and keeps its state on the canvas (data-state).
'use strict';

const kDataFolder = '/peoplex';
const kDataFile = kDataFolder + '/peoplex.dat';
const kProgramFiles = ['EGAVGA.BGI', 'TRIP.CHR', 'LITT.CHR'];
const kLockName = 'peoplex.dat';
const kScreenWidthPx = 640;
const kScreenHeightPx = 480;
const kPackedNothing = -1;
const kPackedFullscreen = -3;
const kKeyTextBytes = 64;
const kRecordBytes = 104;

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', {alpha: false});
const consoleElement = document.getElementById('console');
const statusElement = document.getElementById('status');
const reportElement = document.getElementById('report');
const printoutElement = document.getElementById('printout');
const restartButton = document.getElementById('restart');

// The run of the program now on the screen; null before the first start.
let run = null;
// Figures for bench/web_bench.py: milliseconds from each keydown the program took to the canvas it
// changed, and from the navigation to the first frame. Nothing in the page reads them.
const figures = {keyToCanvasMs: [], firstFrameMs: null};
window.peoplexFigures = figures;
// Set while a button's work (a copy in or out, an import) is under way.
let buttonBusy = false;

function setState(state) { canvas.dataset.state = state; }

function say(text) { statusElement.textContent = text; }

// ---- The screen ----

// The largest whole CSS scale at which the screen fits the area; at least 1.
function fitScreen() {
  const area = document.getElementById('screen-area');
  const scale = Math.max(1, Math.floor(Math.min(area.clientWidth / kScreenWidthPx, area.clientHeight / kScreenHeightPx)));
  canvas.style.width = (kScreenWidthPx * scale) + 'px';
  canvas.style.height = (kScreenHeightPx * scale) + 'px';
}
window.addEventListener('resize', fitScreen);

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    document.getElementById('screen-area').requestFullscreen().catch(() => {});
  }
}

// The program's console lines, without the terminal's colour and cursor sequences.
function writeConsole(text) {
  consoleElement.textContent += text.replace(/\x1b\[[0-9;]*[A-Za-z]/g, '') + '\n';
}

// ---- The browser's storage and lock ----

function synchronise(module, populate) {
  return new Promise(resolve => module.FS.syncfs(populate, error => resolve(!error)));
}

// Mounts the data folder of the browser's storage in `module` and loads what it holds.
async function mountStorage(module) {
  module.FS.mkdir(kDataFolder);
  module.FS.mount(module.FS.filesystems.IDBFS, {}, kDataFolder);
  if (!await synchronise(module, true)) throw new Error('the browser\'s storage cannot be read');
  module.FS.chdir(kDataFolder);
}

// The driver and font files, which the program reads from its folder; written only when they are
// missing or differ, so the storage changes only when the site does.
const programFiles = Promise.all(kProgramFiles.map(name =>
  fetch(name).then(response => {
    if (!response.ok) throw new Error(name + ' cannot be loaded');
    return response.arrayBuffer();
  }).then(bytes => [name, new Uint8Array(bytes)])));

async function placeProgramFiles(module) {
  let changed = false;
  for (const [name, bytes] of await programFiles) {
    const path = kDataFolder + '/' + name;
    let same = false;
    try {
      const old = module.FS.readFile(path);
      same = old.length === bytes.length && old.every((byte, i) => byte === bytes[i]);
    } catch (error) {
      same = false;
    }
    if (!same) {
      module.FS.writeFile(path, bytes);
      changed = true;
    }
  }
  if (changed) await synchronise(module, false);
}

// The browser's lock on the data file, held until the returned function is called; null when
// another tab holds it. A page just reloaded may still hold it for a moment, so the request waits
// a little before it counts as refused. Without the lock service (a page served insecurely) there
// is no lock.
const kLockPatienceMs = 1500;

function takeLock() {
  if (!navigator.locks) return Promise.resolve(() => {});
  return new Promise(resolve => {
    const patience = new AbortController();
    const timer = setTimeout(() => patience.abort(), kLockPatienceMs);
    navigator.locks.request(kLockName, {signal: patience.signal}, () => {
      clearTimeout(timer);
      return new Promise(release => resolve(release));
    }).catch(() => resolve(null));
  });
}

// ---- The program ----

// The program's code is fetched and compiled once, as the page loads, while the lock is asked for
// and the storage opened; every start (and "Start again") instantiates it afresh.
const programCode = WebAssembly.compileStreaming(fetch('peoplex.wasm'));

function instantiateProgram(imports, receive) {
  programCode.then(code => WebAssembly.instantiate(code, imports).then(instance => receive(instance, code)))
      .catch(error => writeConsole('Peoplex cannot start in this page: ' + error.message));
  return {};
}

function pageInterface(thisRun) {
  return {
    // Asked when the program opens its data file, by then the lock is settled.
    get lockHeld() { return Boolean(thisRun.release); },
    present(rgba, topPx, rows) {
      const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      context.putImageData(new ImageData(pixels, kScreenWidthPx, rows), 0, topPx);
      const now = performance.now();
      if (figures.firstFrameMs === null) figures.firstFrameMs = now;
      if (thisRun.keyAt !== null) figures.keyToCanvasMs.push(now - thisRun.keyAt);
      thisRun.keyAt = null;
    },
    takeKey() { return thisRun.keys.length > 0 ? thisRun.keys.shift() : kPackedNothing; },
    keyArrived() {
      if (thisRun.keys.length > 0) return Promise.resolve();
      setState('waiting');
      return new Promise(resolve => { thisRun.wake = resolve; });
    },
    syncStorage() { return synchronise(thisRun.module, false).then(done => (done ? 1 : 0)); },
    printoutPart(text) { thisRun.printout.push(text); },
    printoutEnd() {
      showPrintout(thisRun.printout.join(''));
      thisRun.printout = [];
    },
  };
}

function programEnded(thisRun, status) {
  if (thisRun.ended) return;
  thisRun.ended = true;
  if (thisRun.release) thisRun.release();
  canvas.dataset.exitStatus = String(status);
  setState('ended');
  restartButton.hidden = false;
}

async function startProgram() {
  restartButton.hidden = true;
  say('');
  // Counts the starts of this page, so that one can tell a new run from the last.
  canvas.dataset.run = String(Number(canvas.dataset.run || 0) + 1);
  consoleElement.textContent = '';
  delete canvas.dataset.exitStatus;
  setState('busy');
  const thisRun = {keys: [], wake: null, ended: false, release: undefined, printout: [], module: null, keyAt: null};
  run = thisRun;
  const lock = takeLock();
  try {
    const [release, module] = await Promise.all([lock, createPeoplex({
      page: pageInterface(thisRun),
      instantiateWasm: instantiateProgram,
      print: writeConsole,
      // The lines for the person at a terminal (why something failed, where a printout went) name
      // the page's own paths: they go to the browser's developer console instead.
      printErr: text => console.warn(text),
      onExit: status => programEnded(thisRun, status),
      onAbort: () => programEnded(thisRun, 'abort'),
    })]);
    thisRun.release = release;
    thisRun.module = module;
    await mountStorage(thisRun.module);
    // A second tab touches nothing: the files are placed only by the tab that holds the lock.
    if (release) await placeProgramFiles(thisRun.module);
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

canvas.addEventListener('keydown', event => {
  if (!running() || run.module === null) return;
  const module = run.module;
  module.stringToUTF8(event.key, module._PeoplexKeyText(), kKeyTextBytes);
  module.stringToUTF8(event.code, module._PeoplexCodeText(), kKeyTextBytes);
  const flags = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) |
      (event.getModifierState('AltGraph') ? 4 : 0) | (event.shiftKey ? 8 : 0) | (event.repeat ? 16 : 0);
  const packed = module._PeoplexTranslateKey(flags);
  if (packed === kPackedNothing) return;
  event.preventDefault();
  if (packed === kPackedFullscreen) {
    toggleFullscreen();
    return;
  }
  run.keys.push(packed);
  run.typed = true;
  run.keyAt = performance.now();
  setState('busy');
  if (run.wake) {
    const wake = run.wake;
    run.wake = null;
    wake();
  }
});
canvas.addEventListener('mousedown', () => canvas.focus());
// Leaving the page ends the program where it stands, without the save its Quit makes: once keys
// were typed, the browser asks first (a tab's close cannot wait for the program to quit).
window.addEventListener('beforeunload', event => {
  if (running() && run.typed) {
    event.preventDefault();
    event.returnValue = '';
  }
});
restartButton.addEventListener('click', () => { if (!running() && !buttonBusy) startProgram(); });

// ---- The printout ----

function download(name, bytes, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type}));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// Each printout gets its entry, the newest last: its text to save or print, and the text shown.
function showPrintout(text) {
  if (printoutElement.hidden) {
    printoutElement.replaceChildren();
    const heading = document.createElement('p');
    heading.textContent = 'Printouts on LPT1:';
    printoutElement.append(heading);
  }
  const entry = document.createElement('div');
  entry.className = 'printout';
  const save = document.createElement('a');
  save.href = URL.createObjectURL(new Blob([text], {type: 'text/plain;charset=utf-8'}));
  save.download = 'peoplex-printout.txt';
  save.textContent = 'Save peoplex-printout.txt';
  const print = document.createElement('button');
  print.type = 'button';
  print.textContent = 'Print';
  print.addEventListener('click', () => printText(text));
  const shown = document.createElement('pre');
  shown.textContent = text;
  entry.append(save, print, shown);
  printoutElement.append(entry);
  printoutElement.hidden = false;
}

function printText(text) {
  const sheet = window.open('', '_blank');
  if (!sheet) {
    say('The browser blocked the print page: allow pop-ups for this site.');
    return;
  }
  const pre = sheet.document.createElement('pre');
  pre.style.font = '12px monospace';
  pre.textContent = text;
  sheet.document.title = 'Peoplex printout';
  sheet.document.body.appendChild(pre);
  sheet.print();
}

// ---- The buttons: the data file in and out ----

// Each button acts only while the program is not running, so it never meets a save under way nor
// the program's unsaved changes: those are saved by Quit, which the user is asked for first.
function refuseWhileRunning(event) {
  if (buttonBusy) {
    if (event) event.preventDefault();
    say('Wait: the last action is still under way.');
    return true;
  }
  if (!running()) return false;
  if (event) event.preventDefault();
  say('Peoplex is running: Quit it first (its Quit saves your changes), then choose this again.');
  canvas.focus();
  return true;
}

// A converter module on the stored data folder, holding the lock meanwhile; `work` gets it.
async function withStorage(work) {
  buttonBusy = true;
  const release = await takeLock();
  try {
    if (!release) throw new Error('peoplex.dat is in use by another Peoplex (another tab)');
    const output = [];
    const module = await createPeoplexConvert({
      page: {lockHeld: true},
      print: line => output.push(line),
      printErr: line => output.push(line),
      onExit: status => { module.exitStatus = status; },
    });
    // As the program's entry does: files it creates can be opened again.
    module._umask(0o022);
    await mountStorage(module);
    module.output = output;
    return await work(module);
  } finally {
    if (release) release();
    buttonBusy = false;
  }
}

function exists(module, path) {
  try {
    module.FS.stat(path);
    return true;
  } catch (error) {
    return false;
  }
}

function runConverter(module, args) {
  module.exitStatus = 0;
  try {
    module.callMain(args);
  } catch (error) {
    if (!(error && error.name === 'ExitStatus')) throw error;
  }
  return module.exitStatus;
}

function showReport(title, lines) {
  reportElement.replaceChildren();
  const heading = document.createElement('p');
  heading.textContent = title;
  const text = document.createElement('pre');
  text.textContent = lines.join('\n');
  reportElement.append(heading, text);
  reportElement.hidden = false;
}

function failed(error) { say(error.message); }

const openInput = document.getElementById('open-file');
openInput.addEventListener('click', event => { refuseWhileRunning(event); });
openInput.addEventListener('change', async () => {
  const file = openInput.files[0];
  openInput.value = '';
  if (!file || refuseWhileRunning(null)) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  try {
    const replaced = await withStorage(async module => {
      const old = exists(module, kDataFile) ? module.FS.stat(kDataFile).size : -1;
      const what = old < 0 ? 'There is no stored peoplex.dat yet.'
                           : 'This replaces the peoplex.dat kept in this browser (' + Math.floor(old / kRecordBytes) +
                             ' persons); save a copy of it first to keep it.';
      if (!window.confirm('Open "' + file.name + '" as peoplex.dat?\n' + what)) return false;
      module.FS.writeFile(kDataFolder + '/.peoplex.dat.open', bytes);
      module.FS.rename(kDataFolder + '/.peoplex.dat.open', kDataFile);
      if (!await synchronise(module, false)) throw new Error('the browser\'s storage refused the file');
      return true;
    });
    if (replaced) {
      say('Opened ' + file.name + '.');
      startProgram();
    }
  } catch (error) {
    failed(error);
  }
});

document.getElementById('save-file').addEventListener('click', async event => {
  if (refuseWhileRunning(event)) return;
  try {
    await withStorage(async module => {
      if (!exists(module, kDataFile)) throw new Error('There is no stored peoplex.dat yet.');
      download('peoplex.dat', module.FS.readFile(kDataFile), 'application/octet-stream');
      say('Saved a copy of peoplex.dat.');
    });
  } catch (error) {
    failed(error);
  }
});

const importInput = document.getElementById('import-file');
importInput.addEventListener('click', event => { refuseWhileRunning(event); });
importInput.addEventListener('change', async () => {
  const files = Array.from(importInput.files);
  importInput.value = '';
  if (files.length === 0 || refuseWhileRunning(null)) return;
  const inputs = await Promise.all(files.map(async file => [file.name, new Uint8Array(await file.arrayBuffer())]));
  try {
    await withStorage(async module => {
      module.FS.mkdir('/import');
      const paths = inputs.map(([name, bytes], i) => {
        const path = '/import/' + i + '-' + name.replace(/[^A-Za-z0-9._-]/g, '_');
        module.FS.writeFile(path, bytes);
        return path;
      });
      const status = runConverter(module, ['import', '--into', kDataFile, ...paths]);
      if (!await synchronise(module, false)) throw new Error('the browser\'s storage refused the file');
      showReport('Import of ' + files.map(file => file.name).join(', ') + ' (status ' + status + '):',
                 module.output);
    });
    startProgram();
  } catch (error) {
    failed(error);
  }
});

document.getElementById('export-file').addEventListener('click', async event => {
  if (refuseWhileRunning(event)) return;
  try {
    await withStorage(async module => {
      if (!exists(module, kDataFile)) throw new Error('There is no stored peoplex.dat yet.');
      const out = '/peoplex.vcf';
      const status = runConverter(module, ['export', '--format', 'vcard', '--from', kDataFile, '--out', out]);
      if (status !== 0 || !exists(module, out)) {
        showReport('Export (status ' + status + '):', module.output);
        return;
      }
      download('peoplex.vcf', module.FS.readFile(out), 'text/vcard;charset=utf-8');
      say('Exported peoplex.vcf.');
    });
  } catch (error) {
    failed(error);
  }
});

// ---- Start ----

// The program's end unwinds its stack with an exception, which reaches the page from the key wait
// it resumed in: it is the end, already handled by onExit, not an error.
window.addEventListener('error', event => {
  if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
});

if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('service-worker.js').catch(() => {});
}
fitScreen();
startProgram();
