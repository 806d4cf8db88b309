// When the page calls a new image ready, and what it does with the files
// and names it is given: an image is offered only once every field holds a
// value the device can use (or the user chose to leave the rest empty);
// files go where what they hold belongs; the names of the downloads follow
// the call; the fields outlive a reload.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  andWait, download, drop, examples, exampleImage, exampleOptions, isEnabled, load, openPage,
  reload, runTool, text, typeInto, useBrowser, value, writeFixture,
} from './support.mjs';

useBrowser();

const attribute = (page, selector, name) =>
  page.$eval(selector, (element, wanted) => element.getAttribute(wanted), name);

// The page with the example image and parameter file loaded.
async function withExample() {
  const opened = await openPage();
  await load(opened.page, '#image-file', path.join(examples, 'VoldPack.hex'));
  await load(opened.page, '#parameter-file', path.join(examples, 'Options.txt'));
  return opened;
}

describe('the new image', () => {
  test('waits for every field, or for the user to leave the rest empty', async () => {
    const { page, errors, downloads } = await openPage();
    assert.equal(await text(page, '#status'), 'The page is loaded.');
    assert.doesNotMatch(await page.$eval('body', (body) => body.innerText), /ready/i);
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await typeInto(page, '#p1', 'DL1ABC');
    await typeInto(page, '#p2', '7');
    assert.match(await text(page, '#result-status'),
      /^Not yet given: Destination call, Destination SSID, Flags \(1st\), .*, Suspend time, Message to call, Object name, .* and Flags 2 \(weight 128\)\.$/);
    assert.equal(await isEnabled(page, '#download-image'), false);
    assert.equal(await isEnabled(page, '#download-parameters'), false);
    assert.equal(await page.$eval('#leave-empty', (button) => button.hidden), false);
    // A field of blanks is not given either.
    await typeInto(page, '#p3', '   ');
    assert.match(await text(page, '#result-status'), /^Not yet given: Destination call, Destination SSID, /);

    // Left empty on purpose: the image the command line writes from a
    // parameter file with those lines empty.
    await andWait(page, () => page.click('#leave-empty'));
    assert.ok(await isEnabled(page, '#download-image'));
    const fieldsFile = await download(page, downloads, '#download-parameters');
    const values = fieldsFile.toString('latin1').split('\r\n').filter((line) => line.startsWith('>'));
    assert.deepEqual(values, ['>DL1ABC', '>7', '>   '].concat(Array(13).fill('>')));
    const cli = runTool(['Options.txt', 'VoldPack.hex', 'DL1ABC-7.hex'],
                        { 'Options.txt': fieldsFile, 'VoldPack.hex': exampleImage });
    assert.equal(cli.status, 0);
    assert.deepEqual(await download(page, downloads, '#download-image'),
                     fs.readFileSync(path.join(cli.folder, 'DL1ABC-7.hex')));
    const warned = cli.stderr.toString('latin1').split('\r\n').filter((line) => / warning: /.test(line));
    assert.deepEqual(warned.map((line) => line.replace(/^[^ ]+ /, '')),
                     ['warning: DestinationCall is empty; 6 spaces are used']);
    assert.equal(await text(page, '#result-status'), 'The new image is ready, with 1 warning: DL1ABC-7.hex.');
    assert.ok(await page.$eval('#result-status', (status) => status.classList.contains('warned')));
    assert.equal(await page.$eval('#leave-empty', (button) => button.hidden), true);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('is not offered with a value the device cannot use, which is marked at its field', async () => {
    const { page, errors } = await withExample();
    // A call cut at 6 or an SSID read as 00 would name another station:
    // they are not read as typed, and block as well.
    const blocking = [['#p2', '16'], ['#p2', 'x'], ['#p4', '150'], ['#p11', 'ten'], ['#p11', '300'],
      ['#p14', 'A'], ['#p1', 'N0/CAL'], ['#p3', 'APRS-1'], ['#p1', 'N0CALLXY'], ['#p2', '007']];
    for (const [field, typed] of blocking) {
      const was = await value(page, field);
      await typeInto(page, field, typed);
      const what = `${field} ${typed}`;
      assert.equal(await attribute(page, field, 'aria-invalid'), 'true', what);
      const notes = await attribute(page, field, 'aria-describedby');
      assert.match(await text(page, '#' + notes), /^warning: /, what);
      assert.equal(await text(page, '#result-status'),
                   'No new image: the device cannot use the marked value; see its field.', what);
      assert.equal(await isEnabled(page, '#download-image'), false, what);
      assert.equal(await isEnabled(page, '#download-parameters'), false, what);
      assert.equal((await page.$$('#warnings li.blocking')).length, 1, what);
      await typeInto(page, field, was);
      assert.equal(await attribute(page, field, 'aria-invalid'), null, what);
    }
    await typeInto(page, '#p2', '16');
    await typeInto(page, '#p11', 'ten');
    assert.equal(await text(page, '#result-status'),
                 'No new image: the device cannot use the 2 marked values; see their fields.');
    await typeInto(page, '#p2', '9');
    await typeInto(page, '#p11', '30');

    // Other warnings leave the image offered, in amber, and say how many.
    await typeInto(page, '#p12', 'HELLO WORLD');
    assert.equal(await text(page, '#result-status'), 'The new image is ready, with 1 warning: N0CALL-9.hex.');
    assert.ok(await isEnabled(page, '#download-image'));
    assert.equal(await attribute(page, '#p12', 'aria-invalid'), null);
    await typeInto(page, '#p13', 'OBJECT NAME');
    assert.equal(await text(page, '#result-status'), 'The new image is ready, with 2 warnings: N0CALL-9.hex.');
    const colours = await page.$eval('#result-status', (status) => getComputedStyle(status).color);
    await typeInto(page, '#p12', 'home');
    await typeInto(page, '#p13', 'beacon');
    assert.equal(await text(page, '#result-status'), 'The new image is ready: N0CALL-9.hex.');
    assert.ok(await page.$eval('#result-status', (status) => status.classList.contains('succeeded')));
    assert.notEqual(await page.$eval('#result-status', (status) => getComputedStyle(status).color), colours);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('is named from the call and SSID until a name is typed, with .hex added', async () => {
    const { page, errors } = await withExample();
    const names = async () => [await attribute(page, '#target-name', 'placeholder'),
      await page.$eval('#download-image', (link) => link.download),
      await page.$eval('#download-parameters', (link) => link.download)];
    assert.deepEqual(await names(), ['N0CALL-9.hex', 'N0CALL-9.hex', 'N0CALL-9.txt']);
    // The box that showed the loaded file's name is cleared by an edit.
    assert.equal(await page.$eval('#parameter-file', (input) => input.files.length), 1);
    await typeInto(page, '#p1', 'DL1ABC');
    assert.equal(await page.$eval('#parameter-file', (input) => input.files.length), 0);
    await typeInto(page, '#p2', '7');
    assert.deepEqual(await names(), ['DL1ABC-7.hex', 'DL1ABC-7.hex', 'DL1ABC-7.txt']);
    await typeInto(page, '#p2', '0');
    assert.deepEqual(await names(), ['DL1ABC.hex', 'DL1ABC.hex', 'DL1ABC.txt']);
    await typeInto(page, '#target-name', 'dev1');
    assert.equal(await page.$eval('#download-image', (link) => link.download), 'dev1.hex');
    assert.match(await text(page, '#full-output'), /stored in dev1\.hex/);
    await typeInto(page, '#p1', 'N0CALL');
    assert.equal(await page.$eval('#download-image', (link) => link.download), 'dev1.hex');
    await typeInto(page, '#target-name', 'dev1.bin');
    assert.equal(await page.$eval('#download-image', (link) => link.download), 'dev1.bin');
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('a file given to the page', () => {
  test('goes where what it holds belongs, whichever input or place it came by', async () => {
    const { page, errors } = await openPage();
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    await typeInto(page, '#p12', 'KEPT');
    // An image dropped on the fields is the image, and the fields stay.
    await drop(page, '#p3', 'VoldPack.hex', exampleImage);
    assert.match(await text(page, '#image-parameters'), /^SourceCall=/m);
    assert.equal(await value(page, '#p12'), 'KEPT');
    assert.equal(await text(page, '#parameter-file-notes'),
                 'VoldPack.hex is a device image: it is loaded as the image, under \u201c1. Device image\u201d.');
    // An image chosen as the parameter file, too.
    await load(page, '#parameter-file', writeFixture('dev.hex', exampleImage));
    assert.equal(await value(page, '#p12'), 'KEPT');
    assert.equal(await page.$eval('#parameter-file', (input) => input.files.length), 0);
    // A parameter file chosen as the image fills the fields and keeps the image.
    const other = Buffer.from(exampleOptions.toString('latin1').replace('>N0CALL', '>DL1ABC'), 'latin1');
    await load(page, '#image-file', writeFixture('other.txt', other));
    assert.equal(await value(page, '#p1'), 'DL1ABC');
    assert.equal(await value(page, '#p12'), 'HOME');
    assert.match(await text(page, '#image-parameters'), /^SourceCall=/m);
    assert.equal(await text(page, '#image-file-notes'),
                 'other.txt is a parameter file: its values are in the fields, under \u201c2. Parameters\u201d.');
    assert.equal(await text(page, '#result-status'), 'The new image is ready: DL1ABC-9.hex.');
    // No sentence speaks of places on a command line.
    assert.doesNotMatch(await page.$eval('body', (body) => body.innerText), /comes (first|second)/);

    // A file that is neither is refused where it was given; nothing changes.
    await typeInto(page, '#p13', 'TYPED');
    const png = Buffer.from('89504e470d0a1a0a0000000d4948445200000001', 'hex');
    for (const input of ['#parameter-file', '#image-file']) {
      await load(page, input, writeFixture('photo.png', png));
      assert.equal(await text(page, input + '-notes'),
                   'photo.png is neither a device image nor a parameter file; nothing was changed.');
      assert.equal(await value(page, '#p1'), 'DL1ABC');
      assert.equal(await value(page, '#p13'), 'TYPED');
      assert.equal(await text(page, '#result-status'), 'The new image is ready: DL1ABC-9.hex.');
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('leaves the fields and the file name kept across a reload, until Clear', async () => {
    const { page, errors } = await withExample();
    await typeInto(page, '#p1', 'DL1ABC');
    await typeInto(page, '#target-name', 'mine.hex');
    await reload(page);
    assert.equal(await value(page, '#p1'), 'DL1ABC');
    assert.equal(await value(page, '#p12'), 'HOME');
    assert.equal(await value(page, '#target-name'), 'mine.hex');
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    assert.equal(await text(page, '#result-status'), 'The new image is ready: mine.hex.');
    await andWait(page, () => page.click('#clear-fields'));
    for (let i = 1; i <= 16; ++i) assert.equal(await value(page, `#p${i}`), '', `field ${i}`);
    assert.equal(await value(page, '#target-name'), '');
    await reload(page);
    assert.equal(await value(page, '#p1'), '');
    assert.equal(await value(page, '#target-name'), '');
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('the downloads from the keyboard', () => {
  test('are buttons that cannot be used yet, and keep their place in the tab order', async () => {
    const { page, errors } = await openPage();
    for (const link of ['#download-image', '#download-parameters']) {
      assert.equal(await attribute(page, link, 'role'), 'button');
      assert.equal(await attribute(page, link, 'aria-disabled'), 'true');
      assert.equal(await page.$eval(link, (element) => element.tabIndex), 0);
    }
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    // Typed fast, and Tab at once, before the page has made its pass.
    await page.focus('#p16');
    await page.keyboard.type('0');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'download-parameters');
    assert.deepEqual(errors, []);
    await page.close();
  });
});
