// What the page's tests share: one headless Chromium per test file, the
// command-line tool run on the same files, and the steps a user takes on
// the page (load a file, drop one, type, download).
//
// Needs build-web/vold_krt.html (the page) and build/vold_krt (the tool);
// VOLD_KRT_PAGE, VOLD_KRT_BINARY and PUPPETEER_EXECUTABLE_PATH (or
// VOLD_KRT_CHROMIUM) override where they and Chromium are.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const pagePath = process.env.VOLD_KRT_PAGE || path.join(root, 'build-web', 'vold_krt.html');
export const binary = process.env.VOLD_KRT_BINARY || path.join(root, 'build', 'vold_krt');
export const examples = path.join(root, 'examples');
export const screenshots = path.dirname(pagePath);

// The Chromium a setting names, else the first chromium on PATH, else
// Debian's.
export function findChromium() {
  const set = process.env.PUPPETEER_EXECUTABLE_PATH || process.env.VOLD_KRT_CHROMIUM;
  if (set) return set;
  for (const folder of (process.env.PATH || '').split(path.delimiter).concat(['/usr/bin'])) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      if (folder && fs.existsSync(candidate)) return candidate;
    }
  }
  return '/usr/bin/chromium';
}

// Starts headless Chromium with a new profile in `profile`. The flags keep
// it from reaching out to the network; the sandbox is turned off only for
// root, where Chromium will not start with it.
export function launchChromium(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args });
}

let browser;
const sessions = new WeakMap();  // each page's CDP session, which reports its downloads
let work;  // a folder of this run: the browser's profile, downloads, fixtures

// Starts the browser before the tests of the file that calls it, and ends
// it after them.
export function useBrowser() {
  before(async () => {
    for (const needed of [pagePath, binary, findChromium()])
      assert.ok(fs.existsSync(needed), `${needed} is missing: build it (see README)`);
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'vold-krt-page-'));
    browser = await launchChromium(path.join(work, 'profile'));
  });
  after(async () => {
    await browser?.close();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });
}

// Runs the command-line tool in a new folder holding `files`; gives its
// status, standard output, standard error and the folder.
export function runTool(args, files) {
  const folder = fs.mkdtempSync(path.join(work, 'cli-'));
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
  const run = spawnSync(binary, args, { cwd: folder, stdio: ['ignore', 'pipe', 'pipe'] });
  assert.equal(run.error, undefined);
  return { status: run.status, stdout: run.stdout, stderr: run.stderr, folder };
}

export function writeFixture(name, bytes) {
  const folder = fs.mkdtempSync(path.join(work, 'fixture-'));
  const file = path.join(folder, name);
  fs.writeFileSync(file, bytes);
  return file;
}

// The tool's lines as the page shows them: LF line ends, the last one gone,
// each run of control bytes as a box that holds their values in hex.
export function asShown(bytes) {
  return Buffer.from(bytes).toString('latin1').replace(/\r\n/g, '\n').replace(/\s+$/, '')
    .replace(/[\x00-\x09\x0b-\x1f\x7f]+/g, (run) => Array.from(run,
      (c) => c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')).join(' '));
}

// Opens the page as a first visit: what an earlier test left in the
// browser's storage of the page is cleared, unless `keepStorage`.
export async function openPage(viewport = { width: 1024, height: 900 }, { keepStorage = false } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // The page is the one file it needs: anything else it asks for is a fault.
  page.on('request', (request) => {
    const url = request.url();
    if (url !== pathToFileURL(pagePath).href && !/^(data|blob):/.test(url))
      errors.push(`the page asked for ${url}`);
  });
  await page.setViewport(viewport);
  const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
  const session = await page.createCDPSession();
  // With events, the browser says when a download is whole (see download).
  await session.send('Browser.setDownloadBehavior',
    { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  sessions.set(page, session);
  await page.goto(pathToFileURL(pagePath).href);
  await page.waitForSelector('html[data-ready="true"]', { timeout: 15000 });
  if (!keepStorage && await page.evaluate(() => localStorage.length > 0)) {
    await page.evaluate(() => localStorage.clear());
    await reload(page);
  }
  return { page, errors, downloads, session };
}

// Loads the page again, as the browser's reload button does.
export async function reload(page) {
  await page.reload();
  await page.waitForSelector('html[data-ready="true"]', { timeout: 15000 });
}

export async function updates(page) {
  return page.$eval('html', (html) => Number(html.dataset.updates || 0));
}

// Does `act` and waits until the page has made its next pass over the
// inputs, and no other is due: keys typed slowly may each cause one.
export async function andWait(page, act) {
  const before = await updates(page);
  await act();
  await page.waitForFunction((count) => Number(document.documentElement.dataset.updates) > count &&
    document.documentElement.dataset.pending === undefined, { timeout: 10000 }, before);
}

export async function load(page, selector, file) {
  const input = await page.$(selector);
  await andWait(page, () => input.uploadFile(file));
}

// Drops a file named `name` holding `bytes` onto the element `selector`, as
// a file dragged from the desktop.
export async function drop(page, selector, name, bytes) {
  await andWait(page, () => page.$eval(selector, (target, fileName, content) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(content)], fileName));
    for (const type of ['dragenter', 'dragover', 'drop'])
      target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
  }, name, [...bytes]));
}

export async function typeInto(page, selector, text) {
  await page.click(selector, { clickCount: 3 });
  await andWait(page, async () => {
    await page.keyboard.press('Backspace');
    await page.type(selector, text);
  });
}

export async function text(page, selector) {
  return page.$eval(selector, (element) => element.textContent);
}

export async function value(page, selector) {
  return page.$eval(selector, (field) => field.value);
}

export async function isEnabled(page, selector) {
  return page.$eval(selector, (link) =>
    link.getAttribute('aria-disabled') === 'false' && link.hasAttribute('href'));
}

// Clicks a download link and gives the bytes of the file the browser saved,
// once the browser says it has written all of it: the file shows up under
// its name while it is still being written.
export async function download(page, downloads, selector) {
  const name = await page.$eval(selector, (link) => link.download);
  const file = path.join(downloads, name);
  fs.rmSync(file, { force: true });
  const session = sessions.get(page);
  const ended = new Promise((resolve) => {
    let guid;
    const begins = (event) => { if (event.suggestedFilename === name) guid = event.guid; };
    const progresses = (event) => {
      if (event.guid !== guid || event.state === 'inProgress') return;
      session.off('Browser.downloadWillBegin', begins);
      session.off('Browser.downloadProgress', progresses);
      resolve(event.state);
    };
    session.on('Browser.downloadWillBegin', begins);
    session.on('Browser.downloadProgress', progresses);
  });
  await page.click(selector);
  let timer;
  const state = await Promise.race([ended,
    new Promise((resolve) => { timer = setTimeout(() => resolve('not begun'), 10000); })]);
  clearTimeout(timer);
  assert.equal(state, 'completed', `the browser saved no ${name}`);
  assert.ok(fs.existsSync(file), `the browser saved no ${name}`);
  return fs.readFileSync(file);
}

export const exampleOptions = fs.readFileSync(path.join(examples, 'Options.txt'));
export const exampleImage = fs.readFileSync(path.join(examples, 'VoldPack.hex'));

// An image of about `size` bytes that the tool takes: the example's records,
// and before its end-of-file record as many records of 16 data bytes, above
// the example's addresses, as make up the size.
export function largeImage(size) {
  const lines = exampleImage.toString('latin1').split('\r\n');
  const end = lines.indexOf(':00000001FF');
  const record = (type, address, data) => {
    const bytes = [data.length, address >> 8, address & 0xff, type, ...data];
    const sum = bytes.reduce((total, byte) => total + byte, 0);
    return ':' + Buffer.from([...bytes, (256 - (sum % 256)) % 256]).toString('hex').toUpperCase();
  };
  const extra = [];
  const data = Array.from({ length: 16 }, (_, i) => (i * 37 + 11) & 0xff);
  const lineLength = record(0, 0, data).length + 2;
  for (let offset = 0; exampleImage.length + extra.length * lineLength < size; offset += 16) {
    if (offset % 0x10000 === 0) {
      const upper = 0x10 + offset / 0x10000;
      extra.push(record(4, 0, [upper >> 8, upper & 0xff]));
    }
    extra.push(record(0, offset & 0xffff, data));
  }
  return Buffer.from(lines.slice(0, end).concat(extra, lines.slice(end)).join('\r\n'), 'latin1');
}

const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// The violations axe-core finds in the page as it is now.
export async function axeViolations(page) {
  if (!(await page.evaluate(() => typeof window.axe !== 'undefined')))
    await page.addScriptTag({ content: axeSource });
  const results = await page.evaluate(() => window.axe.run(document));
  return results.violations.map((violation) =>
    `${violation.id}: ${violation.nodes.map((node) => node.target.join(' ')).join(', ')}`);
}
