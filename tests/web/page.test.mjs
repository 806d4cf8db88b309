// The page, tested in headless Chromium as a user would use it: it is
// opened from the disk, files are loaded through its file inputs, values
// are typed into its fields, and what it offers for download is saved and
// compared with what the command-line tool writes for the same files.
//
// Needs build-web/vold_krt.html (the page) and build/vold_krt (the tool);
// VOLD_KRT_PAGE, VOLD_KRT_BINARY and PUPPETEER_EXECUTABLE_PATH override
// where they and Chromium are.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const pagePath = process.env.VOLD_KRT_PAGE || path.join(root, 'build-web', 'vold_krt.html');
const binary = process.env.VOLD_KRT_BINARY || path.join(root, 'build', 'vold_krt');
const chromium = process.env.PUPPETEER_EXECUTABLE_PATH || findChromium();
const examples = path.join(root, 'examples');
const screenshots = path.dirname(pagePath);

// Debian's Chromium, or the first chromium on PATH.
function findChromium() {
  const places = ['/usr/bin'].concat((process.env.PATH || '').split(path.delimiter));
  for (const folder of places) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      if (folder && fs.existsSync(candidate)) return candidate;
    }
  }
  return '/usr/bin/chromium';
}

let browser;
let work;  // a folder of this run: the browser's profile, downloads, fixtures

before(async () => {
  for (const needed of [pagePath, binary, chromium])
    assert.ok(fs.existsSync(needed), `${needed} is missing: build it (see README)`);
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'vold-krt-page-'));
  const args = ['--headless', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run',
    `--user-data-dir=${path.join(work, 'profile')}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
});

after(async () => {
  await browser?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// ---- Helpers ----

// Runs the command-line tool in a new folder holding `files`; gives its
// status, standard output, standard error and the folder.
function runTool(args, files) {
  const folder = fs.mkdtempSync(path.join(work, 'cli-'));
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
  const run = spawnSync(binary, args, { cwd: folder, stdio: ['ignore', 'pipe', 'pipe'] });
  assert.equal(run.error, undefined);
  return { status: run.status, stdout: run.stdout, stderr: run.stderr, folder };
}

function writeFixture(name, bytes) {
  const folder = fs.mkdtempSync(path.join(work, 'fixture-'));
  const file = path.join(folder, name);
  fs.writeFileSync(file, bytes);
  return file;
}

// The tool's lines as the page shows them: LF line ends, the last one gone,
// control bytes as boxes that hold their value in hex.
function asShown(bytes) {
  return Buffer.from(bytes).toString('latin1').replace(/\r\n/g, '\n').replace(/\s+$/, '')
    .replace(/[\x00-\x09\x0b-\x1f\x7f]/g,
      (c) => c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0'));
}

async function openPage(viewport = { width: 1024, height: 900 }) {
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
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.goto(pathToFileURL(pagePath).href);
  await page.waitForSelector('html[data-ready="true"]', { timeout: 15000 });
  return { page, errors, downloads };
}

async function updates(page) {
  return page.$eval('html', (html) => Number(html.dataset.updates || 0));
}

// Does `act` and waits until the page has made its next pass over the inputs.
async function andWait(page, act) {
  const before = await updates(page);
  await act();
  await page.waitForFunction((count) => Number(document.documentElement.dataset.updates) > count,
    { timeout: 10000 }, before);
}

async function load(page, selector, file) {
  const input = await page.$(selector);
  await andWait(page, () => input.uploadFile(file));
}

// Drops a file named `name` holding `bytes` onto the element `selector`, as
// a file dragged from the desktop.
async function drop(page, selector, name, bytes) {
  await andWait(page, () => page.$eval(selector, (target, fileName, content) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(content)], fileName));
    for (const type of ['dragenter', 'dragover', 'drop'])
      target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
  }, name, [...bytes]));
}

async function typeInto(page, selector, text) {
  await page.click(selector, { clickCount: 3 });
  await andWait(page, async () => {
    await page.keyboard.press('Backspace');
    await page.type(selector, text);
  });
}

async function text(page, selector) {
  return page.$eval(selector, (element) => element.textContent);
}

async function isEnabled(page, selector) {
  return page.$eval(selector, (link) =>
    link.getAttribute('aria-disabled') === 'false' && link.hasAttribute('href'));
}

// Clicks a download link and gives the bytes of the file the browser saved.
async function download(page, downloads, selector) {
  const name = await page.$eval(selector, (link) => link.download);
  const file = path.join(downloads, name);
  fs.rmSync(file, { force: true });
  await page.click(selector);
  for (let i = 0; i < 200 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 25));
  assert.ok(fs.existsSync(file), `the browser saved no ${name}`);
  return fs.readFileSync(file);
}

const exampleOptions = fs.readFileSync(path.join(examples, 'Options.txt'));
const exampleImage = fs.readFileSync(path.join(examples, 'VoldPack.hex'));

// ---- Tests ----

describe('the page', () => {
  test('is one file of at most 300 KB that fetches nothing', () => {
    const html = fs.readFileSync(pagePath, 'latin1');
    assert.ok(html.length <= 300 * 1024, `the page has ${html.length} bytes`);
    assert.doesNotMatch(html, /<(script|link|img)[^>]+(src|href)=["']?(https?:)?\/\//i);
  });

  test('gives for the example the image the command line writes, byte for byte', async () => {
    const { page, errors, downloads } = await openPage();
    assert.equal(await isEnabled(page, '#download-image'), false);
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    assert.equal(await page.$eval('#p1', (field) => field.value), 'N0CALL');
    assert.equal(await page.$eval('#p12', (field) => field.value), 'HOME');

    const cli = runTool([], { 'Options.txt': exampleOptions, 'VoldPack.hex': exampleImage });
    assert.equal(cli.status, 0);
    assert.equal(await text(page, '#messages .output'), asShown(cli.stdout));
    assert.equal(await page.$eval('#target-name', (field) => field.value), 'Vold_KRT.hex');
    assert.ok(await isEnabled(page, '#download-image'));
    const image = await download(page, downloads, '#download-image');
    assert.deepEqual(image, fs.readFileSync(path.join(cli.folder, 'Vold_KRT.hex')));

    // The same again from the fields, under another target name.
    await typeInto(page, '#target-name', 'device1.hex');
    assert.match(await text(page, '#messages .output'), /stored in device1\.hex/);
    assert.deepEqual(await download(page, downloads, '#download-image'), image);
    // An empty name keeps the tool's default, as an empty argument does.
    await typeInto(page, '#target-name', '');
    assert.match(await text(page, '#messages .output'), /stored in Vold_KRT\.hex\r?\n/);
    assert.deepEqual(await download(page, downloads, '#download-image'), image);

    await page.screenshot({ path: path.join(screenshots, 'page-1024.png'), fullPage: true });
    await page.setViewport({ width: 390, height: 844 });
    await page.screenshot({ path: path.join(screenshots, 'page-phone.png'), fullPage: true });
    const overflow = await page.evaluate(() =>
      document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.ok(overflow <= 0, `the page is ${overflow} px wider than a phone's screen`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('shows the parameters an image holds, as --inspect lists them', async () => {
    const patched = fs.readFileSync(path.join(
      runTool([], { 'Options.txt': exampleOptions, 'VoldPack.hex': exampleImage }).folder,
      'Vold_KRT.hex'));
    const cli = runTool(['--inspect', 'dev1.hex'], { 'dev1.hex': patched });
    const { page, errors } = await openPage();
    await load(page, '#image-file', writeFixture('dev1.hex', patched));
    // Bytes 0 of the texts are shown as boxes holding "00".
    assert.equal(await text(page, '#image-parameters'), asShown(cli.stdout));
    assert.match(await text(page, '#image-parameters'), /MessageToCall=   HOME(00){6}/);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('shows the warnings of a value beside its field as the user types', async () => {
    const { page, errors, downloads } = await openPage();
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    for (let i = 1; i <= 16; ++i) assert.equal(await text(page, `#p${i}-notes`), '', `field ${i}`);
    assert.equal(await text(page, '#messages .reasons'), '');
    // The labels come from the tool's table of parameter lines.
    assert.equal(await text(page, 'label[for="p5"]'),
                 '5. Flags, 1stthe digits at the end of the first 2 characters');
    assert.equal(await text(page, 'label[for="p16"] .rule'), 'first character, a digit, weighted 128');

    await typeInto(page, '#p1', 'N0CALLXY');
    await typeInto(page, '#p11', '300');
    const call = 'SourceCall "N0CALLXY" is longer than 6 characters; "N0CALL" is used';
    const suspend = 'SuspendTime "300" is more than 255 and wraps around at 256; 44 is used';
    assert.equal(await text(page, '#p1-notes'), `warning: ${call}`);
    assert.equal(await text(page, '#p11-notes'), `warning: ${suspend}`);
    assert.equal(await text(page, '#p2-notes'), '');
    assert.ok(await page.$eval('#p1', (field) => field.classList.contains('warned')));
    await page.screenshot({ path: path.join(screenshots, 'page-warnings.png'), fullPage: true });

    // The run goes on as on the command line: the same warnings, the same image.
    const fieldsFile = await download(page, downloads, '#download-parameters');
    const cli = runTool(['Options.txt'], { 'Options.txt': fieldsFile, 'VoldPack.hex': exampleImage });
    assert.equal(cli.status, 0);
    assert.equal(await text(page, '#messages .output'), asShown(cli.stdout));
    assert.equal(await text(page, '#messages .reasons'), asShown(cli.stderr));
    assert.match(await text(page, '#messages .reasons'), new RegExp(`:\\d+: warning: ${call}`));
    assert.deepEqual(await download(page, downloads, '#download-image'),
                     fs.readFileSync(path.join(cli.folder, 'Vold_KRT.hex')));

    // A character that has no single byte is named beside its field.
    await typeInto(page, '#p1', 'N0CALL');
    assert.equal(await text(page, '#p1-notes'), '');
    await typeInto(page, '#p12', 'HOME€');
    assert.match(await text(page, '#p12-notes'), /^no single byte for "€"; "\?" is used in its place/);
    // "Ü" has a byte, 220, which the tool takes as it is, with its warning.
    await typeInto(page, '#p12', 'MÜNCHEN');
    assert.equal(await text(page, '#p12-notes'),
                 'warning: MessageToCall "M\\xDCNCHEN" holds a byte of 128 or above, stored as it is; ' +
                 '"M\\xDCNCHEN" is used');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('takes the values from a patched image, as the parameter file that made it', async () => {
    const made = Buffer.from(['Parameters of a second device', '>DL1ABC', '>7', '>APRS', '>0',
      '>1', '>0', '>4', '>8', '>0', '>32', '>120', '>HELLO', '>QTH', '>5', '>0', '>1', ''].join('\r\n'));
    const patch = runTool(['made.txt', 'VoldPack.hex', 'dev2.hex'],
                          { 'made.txt': made, 'VoldPack.hex': exampleImage });
    assert.equal(patch.status, 0);
    const patched = fs.readFileSync(path.join(patch.folder, 'dev2.hex'));
    const extract = runTool(['--extract', 'dev2.hex'], { 'dev2.hex': patched });
    assert.equal(extract.status, 0);

    const { page, errors, downloads } = await openPage();
    // The image dropped anywhere but on the parameters is the source image.
    await drop(page, '#result-section', 'dev2.hex', patched);
    assert.match(await text(page, '#image-parameters'), /^Reading source hex file dev2\.hex\.\.\.\n/);
    await andWait(page, () => page.click('#take-from-image'));
    const values = [];
    for (let i = 1; i <= 16; ++i) values.push(await page.$eval(`#p${i}`, (field) => field.value));
    const madeValues = made.toString('latin1').split('\r\n').filter((line) => line.startsWith('>'))
      .map((line) => line.slice(1));
    assert.deepEqual(values, madeValues);
    // What the fields make is what --extract writes; on the same source
    // image it gives the same image again.
    assert.deepEqual(await download(page, downloads, '#download-parameters'), extract.stdout);
    await drop(page, 'h1', 'VoldPack.hex', exampleImage);
    await typeInto(page, '#target-name', 'dev2.hex');
    assert.deepEqual(await download(page, downloads, '#download-image'), patched);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('says why it cannot take values that no parameter file gives', async () => {
    // The first character of the source call becomes "a", which the reader
    // would turn into "A"; the record keeps a right checksum.
    const lines = exampleImage.toString('latin1').split('\r\n');
    const anchor = lines.findIndex((line) => line.startsWith(':10420'));
    const bytes = Buffer.from(lines[anchor].slice(1, -2), 'hex');
    bytes[4 + 12] = 0x61;
    const sum = bytes.reduce((total, byte) => total + byte, 0);
    lines[anchor] = ':' + bytes.toString('hex').toUpperCase() +
      ((256 - (sum % 256)) % 256).toString(16).toUpperCase().padStart(2, '0');
    const odd = Buffer.from(lines.join('\r\n'), 'latin1');
    const cli = runTool(['--extract', 'odd.hex'], { 'odd.hex': odd });
    assert.equal(cli.status, 1);
    assert.equal(cli.stdout.length, 0);

    const { page, errors } = await openPage();
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    await load(page, '#image-file', writeFixture('odd.hex', odd));
    await andWait(page, () => page.click('#take-from-image'));
    assert.equal(await text(page, '#parameter-notes'),
                 'The values cannot be taken from the image:\n' + asShown(cli.stderr));
    assert.match(await text(page, '#parameter-notes'), /SourceCall/);
    assert.equal(await page.$eval('#p1', (field) => field.value), 'N0CALL');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('refuses an image with a bad record and offers no download', async () => {
    const lines = exampleImage.toString('latin1').split('\r\n');
    const anchor = lines.findIndex((line) => line.startsWith(':10420'));
    const withWrongChecksum = (number) => lines.map((line, i) => i !== number - 1 ? line :
      line.slice(0, -2) + (line.endsWith('00') ? '01' : '00'));
    const faults = [
      // The record at 4200 hex, which takes parameters, has a wrong checksum.
      { name: 'anchor.hex', lines: withWrongChecksum(anchor + 1), line: anchor + 1 },
      // So has a record that only is copied.
      { name: 'line10.hex', lines: withWrongChecksum(10), line: 10 },
      // The end-of-file record is missing: the download was cut off.
      { name: 'cut.hex', lines: lines.filter((line) => line !== ':00000001FF'),
        line: lines.length - 1 },
    ];
    const { page, errors, downloads } = await openPage();
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    for (const fault of faults) {
      const image = Buffer.from(fault.lines.join('\r\n'), 'latin1');
      const cli = runTool(['Options.txt', fault.name], { 'Options.txt': exampleOptions, [fault.name]: image });
      assert.equal(cli.status, 1, fault.name);
      assert.ok(!fs.existsSync(path.join(cli.folder, 'Vold_KRT.hex')), fault.name);

      await load(page, '#image-file', writeFixture(fault.name, image));
      const messages = await text(page, '#messages .output');
      assert.equal(messages, asShown(cli.stdout), fault.name);
      assert.match(messages, new RegExp(`\\*\\* ERROR: Bad record at line ${fault.line} `));
      assert.equal(await text(page, '#messages .reasons'), asShown(cli.stderr), fault.name);
      assert.match(await text(page, '#messages .reasons'), new RegExp(`^${fault.name}:${fault.line}: error: `));
      assert.equal(await isEnabled(page, '#download-image'), false, fault.name);
      await page.click('#download-image');
      await new Promise((r) => setTimeout(r, 200));
      assert.deepEqual(fs.readdirSync(downloads), [], fault.name);
    }
    await page.screenshot({ path: path.join(screenshots, 'page-refused.png'), fullPage: true });

    // A parameter file with 15 parameter lines is refused as well.
    const short = Buffer.from(exampleOptions.toString('latin1').replace(/\r\n>0\r\n$/, '\r\n'), 'latin1');
    const refused = runTool(['short.txt'], { 'short.txt': short, 'VoldPack.hex': exampleImage });
    assert.equal(refused.status, 1);
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await drop(page, '#p3', 'short.txt', short);  // dropped on the parameters
    assert.equal(await text(page, '#messages .output'), asShown(refused.stdout));
    assert.match(await text(page, '#messages .output'), /\*\* ERROR: Wrong parameters/);
    assert.equal(await text(page, '#messages .reasons'), asShown(refused.stderr));
    assert.match(await text(page, '#parameter-notes'), /15 parameter lines/);
    assert.equal(await page.$eval('#p16', (field) => field.value), '');
    assert.equal(await isEnabled(page, '#download-image'), false);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
