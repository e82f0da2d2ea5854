// The printouts on LPT1: each one offered to save as a text file, to print, and shown.
import {say} from './screen.js';

const printoutElement = document.getElementById('printout');

export function download(name, bytes, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type}));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// Each printout gets its entry, the newest last: its text to save or print, and the text shown.
export function showPrintout(text) {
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
