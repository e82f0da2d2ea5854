// The buttons that bring the data file in and out: Open, Save a copy, Import and Export. They
// share one shape (dataButton): refused while the program runs, the chosen files read, the work
// done by a converter module on the stored data folder with the lock held, a failure said in the
// bar, and the program started again when the work changed the stored file.
import {kRecordBytes} from './shared_constants.js';
import {download} from './printouts.js';
import {canvas, say} from './screen.js';
import {exists, kBeforeOpening, kDataFile, kDataFolder, mountStorage, synchronise, takeInPendingCopy, takeLock} from './storage.js';

const reportElement = document.getElementById('report');
// Set while a button's work (a copy in or out, an import) is under way.
let buttonBusy = false;
let program = null;

export function isButtonBusy() { return buttonBusy; }

// Each button acts only while the program is not running, so it never meets a save under way nor
// the program's unsaved changes: those are saved by Quit, which the user is asked for first.
function refuseWhileRunning(event) {
  if (buttonBusy) {
    if (event) event.preventDefault();
    say('Wait: the last action is still under way.');
    return true;
  }
  if (!program.running()) return false;
  if (event) event.preventDefault();
  say('Peoplex is running: Quit it first (its Quit saves your changes), then choose this again.');
  canvas.focus();
  return true;
}

// The converter's script, loaded at the first button that needs it (most visits need none).
let converterScript = null;

function loadConverter() {
  if (converterScript === null) {
    converterScript = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'peoplex-convert.js';
      script.onload = resolve;
      script.onerror = () => {
        converterScript = null;
        reject(new Error('the converter cannot be loaded (offline before its first use?)'));
      };
      document.body.append(script);
    });
  }
  return converterScript;
}

// A converter module on the stored data folder, holding the lock meanwhile; `work` gets it.
async function withStorage(work) {
  buttonBusy = true;
  const release = await takeLock();
  try {
    if (!release) throw new Error('peoplex.dat is in use by another Peoplex (another tab)');
    await loadConverter();
    const output = [];
    const module = await createPeoplexConvert({
      page: {lockHeld: true},
      print: line => output.push(line),
      printErr: line => output.push(line),
      onExit: status => { module.exitStatus = status; },
      onAbort: what => output.push('The converter stopped: ' + what),
    });
    // As the program's entry does: files it creates can be opened again.
    module._umask(0o022);
    await mountStorage(module);
    await takeInPendingCopy(module);
    module.output = output;
    return await work(module);
  } finally {
    if (release) release();
    buttonBusy = false;
  }
}

function runConverter(module, args) {
  module.exitStatus = 0;
  try {
    module.callMain(args);
  } catch (error) {
    if (error && error.name === 'ExitStatus') return module.exitStatus;
    // Whatever the converter met, the page goes on: the stored file is as the converter left it.
    module.output.push('The converter stopped: ' + (error && error.message ? error.message : String(error)));
    return 'stopped';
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

async function storeSynchronised(module) {
  if (!await synchronise(module, false)) throw new Error('the browser\'s storage refused the file');
}

// The one shape of a button: `work(module, files)` gets the converter module and, for a file
// input, the chosen files as {name, bytes}; it returns true when the program should start again.
function dataButton(id, work) {
  const element = document.getElementById(id);
  const takesFiles = element.type === 'file';
  const act = async files => {
    try {
      if (await withStorage(module => work(module, files))) program.start();
    } catch (error) {
      say(error.message);
    }
  };
  element.addEventListener('click', event => {
    if (!refuseWhileRunning(event) && !takesFiles) act([]);
  });
  if (!takesFiles) return;
  element.addEventListener('change', async () => {
    const chosen = Array.from(element.files);
    element.value = '';
    if (chosen.length === 0 || refuseWhileRunning(null)) return;
    act(await Promise.all(chosen.map(async file => ({name: file.name, bytes: new Uint8Array(await file.arrayBuffer())}))));
  });
}

// The stored file, before it is replaced, as "peoplex.dat before opening", which "Restore" brings
// back: one step of undo for Open and Import.
function keepBeforeOpening(module) {
  if (!exists(module, kDataFile)) return;
  module.FS.writeFile(kBeforeOpening, module.FS.readFile(kDataFile));
}

async function openDataFile(module, [file]) {
  // The check is fetched at the first Open, as the converter is.
  const {dataFileProblem} = await import('./data_file_check.js');
  const problem = dataFileProblem(file.bytes);
  if (problem !== null) {
    say('"' + file.name + '" was not opened, ' + problem + '; the stored peoplex.dat is as it was.');
    return false;
  }
  const old = exists(module, kDataFile) ? module.FS.stat(kDataFile).size : -1;
  const what = old < 0 ? 'There is no stored peoplex.dat yet.'
                       : 'This replaces the peoplex.dat kept in this browser (' + Math.floor(old / kRecordBytes) +
                         ' persons); "Restore" brings it back.';
  if (!window.confirm('Open "' + file.name + '" as peoplex.dat?\n' + what)) return false;
  keepBeforeOpening(module);
  module.FS.writeFile(kDataFolder + '/.peoplex.dat.open', file.bytes);
  module.FS.rename(kDataFolder + '/.peoplex.dat.open', kDataFile);
  await storeSynchronised(module);
  say('Opened ' + file.name + '.');
  return true;
}

async function restoreBeforeOpening(module) {
  if (!exists(module, kBeforeOpening)) throw new Error('There is no "peoplex.dat before opening".');
  // Written anew, not renamed: the storage's synchronisation takes only files changed since it
  // last wrote, by their times.
  module.FS.writeFile(kDataFolder + '/.peoplex.dat.open', module.FS.readFile(kBeforeOpening));
  module.FS.rename(kDataFolder + '/.peoplex.dat.open', kDataFile);
  module.FS.unlink(kBeforeOpening);
  await storeSynchronised(module);
  return true;
}

async function saveCopy(module) {
  if (!exists(module, kDataFile)) throw new Error('There is no stored peoplex.dat yet.');
  download('peoplex.dat', module.FS.readFile(kDataFile), 'application/octet-stream');
  say('Saved a copy of peoplex.dat.');
  return false;
}

async function importCards(module, files) {
  keepBeforeOpening(module);
  module.FS.mkdir('/import');
  const paths = files.map(({name, bytes}, i) => {
    const path = '/import/' + i + '-' + name.replace(/[^A-Za-z0-9._-]/g, '_');
    module.FS.writeFile(path, bytes);
    return path;
  });
  const status = runConverter(module, ['import', '--into', kDataFile, ...paths]);
  await storeSynchronised(module);
  // The report names the user's own files, not the page's copies of them.
  const named = line => paths.reduce((text, path, i) => text.split(path).join(files[i].name), line)
      .split(kDataFile).join('peoplex.dat');
  showReport('Import of ' + files.map(file => file.name).join(', ') + ' (status ' + status + '):',
             module.output.map(named));
  return true;
}

async function exportCards(module) {
  if (!exists(module, kDataFile)) throw new Error('There is no stored peoplex.dat yet.');
  const out = '/peoplex.vcf';
  const status = runConverter(module, ['export', '--format', 'vcard', '--from', kDataFile, '--out', out]);
  if (status !== 0 || !exists(module, out)) {
    showReport('Export (status ' + status + '):', module.output);
    return false;
  }
  download('peoplex.vcf', module.FS.readFile(out), 'text/vcard;charset=utf-8');
  say('Exported peoplex.vcf.');
  return false;
}

// `theProgram` tells whether the program runs (running()) and starts it again (start()).
export function setUpDataButtons(theProgram) {
  program = theProgram;
  dataButton('open-file', openDataFile);
  dataButton('save-file', saveCopy);
  dataButton('import-file', importCards);
  dataButton('export-file', exportCards);
  dataButton('restore-file', restoreBeforeOpening);
}
