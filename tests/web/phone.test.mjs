// The page at a phone's width, 390 px: controls a finger can hit, the
// keyboard each field needs, a listing that is not cut off, and the new
// image's status and download in view after the last field.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { examples, load, openPage, text, useBrowser } from './support.mjs';

useBrowser();

const phone = { width: 390, height: 844 };

describe('the page on a phone', () => {
  test('has every control at least 44 by 44 px', async () => {
    const { page, errors } = await openPage(phone);
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    const small = await page.$$eval('input, button, a.button, summary', (controls) => controls
      .filter((control) => control.getClientRects().length > 0)
      .map((control) => [control.id || control.textContent.trim(), control.getBoundingClientRect()])
      .filter(([, box]) => box.width < 44 || box.height < 44)
      .map(([name, box]) => `${name}: ${Math.round(box.width)} x ${Math.round(box.height)}`));
    assert.deepEqual(small, []);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('asks for the keyboard each field needs', async () => {
    const { page, errors } = await openPage(phone);
    const fields = await page.$$eval('fieldset input', (inputs) => inputs.map((input) =>
      [input.id, input.inputMode, input.getAttribute('autocapitalize'), input.spellcheck]));
    const numbers = ['p2', 'p4', 'p5', 'p6', 'p7', 'p8', 'p9', 'p10', 'p11', 'p14', 'p15', 'p16'];
    for (const [id, mode, capitals, spellcheck] of fields) {
      assert.equal(mode, numbers.includes(id) ? 'numeric' : '', id);
      assert.equal(capitals, ['p1', 'p3'].includes(id) ? 'characters' : null, id);
      assert.equal(spellcheck, false, id);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('wraps the listing, its bytes as text, and keeps the download in view', async () => {
    const { page, errors } = await openPage(phone);
    await load(page, '#image-file', path.join(examples, 'VoldPack.hex'));
    await load(page, '#parameter-file', path.join(examples, 'Options.txt'));
    for (const listing of ['#image-parameters', '#new-image-parameters']) {
      const [scroll, client] = await page.$eval(listing, (pre) => [pre.scrollWidth, pre.clientWidth]);
      assert.ok(scroll <= client, `${listing} is ${scroll - client} px wider than its box`);
    }
    assert.match(await text(page, '#new-image-parameters'), /^MessageToCall=   HOME00 00 00 00 00 00$/m);
    const overflow = await page.evaluate(() =>
      document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.ok(overflow <= 0, `the page is ${overflow} px wider than a phone's screen`);
    // After the last field, the image's status and download are in view.
    await page.focus('#p16');
    const inView = await page.$$eval('#result-status, #download-image', (elements) =>
      elements.map((element) => {
        const box = element.getBoundingClientRect();
        return box.top >= 0 && box.bottom <= window.innerHeight;
      }));
    assert.deepEqual(inView, [true, true]);
    assert.match(await text(page, '#result-status'), /^The new image is ready: /);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
