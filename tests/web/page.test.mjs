// The page, tested in headless Chromium as a user would use it: it is
// opened from the disk, files are loaded through its file inputs, values
// are typed into its fields, and what it offers for download is saved and
// compared with what the command-line tool writes for the same files.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  andWait, asShown, download, drop, examples, exampleImage, exampleOptions, isEnabled, load,
  openPage, pagePath, runTool, screenshots, text, typeInto, useBrowser, writeFixture,
} from './support.mjs';

useBrowser();

// ---- Tests ----

describe('the page', () => {
  // 400 KB, not the 300 KB it had before, so that the page can offer the
  // table of many devices: the batch that writes their images and the zip
  // writer (fflate) that gives them as one file.
  test('is one file of at most 400 KB (raised from 300 KB for the devices table) that fetches nothing', () => {
    const html = fs.readFileSync(pagePath, 'latin1');
    assert.ok(html.length <= 400 * 1024, `the page has ${html.length} bytes`);
    assert.doesNotMatch(html, /<(script|link|img)[^>]+(src|href)=["']?(https?:)?\/\//i);
  });

  test('gives for the example the image the command line writes, byte for byte', async () => {
    const { page, errors, downloads } = await openPage();
    assert.equal(await isEnabled(page, '#download-image'), false);
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    assert.equal(await page.$eval('#p1', (field) => field.value), 'N0CALL');
    assert.equal(await page.$eval('#p12', (field) => field.value), 'HOME');

    // The name follows the call and SSID unless one is given; the field
    // shows it.
    const cli = runTool(['Options.txt', 'VoldPack.hex', 'N0CALL-9.hex'],
                        { 'Options.txt': exampleOptions, 'VoldPack.hex': exampleImage });
    assert.equal(cli.status, 0);
    assert.equal(await text(page, '#full-output'), asShown(cli.stdout));
    assert.equal(await page.$eval('#target-name', (field) => field.value), '');
    assert.equal(await page.$eval('#target-name', (field) => field.placeholder), 'N0CALL-9.hex');
    assert.ok(await isEnabled(page, '#download-image'));
    const image = await download(page, downloads, '#download-image');
    assert.deepEqual(image, fs.readFileSync(path.join(cli.folder, 'N0CALL-9.hex')));
    assert.deepEqual(image, fs.readFileSync(path.join(
      runTool([], { 'Options.txt': exampleOptions, 'VoldPack.hex': exampleImage }).folder,
      'Vold_KRT.hex')));

    // The same again from the fields, under another target name.
    await typeInto(page, '#target-name', 'device1.hex');
    assert.match(await text(page, '#full-output'), /stored in device1\.hex/);
    assert.deepEqual(await download(page, downloads, '#download-image'), image);
    // An empty name goes back to the one the fields suggest.
    await typeInto(page, '#target-name', '');
    assert.match(await text(page, '#full-output'), /stored in N0CALL-9\.hex\r?\n/);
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
    // Bytes 0 of the texts are shown as boxes holding "00 00 00".
    // The listing's seven lines, without the tool's progress and closing lines.
    assert.equal(await text(page, '#image-parameters'), asShown(cli.stdout).split('\n').slice(1, 8).join('\n'));
    assert.match(await text(page, '#image-parameters'), /MessageToCall=   HOME00( 00){5}$/m);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('shows the warnings of a value beside its field as the user types', async () => {
    const { page, errors, downloads } = await openPage();
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    for (let i = 1; i <= 16; ++i) assert.equal(await text(page, `#p${i}-notes`), '', `field ${i}`);
    assert.equal(await text(page, '#full-reasons'), '');
    // The labels come from the tool's table of parameter lines, and say
    // what may be typed; how exactly it is read is there for who asks.
    assert.equal(await text(page, 'label[for="p5"]'), '5. Flags (1st)a number from 0 to 99');
    assert.equal(await text(page, 'label[for="p16"] .rule'), 'a digit from 0 to 9');
    assert.match(await text(page, '#rules-list'), /16\. Flags 2 \(weight 128\)first character, a digit, weighted 128/);

    await typeInto(page, '#p1', 'N0CALLXY');
    await typeInto(page, '#p11', '300');
    const call = 'SourceCall "N0CALLXY" is longer than 6 characters; "N0CALL" is used';
    const suspend = 'SuspendTime "300" is more than 255 and wraps around at 256, since the device holds 0 to 255; 44 is used';
    assert.equal(await text(page, '#p1-notes'), `warning: ${call}`);
    assert.equal(await text(page, '#p11-notes'), `warning: ${suspend}`);
    assert.equal(await text(page, '#p2-notes'), '');
    // Values the device cannot use as typed are marked, and nothing is offered.
    assert.equal(await page.$eval('#p1', (field) => field.getAttribute('aria-invalid')), 'true');
    assert.equal(await page.$eval('#p11', (field) => field.getAttribute('aria-invalid')), 'true');
    assert.equal(await isEnabled(page, '#download-image'), false);
    assert.equal(await isEnabled(page, '#download-parameters'), false);
    await page.screenshot({ path: path.join(screenshots, 'page-warnings.png'), fullPage: true });

    // A warning that leaves the value usable: the run goes on as on the
    // command line, with the same warnings and the same image.
    await typeInto(page, '#p1', 'N0CALL');
    await typeInto(page, '#p11', '30');
    await typeInto(page, '#p12', 'HELLO WORLD');
    const text12 = 'MessageToCall "HELLO WORLD" is longer than 9 characters; "HELLO WOR" is used';
    assert.equal(await text(page, '#p12-notes'), `warning: ${text12}`);
    assert.ok(await page.$eval('#p12', (field) => field.classList.contains('warned') &&
      !field.hasAttribute('aria-invalid')));
    const fieldsFile = await download(page, downloads, '#download-parameters');
    const cli = runTool(['Options.txt', 'VoldPack.hex', 'N0CALL-9.hex'],
                        { 'Options.txt': fieldsFile, 'VoldPack.hex': exampleImage });
    assert.equal(cli.status, 0);
    assert.equal(await text(page, '#full-output'), asShown(cli.stdout));
    assert.equal(await text(page, '#full-reasons'), asShown(cli.stderr));
    assert.match(await text(page, '#full-reasons'), new RegExp(`:\\d+: warning: ${text12}`));
    assert.deepEqual(await download(page, downloads, '#download-image'),
                     fs.readFileSync(path.join(cli.folder, 'N0CALL-9.hex')));

    // Typed text becomes UTF-8, in the parameter file offered too, as an
    // editor saves it: "Ü" is C3 9C, "€" E2 82 AC; the tool's warnings for
    // bytes of 128 or above stay, as on the command line for that file.
    await typeInto(page, '#p1', 'N0CALL');
    assert.equal(await text(page, '#p1-notes'), '');
    for (const [typed, bytes] of [['MÜNCHEN', 'M\\xC3\\x9CNCHEN'], ['HOME€', 'HOME\\xE2\\x82\\xAC']]) {
      await typeInto(page, '#p12', typed);
      const offered = await download(page, downloads, '#download-parameters');
      assert.ok(offered.includes(Buffer.from('>' + typed + '\r\n', 'utf8')), typed);
      const check = runTool(['--check', 'Options.txt'], { 'Options.txt': offered });
      const warning = check.stdout.toString('utf8').split('\r\n').find((line) => line.includes(': warning: MessageToCall'));
      assert.ok(warning.includes(bytes) || warning.includes(typed), warning);
      assert.equal(await text(page, '#p12-notes'), warning.replace(/^[^:]+:\d+: /, ''));
    }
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
    assert.match(await text(page, '#image-parameters'), /^SourceCall=      DL1ABC-7$/m);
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
    // The button is not offered, and the tool's reason stands beside it.
    assert.ok(await page.$eval('#take-from-image', (button) => button.disabled));
    const reason = cli.stderr.toString('latin1').split('\r\n').find((line) => line.startsWith('vold_krt: odd.hex:'));
    assert.equal(await text(page, '#take-from-image-reason'),
                 'The values cannot be taken: ' + reason.replace(/^vold_krt: /, ''));
    assert.match(await text(page, '#take-from-image-reason'), /SourceCall/);
    assert.equal(await page.$eval('#take-from-image', (button) =>
      document.getElementById(button.getAttribute('aria-describedby')).id), 'take-from-image-reason');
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
      { name: 'anchor.hex', lines: withWrongChecksum(anchor + 1), line: anchor + 1,
        plain: `This image is damaged at line ${anchor + 1}: a digit was changed.` },
      // So has a record that only is copied.
      { name: 'line10.hex', lines: withWrongChecksum(10), line: 10,
        plain: 'This image is damaged at line 10: a digit was changed.' },
      // The end-of-file record is missing: the download was cut off.
      { name: 'cut.hex', lines: lines.filter((line) => line !== ':00000001FF'),
        line: lines.length - 1, plain: 'This image is cut off: its end is missing.' },
    ];
    const { page, errors, downloads } = await openPage();
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    for (const fault of faults) {
      const image = Buffer.from(fault.lines.join('\r\n'), 'latin1');
      const cli = runTool(['Options.txt', fault.name, 'N0CALL-9.hex'],
                          { 'Options.txt': exampleOptions, [fault.name]: image });
      assert.equal(cli.status, 1, fault.name);
      assert.ok(!fs.existsSync(path.join(cli.folder, 'N0CALL-9.hex')), fault.name);

      await load(page, '#image-file', writeFixture(fault.name, image));
      const messages = await text(page, '#full-output');
      assert.equal(messages, asShown(cli.stdout), fault.name);
      assert.match(messages, new RegExp(`\\*\\* ERROR: Bad record at line ${fault.line} `));
      assert.equal(await text(page, '#full-reasons'), asShown(cli.stderr), fault.name);
      assert.match(await text(page, '#full-reasons'), new RegExp(`^${fault.name}:${fault.line}: error: `));
      // One plain sentence first, the tool's lines under "Details", and
      // nothing of the image said again with the new image.
      assert.equal(await text(page, '#image-plain'), fault.plain);
      assert.equal(await page.$eval('#image-details summary', (summary) => summary.textContent), 'Details');
      assert.match(await text(page, '#image-errors'), new RegExp(`${fault.name}:${fault.line}: error: `));
      assert.equal(await text(page, '#errors'), '');
      assert.match(await text(page, '#result-status'), /^No new image: this device image cannot be used/);
      assert.equal(await isEnabled(page, '#download-image'), false, fault.name);
      await page.click('#download-image');
      await new Promise((r) => setTimeout(r, 200));
      assert.deepEqual(fs.readdirSync(downloads), [], fault.name);
    }
    await page.screenshot({ path: path.join(screenshots, 'page-refused.png'), fullPage: true });

    // A parameter file with 15 parameter lines is refused as well.
    const short = Buffer.from(exampleOptions.toString('latin1').replace(/\r\n>0\r\n$/, '\r\n'), 'latin1');
    const refused = runTool(['short.txt', 'VoldPack.hex', 'N0CALL-9.hex'],
                            { 'short.txt': short, 'VoldPack.hex': exampleImage });
    assert.equal(refused.status, 1);
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await drop(page, '#p3', 'short.txt', short);  // dropped on the parameters
    assert.equal(await text(page, '#full-output'), asShown(refused.stdout));
    assert.match(await text(page, '#full-output'), /\*\* ERROR: Wrong parameters/);
    assert.equal(await text(page, '#full-reasons'), asShown(refused.stderr));
    assert.match(await text(page, '#errors'), /15 parameter lines/);
    assert.equal(await page.$eval('#p16', (field) => field.value), '');
    assert.equal(await isEnabled(page, '#download-image'), false);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
