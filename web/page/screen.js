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

// The largest whole CSS scale at which the screen fits the area; at least 1.
export function fitScreen() {
  const area = document.getElementById('screen-area');
  const scale = Math.max(1, Math.floor(Math.min(area.clientWidth / kScreenWidthPx, area.clientHeight / kScreenHeightPx)));
  canvas.style.width = (kScreenWidthPx * scale) + 'px';
  canvas.style.height = (kScreenHeightPx * scale) + 'px';
}

export function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    document.getElementById('screen-area').requestFullscreen().catch(() => {});
  }
}

export function clearConsole() { consoleElement.textContent = ''; }

// The program's console lines, without the terminal's colour and cursor sequences.
export function writeConsole(text) {
  consoleElement.textContent += text.replace(/\x1b\[[0-9;]*[A-Za-z]/g, '') + '\n';
}
