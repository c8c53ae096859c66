// Starts the system's Chromium for a browser check: headless, with a fresh profile that is
// removed afterwards, nothing fetched in the background. Nothing here downloads a browser.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const chromiumPath = process.env.LANDWEAVE_CHROMIUM || '/usr/bin/chromium';

//! Runs `work(browser)` in a freshly started Chromium and closes it whatever happens.
export async function withBrowser(work) {
  const profile = mkdtempSync(join(tmpdir(), 'landweave-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  // Chromium refuses to start its sandbox as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath, headless: false, args });
  try {
    return await work(browser);
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}
