// The screen as text: the program's lines of each screen (platform/display/screen_text.h) in the
// element #screen-text, which assistive technology reads and the "Screen as text" toggle shows;
// what changed is announced, notices at once (assertive), the rest politely. The lines' boxes on
// the screen tell which line a tap is on.
const textElement = document.getElementById('screen-text');
const politeElement = document.getElementById('screen-polite');
const assertiveElement = document.getElementById('screen-assertive');
const toggle = document.getElementById('text-toggle');

// The notices that must interrupt: a search that found nothing, the printer, a file in use, a
// file refused.
const kNotice = /not found|not ready|in use|too many|cannot|error/i;

// The lines now on the screen: {text, leftPx, topPx, rightPx, bottomPx}.
let shownLines = [];
const listeners = [];

// `listener` is called after each new text of the screen.
export function onScreenText(listener) { listeners.push(listener); }

export function screenLines() { return shownLines; }

export function screenTextNow() { return shownLines.map(line => line.text).join('\n'); }

function parsed(lines) {
  return lines.split('\n').filter(line => line !== '').map(line => {
    const tab = line.indexOf('\t');
    const [leftPx, topPx, rightPx, bottomPx] = line.slice(0, tab).split(' ').map(Number);
    return {text: line.slice(tab + 1), leftPx, topPx, rightPx, bottomPx};
  });
}

// Above this many new lines a screen is new: its first new line (its title or heading) and its
// last line (the prompt) are announced, not every row of a listing; the rest is in the text.
const kLinesOfAChange = 3;

// What changed is announced: a typed line by its new text, a new screen by its heading and
// prompt; a notice among them goes to the assertive region.
function announce(before, after) {
  const old = new Set(before.map(line => line.text));
  let added = after.filter(line => !old.has(line.text)).map(line => line.text);
  if (added.length === 0) return;
  if (added.length > kLinesOfAChange) {
    const prompt = after[after.length - 1].text;
    added = [...new Set([added[0], prompt, ...added.filter(text => kNotice.test(text))])];
  }
  const notices = added.filter(text => kNotice.test(text));
  const rest = added.filter(text => !kNotice.test(text));
  if (notices.length > 0) assertiveElement.textContent = notices.join('\n');
  if (rest.length > 0) politeElement.textContent = rest.join('\n');
}

export function showScreenText(lines) {
  const before = shownLines;
  shownLines = parsed(lines);
  textElement.textContent = screenTextNow();
  // Each line with its place on the screen, as the program gave them.
  textElement.dataset.boxes = lines;
  announce(before, shownLines);
  for (const listener of listeners) listener();
}

toggle.addEventListener('click', () => {
  const shown = textElement.classList.toggle('shown');
  toggle.setAttribute('aria-pressed', String(shown));
});

// Ctrl+C (or the menu's Copy) with nothing selected copies the screen's text.
document.addEventListener('copy', event => {
  const selection = document.getSelection();
  if (selection && selection.toString() !== '') return;
  event.clipboardData.setData('text/plain', screenTextNow());
  event.preventDefault();
});
