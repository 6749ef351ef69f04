// Tells the host, once, that the page is on screen: when the embedded fonts are in, every panel's
// header names its station, and the frame showing that has been presented. A host that hears
// nothing in time opens the page again. While nobody can see the page it draws nothing, and says
// that instead ("resting"), so that the host does not take it for a page that hangs.
// Only a host that gives the page a channel (window.chrome.webview) hears anything.

export function reportFirstFrame(headersNamed) {
  const host = globalThis.chrome?.webview;
  if (!host) return;
  const tell = (action) => host.postMessage(JSON.stringify({ action }));
  let drawn = false;
  const restingUnseen = () => {
    if (document.hidden && !drawn) tell('resting');
  };
  document.addEventListener('visibilitychange', restingUnseen);
  // namedBefore: the headers were named when the previous frame was asked for, so that frame,
  // now presented, showed them.
  const frame = (namedBefore) => {
    if (namedBefore) {
      drawn = true;
      document.removeEventListener('visibilitychange', restingUnseen);
      tell('drawn');
      return;
    }
    requestAnimationFrame(() => frame(headersNamed()));
  };
  restingUnseen();
  const fontsIn = document.fonts?.ready ?? Promise.resolve();
  fontsIn.then(() => frame(false));
}
