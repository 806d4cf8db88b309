// The page's table of many devices, in headless Chromium: a table loaded
// from the bundled example gives one zip whose images are, byte for byte,
// those the command line's --batch writes; "Add a device" adds the next
// SSID's row; a row with an error gets no zip; and the table is usable
// with the keyboard and passes axe-core's checks.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import {
  andWait, axeViolations, download, examples, exampleImage, exampleOptions, isEnabled, load,
  openPage, root, runTool, text, typeInto, useBrowser, value,
} from './support.mjs';

// The page's own zip library, to unpack what the page gives.
const fflate = createRequire(import.meta.url)(path.join(root, 'web', 'third_party', 'fflate', 'fflate.min.js'));
const clubTable = fs.readFileSync(path.join(examples, 'club.csv'));

useBrowser();

// A page with the example's image and parameter file, and club.csv in its
// table of devices.
async function withClubTable() {
  const opened = await openPage();
  await load(opened.page, '#image-file', path.join(examples, 'VoldPack.hex'));
  await load(opened.page, '#parameter-file', path.join(examples, 'Options.txt'));
  await load(opened.page, '#devices-file', path.join(examples, 'club.csv'));
  return opened;
}

async function cells(page, row) {
  return page.$$eval(`#devices-table tbody tr:nth-child(${row}) input`, (inputs) => inputs.map((input) => input.value));
}

describe('the table of many devices', () => {
  test('gives one zip of the images that --batch writes, byte for byte', async () => {
    const { page, errors, downloads } = await withClubTable();
    assert.deepEqual(await page.$$eval('#devices-table thead th', (heads) => heads.map((head) => head.textContent)),
                     ['Row', 'File name', 'SourceCall', 'SourceSsid', 'ObjectName']);
    assert.deepEqual(await cells(page, 2), ['DL1ABC-8.hex', 'DL1ABC', '8', 'CLUB 8']);
    assert.ok(await isEnabled(page, '#download-all'), await text(page, '#devices-status'));
    const zip = await download(page, downloads, '#download-all');
    const files = fflate.unzipSync(new Uint8Array(zip));
    const cli = runTool(['--batch', 'club.csv', 'VoldPack.hex', 'Options.txt'],
                        { 'club.csv': clubTable, 'VoldPack.hex': exampleImage, 'Options.txt': exampleOptions });
    assert.equal(cli.status, 0, cli.stderr.toString());
    assert.deepEqual(Object.keys(files).sort(), ['DL1ABC-7.hex', 'DL1ABC-8.hex', 'DL1ABC-9.hex']);
    for (const [name, bytes] of Object.entries(files))
      assert.deepEqual(Buffer.from(bytes), fs.readFileSync(path.join(cli.folder, name)), name);
    // Saved again, the table is the CSV file the command line reads.
    const saved = await download(page, downloads, '#save-devices');
    assert.equal(saved.toString(), clubTable.toString().replace(/\r?\n/g, '\r\n'));
    assert.deepEqual(errors, []);
  });

  test('adds the next SSID\'s device, and at 15 keeps 15 and marks the row', async () => {
    const { page } = await withClubTable();
    await andWait(page, () => page.click('#add-device'));
    assert.deepEqual(await cells(page, 4), ['DL1ABC-10.hex', 'DL1ABC', '10', 'CLUB 9']);
    assert.equal(await page.$eval('#devices-table tbody tr:nth-child(4)', (row) => row.classList.contains('marked')), false);
    assert.ok(await isEnabled(page, '#download-all'));
    await typeInto(page, '#device-4-2', '15');
    await andWait(page, () => page.click('#add-device'));
    assert.deepEqual(await cells(page, 5), ['DL1ABC-15.hex', 'DL1ABC', '15', 'CLUB 9']);
    assert.equal(await page.$eval('#devices-table tbody tr:nth-child(5)', (row) => row.classList.contains('marked')), true);
    assert.match(await text(page, '#device-5-0-notes'), /No SSID is left/);
    assert.ok(await isEnabled(page, '#download-all'));
    // Two rows that write the same file: no zip, and the error at the
    // second one's file name.
    await typeInto(page, '#device-5-0', 'DL1ABC-10.hex');
    assert.equal(await isEnabled(page, '#download-all'), false);
    assert.equal(await page.$eval('#device-5-0', (input) => input.getAttribute('aria-invalid')), 'true');
    assert.match(await text(page, '#device-5-0-notes'), /DL1ABC-10\.hex/);
  });

  test('gives no zip while a row has an error, which stands at its cell', async () => {
    const { page } = await withClubTable();
    await typeInto(page, '#device-2-2', '600');
    assert.equal(await page.$eval('#device-2-2', (input) => input.getAttribute('aria-invalid')), 'true');
    const notes = await page.$eval('#device-2-2', (input) => document.getElementById(input.getAttribute('aria-describedby')).textContent);
    assert.match(notes, /SourceSsid "600"/);
    assert.equal(await isEnabled(page, '#download-all'), false);
    assert.match(await text(page, '#devices-status'), /No images/);
    // The other rows' cells are not marked.
    assert.equal(await page.$$eval('#devices-table input[aria-invalid=true]', (inputs) => inputs.length), 1);
    await typeInto(page, '#device-2-2', '8');
    assert.ok(await isEnabled(page, '#download-all'));
  });

  test('passes axe-core with a table loaded, and the keyboard reaches every cell', async () => {
    const { page } = await withClubTable();
    await typeInto(page, '#device-3-2', '600');  // a cell with its error, too
    assert.deepEqual(await axeViolations(page), []);
    const wanted = await page.$$eval('#devices-table input', (inputs) => inputs.map((input) => input.id));
    assert.equal(wanted.length, 12);
    await page.focus('#devices-file');
    const reached = [];
    for (let i = 0; i < 40; ++i) {
      await page.keyboard.press('Tab');
      reached.push(await page.evaluate(() => document.activeElement.id));
    }
    for (const id of wanted) assert.ok(reached.includes(id), `Tab does not reach ${id}: ${reached}`);
    assert.ok(reached.includes('add-device') && reached.includes('download-all'));
    assert.equal(await value(page, '#device-1-0'), 'DL1ABC-7.hex');
  });
});
