// The app folder (build-web/app) served as a static web server serves it,
// on 127.0.0.1: Chromium finds it installable, its service worker keeps
// it, and offline it still makes the image the command line writes. A new
// version of the folder replaces the cached one at the next load.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {
  examples, exampleImage, exampleOptions, launchChromium, pagePath, runTool, useBrowser,
} from './support.mjs';

useBrowser();  // for runTool's folders

const appFolder = process.env.VOLD_KRT_APP || path.join(path.dirname(pagePath), 'app');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.png': 'image/png',
                '.webmanifest': 'application/manifest+json' };

// A static server of `folder` on 127.0.0.1, at a port of the system's choice.
function serve(folder) {
  const server = http.createServer((request, response) => {
    ++requests;
    let name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '');
    if (name === '') name = 'index.html';
    const file = path.join(folder, name);
    if (!file.startsWith(folder) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                              'Cache-Control': 'no-cache' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let browser, profile, served, server, url;
let requests = 0;  // what the server was asked for
before(async () => {
  assert.ok(fs.existsSync(path.join(appFolder, 'index.html')), `${appFolder} is missing: build the page`);
  // A copy, so that a test can make a new version of it.
  served = fs.mkdtempSync(path.join(os.tmpdir(), 'vold-krt-app-'));
  fs.cpSync(appFolder, served, { recursive: true });
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vold-krt-app-profile-'));
  browser = await launchChromium(profile);
  server = await serve(served);
  url = `http://127.0.0.1:${server.address().port}/`;
});
after(async () => {
  await browser?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
  for (const folder of [served, profile]) if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

async function ready(page) {
  await page.waitForSelector('html[data-ready="true"]', { timeout: 15000 });
}

async function controlled(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 15000 });
}

async function cacheNames(page) {
  return page.evaluate(() => caches.keys());
}

describe('the app folder', () => {
  test('holds the page, its manifest, its service worker and its icons', () => {
    const names = fs.readdirSync(appFolder).sort();
    assert.deepEqual(names, ['icon-192.png', 'icon-512.png', 'index.html', 'manifest.webmanifest', 'sw.js']);
    const manifest = JSON.parse(fs.readFileSync(path.join(appFolder, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.display, 'standalone');
    assert.ok(manifest.name && manifest.short_name && manifest.start_url && manifest.theme_color);
    assert.deepEqual(manifest.icons.map((icon) => icon.sizes), ['192x192', '512x512']);
    for (const icon of manifest.icons) {
      const png = fs.readFileSync(path.join(appFolder, icon.src));
      assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG');
      assert.equal(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes);
    }
    // The same page as the one file, but for naming the manifest and worker.
    const page = fs.readFileSync(pagePath, 'latin1');
    const index = fs.readFileSync(path.join(appFolder, 'index.html'), 'latin1');
    assert.equal(index.replace(/<link rel="manifest"[^\n]*\n<meta name="theme-color"[^\n]*\n<link rel="icon"[^\n]*\n/, '')
      .replace(/<script>if \('serviceWorker' in navigator\)[^\n]*\n/, ''), page);
    assert.match(fs.readFileSync(path.join(appFolder, 'sw.js'), 'utf8'), /const CACHE = 'vold-krt-[0-9a-f]{16}';/);
  });

  test('is installable, and offline makes the image the command line writes', async () => {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(url);
    await ready(page);
    await controlled(page);
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const downloads = fs.mkdtempSync(path.join(profile, 'downloads-'));
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

    await page.setOfflineMode(true);
    const asked = requests;
    await page.reload();
    await ready(page);
    assert.equal(requests, asked, 'the server was asked for something offline');
    for (const [input, file] of [['#image-file', 'VoldPack.hex'], ['#parameter-file', 'Options.txt']]) {
      const before = await page.$eval('html', (html) => Number(html.dataset.updates));
      await (await page.$(input)).uploadFile(path.join(examples, file));
      await page.waitForFunction((count) => Number(document.documentElement.dataset.updates) > count,
                                 {}, before);
    }
    const name = await page.$eval('#download-image', (link) => link.download);
    await page.click('#download-image');
    const saved = path.join(downloads, name);
    for (let i = 0; i < 200 && !fs.existsSync(saved); ++i) await new Promise((r) => setTimeout(r, 25));
    const cli = runTool(['Options.txt', 'VoldPack.hex', name],
                        { 'Options.txt': exampleOptions, 'VoldPack.hex': exampleImage });
    assert.deepEqual(fs.readFileSync(saved), fs.readFileSync(path.join(cli.folder, name)));
    await page.setOfflineMode(false);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('replaces the cached version with a new one at the next load, and deletes the old cache', async () => {
    const page = await browser.newPage();
    await page.goto(url);
    await ready(page);
    await controlled(page);
    const [old] = await cacheNames(page);
    assert.match(old, /^vold-krt-[0-9a-f]{16}$/);
    // A new version on the server: another page, under another cache name.
    const index = path.join(served, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'latin1').replace('<h1>', '<h1 data-version="2">'), 'latin1');
    const worker = path.join(served, 'sw.js');
    fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/vold-krt-[0-9a-f]{16}/, 'vold-krt-0000000000000002'));
    // The visit finds the new worker; the load after it is the new version.
    await page.reload();
    await ready(page);
    await page.waitForFunction(async () => (await caches.keys()).join() === 'vold-krt-0000000000000002',
                               { timeout: 15000 });
    await page.reload();
    await ready(page);
    assert.equal(await page.$eval('h1', (heading) => heading.dataset.version), '2');
    await page.setOfflineMode(true);
    await page.reload();
    await ready(page);
    assert.equal(await page.$eval('h1', (heading) => heading.dataset.version), '2');
    assert.deepEqual(await cacheNames(page), ['vold-krt-0000000000000002']);
    await page.setOfflineMode(false);
    await page.close();
  });
});
