// The keyboard: each keydown on the canvas is translated by the program's own translation (in the
// module, at once, so that the page knows which keys to keep from the browser) and queued for the
// run, whose key wait it wakes.
import {kKeyFlagAlt, kKeyFlagAltGraph, kKeyFlagCtrl, kKeyFlagRepeat, kKeyFlagShift, kKeyTextBytes,
  kPackedFullscreen, kPackedNothing} from './shared_constants.js';
import {queueKey} from './page_calls.js';
import {canvas, toggleFullscreen} from './screen.js';

// `runningRun` gives the run that takes keys now, or null.
export function listenForKeys(runningRun) {
  canvas.addEventListener('keydown', event => {
    const run = runningRun();
    if (run === null || run.module === null) return;
    const module = run.module;
    module.stringToUTF8(event.key, module._PeoplexKeyText(), kKeyTextBytes);
    module.stringToUTF8(event.code, module._PeoplexCodeText(), kKeyTextBytes);
    const flags = (event.ctrlKey ? kKeyFlagCtrl : 0) | (event.altKey ? kKeyFlagAlt : 0) |
        (event.getModifierState('AltGraph') ? kKeyFlagAltGraph : 0) | (event.shiftKey ? kKeyFlagShift : 0) |
        (event.repeat ? kKeyFlagRepeat : 0);
    const packed = module._PeoplexTranslateKey(flags);
    if (packed === kPackedNothing) return;
    event.preventDefault();
    if (packed === kPackedFullscreen) {
      toggleFullscreen();
      return;
    }
    run.keyAt = performance.now();
    queueKey(run, packed);
  });
  canvas.addEventListener('mousedown', () => canvas.focus());
}
