// The keys: each keydown on the screen (or on the text input a tap gives the keyboard to) is
// translated by the program's own translation (in the module, at once, so that the page knows
// which keys to keep from the browser) and queued for the run, whose key wait it wakes. Text an
// on-screen keyboard sends comes letter by letter through the same translation; the key row's
// keys are named in the key notation.
import {kKeyFlagAlt, kKeyFlagAltGraph, kKeyFlagCtrl, kKeyFlagRepeat, kKeyFlagShift, kKeyTextBytes,
  kPackedFullscreen, kPackedNothing} from './shared_constants.js';
import {queueKey} from './page_calls.js';
import {canvas, toggleFullscreen} from './screen.js';

export const typingInput = document.getElementById('typing');

// Set by the first key of a keyboard, so that the key row need not be offered.
export const keyboardSeen = {value: false};

function give(run, packed) {
  if (packed === kPackedNothing) return false;
  if (packed === kPackedFullscreen) {
    toggleFullscreen();
    return true;
  }
  // A tap has set its own time already, at the touch.
  if (run.keyAt === null) run.keyAt = performance.now();
  queueKey(run, packed);
  return true;
}

function translated(module, key, code, flags) {
  module.stringToUTF8(key, module._PeoplexKeyText(), kKeyTextBytes);
  module.stringToUTF8(code, module._PeoplexCodeText(), kKeyTextBytes);
  return module._PeoplexTranslateKey(flags);
}

// Text as typed: each character as the window types it. A line break is Enter.
export function typeText(run, text) {
  for (const character of text) {
    if (character === '\n' || character === '\r') {
      give(run, translated(run.module, 'Enter', 'Enter', 0));
    } else {
      give(run, translated(run.module, character, '', 0));
    }
  }
}

// One key in the key notation ("{Enter}", "{Ctrl-D}", "y").
export function typeNotation(run, notation) {
  run.module.stringToUTF8(notation, run.module._PeoplexKeyText(), kKeyTextBytes);
  give(run, run.module._PeoplexNotationKey());
}

// `runningRun` gives the run that takes keys now, or null.
export function listenForKeys(runningRun) {
  const onKey = event => {
    const run = runningRun();
    if (run === null || run.module === null) return;
    // A key an on-screen keyboard is still composing comes as text once it is done.
    if (event.isComposing || event.keyCode === 229) return;
    const flags = (event.ctrlKey ? kKeyFlagCtrl : 0) | (event.altKey ? kKeyFlagAlt : 0) |
        (event.getModifierState('AltGraph') ? kKeyFlagAltGraph : 0) | (event.shiftKey ? kKeyFlagShift : 0) |
        (event.repeat ? kKeyFlagRepeat : 0);
    if (give(run, translated(run.module, event.key, event.code, flags))) {
      event.preventDefault();
      keyboardSeen.value = true;
    }
  };
  canvas.addEventListener('keydown', onKey);
  typingInput.addEventListener('keydown', onKey);
  // What an on-screen keyboard sends: text, a line break, a deletion; the input stays empty.
  typingInput.addEventListener('beforeinput', event => {
    const run = runningRun();
    if (event.isComposing || event.inputType === 'insertCompositionText') return;
    event.preventDefault();
    if (run === null || run.module === null) return;
    if (event.inputType === 'insertText' && event.data) typeText(run, event.data);
    else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') typeText(run, '\n');
    else if (event.inputType === 'deleteContentBackward') typeNotation(run, '{Backspace}');
  });
  typingInput.addEventListener('compositionend', event => {
    const run = runningRun();
    typingInput.value = '';
    if (run !== null && run.module !== null && event.data) typeText(run, event.data);
  });
  canvas.addEventListener('mousedown', () => canvas.focus());
}
