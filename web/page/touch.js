// Peoplex by touch: a tap on the screen gives the keyboard to the text input (so a phone opens
// its on-screen keyboard), a tap on a line the program drew types that line's key (a menu line
// its digit, "Press ENTER ..." Enter), a "(Y/N)" question offers Y and N, and the key row holds
// the keys a phone keyboard lacks.
import {keyboardSeen, typeNotation, typingInput} from './keys.js';
import {canvas, kScreenHeightPx, kScreenWidthPx} from './screen.js';
import {onScreenText, screenLines} from './screen_text.js';

const keyRow = document.getElementById('keys');
const keysToggle = document.getElementById('keys-toggle');
const answers = document.getElementById('answers');

// A tap this many screen pixels above or below a line still counts as on it.
const kTapSlackPx = 6;

// The key a line of the screen types when tapped, in the key notation; null for none.
export function keyOfLine(text) {
  const menuEntry = /^(\d)\.{2,}/.exec(text);
  if (menuEntry) return menuEntry[1];
  if (/press enter/i.test(text)) return '{Enter}';
  return null;
}

function lineAt(xPx, yPx) {
  return screenLines().find(line => yPx >= line.topPx - kTapSlackPx && yPx <= line.bottomPx + kTapSlackPx &&
      xPx >= line.leftPx - kTapSlackPx && xPx <= line.rightPx + kTapSlackPx);
}

function showKeyRow(shown) {
  keyRow.hidden = !shown;
  keysToggle.setAttribute('aria-pressed', String(shown));
}

// "(Y/N)" on the screen: Y and N beside the key row until it is gone.
function offerAnswers() {
  answers.hidden = !screenLines().some(line => /\(y\/n\)/i.test(line.text));
}

// `runningRun` gives the run that takes keys now, or null.
export function setUpTouch(runningRun) {
  onScreenText(offerAnswers);
  const coarse = matchMedia('(pointer: coarse)');
  showKeyRow(coarse.matches);
  keysToggle.addEventListener('click', () => showKeyRow(keyRow.hidden));
  canvas.addEventListener('pointerup', event => {
    if (event.pointerType === 'mouse') return;
    if (!keyboardSeen.value) showKeyRow(true);
    typingInput.focus({preventScroll: true});
    const run = runningRun();
    if (run === null) return;
    const box = canvas.getBoundingClientRect();
    const line = lineAt((event.clientX - box.left) * kScreenWidthPx / box.width,
                        (event.clientY - box.top) * kScreenHeightPx / box.height);
    const key = line ? keyOfLine(line.text) : null;
    if (key !== null) typeNotation(run, key);
  });
  // No mouse events after a tap: their press would give the focus back to the canvas, and the
  // on-screen keyboard would close.
  canvas.addEventListener('touchend', event => event.preventDefault(), {passive: false});
  // The row's buttons keep the focus where it is, so that the on-screen keyboard stays open.
  for (const button of document.querySelectorAll('#keys button[data-key], #answers button[data-key]')) {
    button.addEventListener('pointerdown', event => event.preventDefault());
    // A tap is made when the finger lifts: the figures count from there.
    button.addEventListener('pointerup', () => {
      const run = runningRun();
      if (run !== null) run.keyAt = performance.now();
    });
    button.addEventListener('mousedown', event => event.preventDefault());
    button.addEventListener('click', () => {
      const run = runningRun();
      if (run === null) return;
      const key = button.dataset.key;
      if (key === '{Break}' && !window.confirm('Ctrl-Break ends Peoplex at once, without the save its Quit makes. End it?')) return;
      typeNotation(run, key);
    });
  }
}
