// Measures the page: its size, and the time from the start of loading to
// "Ready." (the module compiled and started, the first pass made) in
// headless Chromium, as the median of several fresh loads.
//
//     node measure_page.mjs [LOADS]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launchChromium } from './support.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const pagePath = process.env.VOLD_KRT_PAGE || path.join(root, 'build-web', 'vold_krt.html');
const loads = Number(process.argv[2] || 15);

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vold-krt-measure-'));
const browser = await launchChromium(profile);
const times = [];
try {
  for (let i = 0; i < loads; ++i) {
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.goto(pathToFileURL(pagePath).href);
    await page.waitForSelector('html[data-ready="true"]', { timeout: 15000 });
    times.push(await page.$eval('html', (html) => Number(html.dataset.readyMs)));
    await page.close();
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
times.sort((a, b) => a - b);
const size = fs.statSync(pagePath).size;
console.log(`page: ${pagePath}`);
console.log(`size: ${size} bytes (${(size / 1024).toFixed(1)} KiB)`);
console.log(`load to ready, ${loads} loads: median ${times[Math.floor(times.length / 2)]} ms, ` +
            `min ${times[0]} ms, max ${times[times.length - 1]} ms`);
