// The page as someone who never opens a terminal meets it: nothing is
// offered before the parameters are given, messages stand at the fields
// they are about, errors stand apart from warnings, a file name that cannot
// be is said at its field, and the page passes axe-core's checks in each of
// its states and works from the keyboard.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  andWait, asShown, axeViolations, download, examples, exampleImage, exampleOptions, isEnabled, load, openPage,
  runTool, screenshots, text, typeInto, useBrowser, value, writeFixture,
} from './support.mjs';

useBrowser();

async function listItems(page, selector) {
  return page.$$eval(`${selector} li`, (items) => items.map((item) => item.textContent));
}

// The example image with a wrong checksum on its tenth line.
function refusedImage() {
  const lines = exampleImage.toString('latin1').split('\r\n');
  lines[9] = lines[9].slice(0, -2) + (lines[9].endsWith('00') ? '01' : '00');
  return Buffer.from(lines.join('\r\n'), 'latin1');
}

// The image the command line writes from the example, and its listing.
function patchedExample() {
  const cli = runTool([], { 'Options.txt': exampleOptions, 'VoldPack.hex': exampleImage });
  return fs.readFileSync(path.join(cli.folder, 'Vold_KRT.hex'));
}

describe('the page for a new user', () => {
  test('offers no image and claims no success before parameters are given', async () => {
    const { page, errors } = await openPage();
    assert.match(await text(page, '#result-status'), /load the device image, then load a parameter file, take the values from the image, or fill in the fields/);
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    assert.equal(await isEnabled(page, '#download-image'), false);
    assert.equal(await isEnabled(page, '#download-parameters'), false);
    assert.equal(await text(page, '#result-status'),
                 'Now load a parameter file, take the values from the image, or fill in the fields.');
    assert.doesNotMatch(await page.$eval('body', (body) => body.innerText), /Successful|ready:/);
    assert.deepEqual(await listItems(page, '#warnings'), []);
    // A value typed is a parameter given, but only all sixteen make an image.
    await typeInto(page, '#p1', 'N0CALL');
    assert.equal(await isEnabled(page, '#download-image'), false);
    assert.match(await text(page, '#result-status'), /^Not yet given: Source SSID, Destination call, /);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('shows the messages of the fields at their labels, and of a loaded file at its lines', async () => {
    const { page, errors, downloads } = await openPage();
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    await typeInto(page, '#p12', 'HELLO WORLD');
    const said12 = 'warning: MessageToCall "HELLO WORLD" is longer than 9 characters; "HELLO WOR" is used';
    assert.equal(await text(page, '#p12-notes'), said12);
    const warnings = await listItems(page, '#warnings');
    assert.ok(warnings.includes('Message to call: ' + said12), warnings.join('\n'));
    for (const shown of ['#warnings', '#errors', '#parameter-notes', '#result-status'])
      assert.doesNotMatch(await text(page, shown), /Options\.txt|Reading configuration/, shown);
    // The tool's own lines are there for those who compare.
    const fieldsFile = await download(page, downloads, '#download-parameters');
    const cli = runTool(['Options.txt'], { 'Options.txt': fieldsFile, 'VoldPack.hex': exampleImage });
    assert.equal(await text(page, '#full-reasons'), asShown(cli.stderr));
    assert.match(await text(page, '#full-reasons'), /^Options\.txt:\d+: warning: MessageToCall/);

    // A file the user loaded is named, with its line.
    const said = 'warning: SourceCall "N0CALLXY" is longer than 6 characters; "N0CALL" is used';
    const long = Buffer.from(exampleOptions.toString('latin1').replace('>N0CALL', '>N0CALLXY'), 'latin1');
    await load(page, '#parameter-file', writeFixture('mine.txt', long));
    const line = long.toString('latin1').split('\r\n').indexOf('>N0CALLXY') + 1;
    assert.deepEqual(await listItems(page, '#warnings'), [`mine.txt:${line}: ${said}`]);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('shows errors apart, in an alert that changes only when the errors do', async () => {
    const { page, errors } = await openPage();
    const short = Buffer.from(exampleOptions.toString('latin1').replace(/\r\n>0\r\n$/, '\r\n'), 'latin1');
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await load(page, '#parameter-file', writeFixture('short.txt', short));
    assert.equal(await page.$eval('#errors', (list) => list.getAttribute('role')), 'alert');
    const shown = await listItems(page, '#errors');
    assert.ok(shown.length > 0);
    for (const error of shown) assert.match(error, /(^|: )error: /);
    assert.ok(shown.some((error) => /^short\.txt:\d+: error: the file holds 15 parameter lines/.test(error)),
              shown.join('\n'));
    assert.deepEqual(await listItems(page, '#warnings'), []);
    assert.equal(await text(page, '#result-status'), 'No new image: see the errors.');
    const colours = await page.evaluate(() => {
      const probe = document.createElement('li');
      document.getElementById('warnings').append(probe);
      const warning = getComputedStyle(probe).color;
      probe.remove();
      return [getComputedStyle(document.querySelector('#errors li')).color, warning];
    });
    assert.notEqual(colours[0], colours[1]);

    // Keystrokes that leave the errors as they are leave the alert alone.
    await page.evaluate(() => {
      window.alertChanges = 0;
      new MutationObserver((changes) => { window.alertChanges += changes.length; })
        .observe(document.getElementById('errors'), { childList: true, subtree: true, characterData: true });
    });
    await typeInto(page, '#target-name', 'BEACON2');
    await typeInto(page, '#target-name', 'BEACON');
    assert.equal(await page.evaluate(() => window.alertChanges), 0);
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    assert.ok(await page.evaluate(() => window.alertChanges) > 0);
    assert.deepEqual(await listItems(page, '#errors'), []);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('checks the file name at its field, keeping the default for an empty one', async () => {
    const { page, errors } = await openPage();
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    const cases = [
      ['dev/1?.hex', 'a file name cannot hold "/"'],
      ['1?.hex', 'a file name cannot hold "?"'],
      ['image.', 'a file name cannot end in a dot or a blank'],
      ['CON.hex', 'Windows keeps this name for a device, whatever its extension'],
    ];
    for (const [name, note] of cases) {
      await typeInto(page, '#target-name', name);
      assert.equal(await text(page, '#target-name-notes'), note, name);
      assert.equal(await isEnabled(page, '#download-image'), false, name);
      assert.equal(await text(page, '#result-status'), 'No new image: give it another file name.');
    }
    await typeInto(page, '#target-name', 'device 1.hex');
    assert.equal(await text(page, '#target-name-notes'), '');
    assert.equal(await page.$eval('#download-image', (link) => link.download), 'device 1.hex');
    // A name that other tools give their output's option is a file name
    // here, with .hex added like any name without an extension; the tool's
    // hints for a terminal stay out of the page's messages.
    await typeInto(page, '#target-name', '-o');
    assert.equal(await page.$eval('#download-image', (link) => link.download), '-o.hex');
    assert.match(await text(page, '#full-output'), /stored in -o\.hex/);
    for (const shown of ['#warnings', '#errors', '#parameter-notes'])
      assert.doesNotMatch(await text(page, shown), /taken as the name|--help/, shown);
    assert.ok(await isEnabled(page, '#download-image'));
    await typeInto(page, '#target-name', '');
    assert.equal(await page.$eval('#target-name', (field) => field.placeholder), 'N0CALL-9.hex');
    assert.equal(await page.$eval('#download-image', (link) => link.download), 'N0CALL-9.hex');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('offers to take the values only from an image the tool can take them from', async () => {
    const { page, errors, downloads } = await openPage();
    // The bundled example: its Flags2 of 215 comes from no parameter file.
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    assert.ok(await page.$eval('#take-from-image', (button) => button.disabled));
    assert.match(await text(page, '#take-from-image-reason'), /^The values cannot be taken: VoldPack\.hex: .*Flags2 is 215/);
    await load(page, '#image-file', writeFixture('bad.hex', refusedImage()));
    assert.ok(await page.$eval('#take-from-image', (button) => button.disabled));
    assert.equal(await text(page, '#take-from-image-reason'), 'This image cannot be used: see why above.');
    assert.equal(await text(page, '#image-parameters'), '');
    const said = await listItems(page, '#image-errors');
    assert.ok(said.some((item) => /^bad\.hex:10: error: /.test(item)), said.join('\n'));
    assert.ok(said.includes('error: Bad record at line 10 of Hex file "bad.hex"'), said.join('\n'));
    // An image the tool wrote gives its values, and the same image again.
    const patched = patchedExample();
    await load(page, '#image-file', writeFixture('Vold_KRT.hex', patched));
    assert.equal(await page.$eval('#take-from-image', (button) => button.disabled), false);
    assert.equal(await text(page, '#take-from-image-reason'), '');
    await andWait(page, () => page.click('#take-from-image'));
    assert.equal(await value(page, '#p1'), 'N0CALL');
    assert.deepEqual(await download(page, downloads, '#download-image'), patched);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("shows the new image's values, marking each that differs from the source's", async () => {
    const { page, errors } = await openPage();
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    const patched = patchedExample();
    const inspect = runTool(['--inspect', 'Vold_KRT.hex'], { 'Vold_KRT.hex': patched });
    const listing = asShown(inspect.stdout).split('\n').slice(1, 8).join('\n');
    assert.equal(await text(page, '#new-image-parameters'), listing);
    assert.match(listing, /^SourceCall=      N0CALL-9$/m);
    // The example image holds none of these values: every line differs.
    assert.equal((await page.$$('#new-image-parameters mark.changed')).length, 7);

    // From the image the example made, only the value changed differs.
    await load(page, '#image-file', writeFixture('Vold_KRT.hex', patched));
    assert.equal((await page.$$('#new-image-parameters mark.changed')).length, 0);
    await typeInto(page, '#p11', '45');
    assert.deepEqual(await page.$$eval('#new-image-parameters mark.changed', (marks) =>
      marks.map((mark) => mark.textContent)), ['SuspendTime=     45']);
    // The same printed value from other bytes is no change: "HOME" and
    // "HOME   " give the same ten bytes.
    await typeInto(page, '#p11', '30');
    await typeInto(page, '#p12', 'HOME   ');
    assert.equal((await page.$$('#new-image-parameters mark.changed')).length, 0);
    // Bytes 0 are shown in boxes at full opacity, as text a person reads.
    const boxes = await page.$$eval('#new-image-parameters .byte', (found) =>
      found.map((box) => [box.textContent, getComputedStyle(box).opacity]));
    assert.ok(boxes.length > 0);
    for (const [shown, opacity] of boxes) {
      assert.match(shown, /^00( 00)*$/);
      assert.equal(opacity, '1');
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('has no accessibility violation in any of its states, at 1280 and at 390 px', async () => {
    for (const width of [1280, 390]) {
      const { page, errors } = await openPage({ width, height: width > 500 ? 900 : 844 });
      assert.equal(await text(page, '#status'), 'The page is loaded.');
      const example = (name) => path.join(examples, name);
      const states = [
        ['fresh', null],
        ['image only', () => load(page, '#image-file', example('VoldPack.hex'))],
        ['partly given', async () => {
          await typeInto(page, '#p1', 'DL1ABC');
          await typeInto(page, '#p2', '7');
        }],
        ['blocked', async () => {
          await load(page, '#parameter-file', example('Options.txt'));
          await typeInto(page, '#p2', '16');
        }],
        ['ready with warnings', async () => {
          await typeInto(page, '#p2', '9');
          await typeInto(page, '#p12', 'HELLO WORLD');
        }],
        ['ready', () => typeInto(page, '#p12', 'HOME')],
        ['parameters loaded', () => load(page, '#parameter-file', example('Options.txt'))],
        ['refused image', () => load(page, '#image-file', writeFixture('bad.hex', refusedImage()))],
      ];
      for (const [name, act] of states) {
        if (act) await act();
        assert.deepEqual(await axeViolations(page), [], `${name} at ${width} px`);
        await page.screenshot({ path: path.join(screenshots, `page-${name.replace(/ /g, '-')}-${width}.png`),
                                fullPage: true });
      }
      assert.deepEqual(errors, []);
      await page.close();
    }
  });

  test('works from the keyboard, every control with a label', async () => {
    const { page, errors, downloads } = await openPage();
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    const reached = [];
    for (let i = 0; i < 40; ++i) {
      await page.keyboard.press('Tab');
      const focused = await page.evaluate(() => {
        const element = document.activeElement;
        const label = element.labels?.[0]?.textContent || element.textContent || '';
        return element.id ? `${element.id}|${label.trim() !== ''}` : element.tagName;
      });
      reached.push(focused);
    }
    for (const id of ['image-file', 'parameter-file', 'p1', 'p16', 'download-parameters', 'target-name', 'download-image'])
      assert.ok(reached.includes(`${id}|true`), `${id} in ${reached.join(' ')}`);
    // A value typed and the image downloaded by keys alone.
    await page.focus('#p11');
    await andWait(page, async () => {
      await page.keyboard.down('Control'); await page.keyboard.press('a'); await page.keyboard.up('Control');
      await page.keyboard.type('31');
    });
    await page.focus('#download-image');
    const name = await page.$eval('#download-image', (link) => link.download);
    fs.rmSync(path.join(downloads, name), { force: true });
    await page.keyboard.press('Enter');
    for (let i = 0; i < 200 && !fs.existsSync(path.join(downloads, name)); ++i) await new Promise((r) => setTimeout(r, 25));
    const options = Buffer.from(exampleOptions.toString('latin1').replace('>30', '>31'), 'latin1');
    const cli = runTool([], { 'Options.txt': options, 'VoldPack.hex': exampleImage });
    assert.deepEqual(fs.readFileSync(path.join(downloads, name)), fs.readFileSync(path.join(cli.folder, 'Vold_KRT.hex')));
    assert.deepEqual(errors, []);
    await page.close();
  });
});
