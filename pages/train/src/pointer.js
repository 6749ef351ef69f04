// The pointer shows while the mouse moves and hides 2.5 s after it stops.
// Runs before the page's main script, so the pointer is hidden from the first frame.

const IDLE_MS = 2500;

document.body.classList.add('idle');
let idleTimer = 0;
addEventListener('mousemove', () => {
  document.body.classList.remove('idle');
  clearTimeout(idleTimer);
  idleTimer = setTimeout(() => document.body.classList.add('idle'), IDLE_MS);
});
