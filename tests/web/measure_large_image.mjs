// Measures the page on a large image: the time from the start of loading a
// source image of about 16 MiB (the parameter file already loaded) to the
// new image offered for download, in headless Chromium, as the median of
// several fresh pages. A measurement, not a test: the budget is 200 ms.
//
//     node measure_large_image.mjs [LOADS] [MIB]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { examples, largeImage, launchChromium, pagePath } from './support.mjs';

const loads = Number(process.argv[2] || 7);
const mebibytes = Number(process.argv[3] || 16);

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vold-krt-measure-'));
const imageFile = path.join(work, 'large.hex');
fs.writeFileSync(imageFile, largeImage(mebibytes << 20));
const imageSize = fs.statSync(imageFile).size;
const browser = await launchChromium(path.join(work, 'profile'));
const times = [];
try {
  for (let i = 0; i < loads; ++i) {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(pagePath).href);
    await page.waitForSelector('html[data-ready="true"]', { timeout: 15000 });
    for (const [selector, file] of [['#parameter-file', path.join(examples, 'Options.txt')],
                                    ['#image-file', imageFile]]) {
      const before = await page.$eval('html', (html) => Number(html.dataset.updates));
      await (await page.$(selector)).uploadFile(file);
      await page.waitForFunction((count) => Number(document.documentElement.dataset.updates) > count,
        { timeout: 60000 }, before);
    }
    const offered = await page.$eval('#download-image', (link) => link.getAttribute('aria-disabled') === 'false');
    if (!offered) throw new Error('the page offered no new image');
    times.push(await page.$eval('html', (html) => Number(html.dataset.loadMs)));
    await page.close();
  }
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
times.sort((a, b) => a - b);
console.log(`page: ${pagePath}`);
console.log(`image: ${imageSize} bytes, ${loads} loads`);
console.log(`load to offered download: median ${times[Math.floor(times.length / 2)]} ms, ` +
            `min ${times[0]} ms, max ${times[times.length - 1]} ms`);
