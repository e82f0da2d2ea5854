// The screen and the lines around it: the canvas the program draws into, its state for the tests
// (data-state), its fit in the page, full screen, the status line and the console lines.
export const kScreenWidthPx = 640;
export const kScreenHeightPx = 480;

export const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', {alpha: false});
const consoleElement = document.getElementById('console');
const statusElement = document.getElementById('status');

export function setState(state) { canvas.dataset.state = state; }

export function say(text) { statusElement.textContent = text; }

export function putRows(rgba, topPx, rows) {
  const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
  context.putImageData(new ImageData(pixels, kScreenWidthPx, rows), 0, topPx);
}

// The share of the room below which a whole number of device pixels a screen pixel gives way to
// a smooth scale that fills the room.
const kWholeScaleShare = 0.8;

// The screen as large as its area allows at 4:3: a whole number of device pixels for each of its
// pixels where that fills most of the area (sharp, every pixel the same size), else the smooth
// scale that fills it (no pixel doubled where its neighbour is not). The canvas's own 640 x 480
// pixels never change.
export function fitScreen() {
  const area = document.getElementById('screen-area');
  const ratio = window.devicePixelRatio || 1;
  const style = getComputedStyle(area);
  const widthPx = area.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  const heightPx = area.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
  const fit = Math.min(widthPx / kScreenWidthPx, heightPx / kScreenHeightPx) * ratio;
  const whole = Math.floor(fit);
  const sharp = whole >= 1 && whole >= fit * kWholeScaleShare;
  const scale = (sharp ? whole : fit) / ratio;
  canvas.style.width = (kScreenWidthPx * scale) + 'px';
  canvas.style.height = (kScreenHeightPx * scale) + 'px';
  canvas.style.imageRendering = sharp ? 'pixelated' : 'auto';
}

// Again whenever the area changes (a resize, a turn of the device, the key row shown) or the
// device pixels do (a zoom, another display).
let ratioQuery = null;

export function keepScreenFitted() {
  new ResizeObserver(fitScreen).observe(document.getElementById('screen-area'));
  window.addEventListener('resize', fitScreen);
  // The query is kept: one nobody holds may be collected with its listener.
  const watchRatio = () => {
    ratioQuery = matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)');
    ratioQuery.addEventListener('change', () => {
      fitScreen();
      watchRatio();
    }, {once: true});
  };
  watchRatio();
  fitScreen();
}

// In full screen the page asks to keep Esc (the Keyboard Lock), so that Esc reaches Peoplex; a
// browser without it leaves full screen on Esc.
export function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
    return;
  }
  document.getElementById('screen-area').requestFullscreen().then(() => {
    if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
  }).catch(() => {});
}

export function clearConsole() { consoleElement.textContent = ''; }

// The program's console lines, without the terminal's colour and cursor sequences.
export function writeConsole(text) {
  consoleElement.textContent += text.replace(/\x1b\[[0-9;]*[A-Za-z]/g, '') + '\n';
}
