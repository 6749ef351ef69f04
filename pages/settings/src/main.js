// The settings form: puts the state into the controls, keeps the preview in step,
// and reports the choice to the host.

import { readState, previewAddress, saveMessage, cancelMessage, shownDialogs, idleText } from './form.js';
import { settingRow } from '../../shared/settings.js';

// The form's state: dim, the dimming in percent, clock, "24" or "12", and idle, the minutes
// before the show starts by itself (0: never).
const S = readState(location.search);

// Each control by its id: the brightness slider and its value label, the preview box, the
// preview frame in it and the dimming layer over that frame.
const br = document.getElementById('br');
const brv = document.getElementById('brv');
const pv = document.getElementById('pv');
const fr = document.getElementById('fr');
const pd = document.getElementById('pd');
const clockButtons = [...document.querySelectorAll('#clk button')];
const idle = document.getElementById('idle');
const idlev = document.getElementById('idlev');

// Rows for some dialogs only: shown where the host names them. A hidden row still saves its value.
const shown = shownDialogs(location.search);
for (const row of document.querySelectorAll('.row[data-dialog]')) row.hidden = !shown.includes(row.dataset.dialog);

const IDLE_ROW = settingRow('idle');
idle.min = String(IDLE_ROW.min);
idle.max = String(IDLE_ROW.max);

// The slider shows brightness, 100 - dim, over the whole range the table allows dim.
const DIM_ROW = settingRow('dim');
br.min = String(100 - DIM_ROW.max);
br.max = String(100 - DIM_ROW.min);

function draw() {
  br.value = String(100 - S.dim);
  brv.textContent = `${100 - S.dim}%`;
  pd.style.opacity = String(S.dim / 100);
  idle.value = String(S.idle);
  idlev.textContent = idleText(S.idle);
  for (const button of clockButtons) {
    const on = button.value === S.clock;
    button.classList.toggle('on', on);
    button.setAttribute('aria-pressed', String(on));
  }
}

// Setting the address reloads the preview, so only a change of clock format calls this.
function frame() {
  fr.src = previewAddress(S.clock);
}

function fit() {
  const box = pv.getBoundingClientRect();
  const style = getComputedStyle(pv);
  const inner = box.width - parseFloat(style.borderLeftWidth) - parseFloat(style.borderRightWidth);
  fr.style.transform = `scale(${inner / 1600})`;
}

// Fire and forget; outside a host there is no channel, and the form simply stays as it is.
function post(text) {
  try {
    window.chrome.webview.postMessage(text);
  } catch {
    // nobody to tell
  }
}

br.addEventListener('input', () => {
  S.dim = 100 - Number(br.value);
  draw();
});

idle.addEventListener('input', () => {
  S.idle = Number(idle.value);
  draw();
});

for (const button of clockButtons) {
  button.addEventListener('click', () => {
    if (button.value === S.clock) return;
    S.clock = button.value;
    draw();
    frame();
  });
}

document.getElementById('ok').addEventListener('click', () => post(saveMessage(S)));
document.getElementById('cancel').addEventListener('click', () => post(cancelMessage()));

// Anywhere in the page; a focused button's own activation may follow, which the host,
// already closing on this first message, never reads.
document.addEventListener('keydown', (e) => {
  if (e.key === 'Escape') post(cancelMessage());
  else if (e.key === 'Enter') post(saveMessage(S));
});

addEventListener('resize', fit);

draw();
fit();
frame();
