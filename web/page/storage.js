// The browser's storage and lock: the data folder kept in IndexedDB and mounted in a module, the
// run-time files placed beside the data file, and the browser's lock on the data file.
import {kRunTimeFileNames} from './shared_constants.js';
import {say} from './screen.js';

export const kDataFolder = '/peoplex';
export const kDataFile = kDataFolder + '/peoplex.dat';
export const kBeforeOpening = kDataFolder + '/peoplex.dat before opening';
const kLockName = 'peoplex.dat';

// A copy of peoplex.dat kept synchronously while the page is being left, for the write into the
// browser's storage that the page's end may cut short; taken in at the next start.
const kPendingCopyKey = 'peoplex.dat not yet stored';
let leaving = false;
let copyGeneration = 0;

// While the page is being left (hidden, closed, reloaded) a write into the browser's storage is
// only started: the program goes on at once, and the file's bytes are kept in the synchronous copy.
export function setLeaving(value) { leaving = value; }

function keepCopy(module) {
  copyGeneration += 1;
  if (!exists(module, kDataFile)) return;
  const bytes = module.FS.readFile(kDataFile);
  let text = '';
  for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  try {
    localStorage.setItem(kPendingCopyKey, btoa(text));
  } catch (error) {
    // No room for the copy: the write started may still finish.
  }
}

// A synchronisation the storage has not finished by then counts as refused: a browser whose disk
// is full may never answer, and the program then meets its own failed save instead of a hang.
const kStoragePatienceMs = 5000;

// What the page last said of a write the storage refused; cleared at each start.
export const storageRefusal = {text: ''};

// The storage's synchronisation, answered once: by the storage, or as refused when it throws or
// has not answered in time (a late answer is then ignored; the write may still land).
function patientSync(storage, mount, populate, callback) {
  let answered = false;
  const answer = error => {
    if (answered) return;
    answered = true;
    clearTimeout(timer);
    if (error && !populate) {
      storageRefusal.text = 'The browser did not store peoplex.dat (its storage is full, or did not answer): ' +
          'free some space, then start Peoplex again and Quit, or "Save a copy".';
      say(storageRefusal.text);
    }
    callback(error);
  };
  const timer = setTimeout(() => answer(new Error('the browser\'s storage did not answer')), kStoragePatienceMs);
  try {
    storage.syncfs(mount, populate, answer);
  } catch (error) {
    answer(error);
  }
}

// The browser's storage as a file system whose synchronisation is patient only so long, and,
// while the page is being left, keeps the copy, starts the write and answers at once.
function dataFolderFileSystem(module) {
  const storage = module.FS.filesystems.IDBFS;
  const fileSystem = Object.create(storage);
  fileSystem.syncfs = (mount, populate, callback) => {
    if (populate || !leaving) {
      patientSync(storage, mount, populate, callback);
      return;
    }
    keepCopy(module);
    const generation = copyGeneration;
    storage.syncfs(mount, false, error => {
      if (!error && generation === copyGeneration) localStorage.removeItem(kPendingCopyKey);
    });
    callback(null);
  };
  return fileSystem;
}

export function synchronise(module, populate) {
  if (!populate) askForPersistence();
  return new Promise(resolve => module.FS.syncfs(populate, error => resolve(!error)));
}

// At the first write into the storage, the page asks the browser to keep it (not to clear it when
// space runs short) and says so when the browser refuses.
let persistenceAsked = false;

async function askForPersistence() {
  if (persistenceAsked || !navigator.storage || !navigator.storage.persist) return;
  persistenceAsked = true;
  if (await navigator.storage.persisted() || await navigator.storage.persist()) return;
  say('This browser may clear the stored peoplex.dat when it runs short of space: "Save a copy" to keep it.');
}

// Mounts the data folder of the browser's storage in `module` and loads what it holds.
export async function mountStorage(module) {
  module.FS.mkdir(kDataFolder);
  module.FS.mount(dataFolderFileSystem(module), {}, kDataFolder);
  if (!await synchronise(module, true)) throw new Error('the browser\'s storage cannot be read');
  module.FS.chdir(kDataFolder);
}

// With the lock held: a copy kept as the page was last left replaces the stored file, whose write
// did not finish, and is then stored.
export async function takeInPendingCopy(module) {
  const copy = localStorage.getItem(kPendingCopyKey);
  if (copy === null) return;
  const text = atob(copy);
  const bytes = Uint8Array.from(text, character => character.charCodeAt(0));
  module.FS.writeFile(kDataFolder + '/.peoplex.dat.copy', bytes);
  module.FS.rename(kDataFolder + '/.peoplex.dat.copy', kDataFile);
  if (await synchronise(module, false)) localStorage.removeItem(kPendingCopyKey);
}

export function exists(module, path) {
  try {
    module.FS.stat(path);
    return true;
  } catch (error) {
    return false;
  }
}

// The driver and font files, which the program reads from its folder; written only when they are
// missing or differ, so the storage changes only when the site does.
const runTimeFiles = Promise.all(kRunTimeFileNames.map(name =>
  fetch(name).then(response => {
    if (!response.ok) throw new Error(name + ' cannot be loaded');
    return response.arrayBuffer();
  }).then(bytes => [name, new Uint8Array(bytes)])));

export async function placeRunTimeFiles(module) {
  let changed = false;
  for (const [name, bytes] of await runTimeFiles) {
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

export function takeLock() {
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
