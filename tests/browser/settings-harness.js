// Set-up for the settings page in Chromium: the page opened by file: address beside the
// built train page, so its preview frame finds the train page as it does in the host,
// and the host's message channel replaced by a recorder.

import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { PAGES_DIR, newContext } from './harness.js';
import TABLE from '../../host/core/settings_table.json' with { type: 'json' };

export { launch, useBrowser } from './harness.js';

export const SETTINGS_PAGE = join(PAGES_DIR, 'settings.html');

// The client area of the settings dialog at 96 DPI (600 x 840 outside, caption and border included).
export const DIALOG = { width: 584, height: 801 };
// The Linux dialog's: taller by one form row for each row only it shows, as the host makes it.
export const LINUX_DIALOG = {
  width: DIALOG.width,
  height: DIALOG.height + TABLE.dialogRowHeight * TABLE.settings.filter((row) => row.dialog === 'linux').length,
};

export function settingsUrl(query = '') {
  return pathToFileURL(SETTINGS_PAGE).href + (query ? `?${query}` : '');
}

// Stands in for WebView2's page-side channel; records what the page posts, and its type.
function recordMessages(mode) {
  if (window !== window.top) return;
  window.__posted = [];
  if (mode === 'none') return;
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(value) {
      window.__posted.push({ type: typeof value, value });
      if (mode === 'throwing') throw new Error('no host');
    },
  };
}

// Counts every address given to the preview frame and every document loaded into it.
function watchPreview() {
  if (window !== window.top) return;
  window.__frameAddresses = [];
  window.__frameLoads = 0;
  new MutationObserver((records) => {
    for (const r of records) if (r.target.id === 'fr') window.__frameAddresses.push(r.target.getAttribute('src'));
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['src'] });
  document.addEventListener(
    'load',
    (e) => {
      if (e.target.id === 'fr' && e.target.getAttribute('src')) window.__frameLoads++;
    },
    true,
  );
}

// channel: 'record' (a working host), 'throwing' (a channel that fails) or 'none' (no host).
export async function openSettings(browser, { query = '', channel = 'record', viewport = DIALOG, dpr = 1 } = {}) {
  const context = await newContext(browser, { viewport, deviceScaleFactor: dpr, timezoneId: 'UTC' });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err));
  await context.addInitScript(recordMessages, channel);
  await context.addInitScript(watchPreview);
  page.errors = errors;
  await goSettings(page, query);
  return page;
}

// Opens the page (again) and waits until its preview holds the train page.
export async function goSettings(page, query = '') {
  await page.goto(settingsUrl(query));
  await page.waitForFunction(() => window.__frameLoads >= 1);
}

export function previewFrame(page) {
  return page.frames().find((f) => f !== page.mainFrame());
}

export function posted(page) {
  return page.evaluate(() => window.__posted);
}
