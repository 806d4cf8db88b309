// Many runs of the tool in one page, without reloading it, as a user who
// keeps the page open makes them: every run must give what the command line
// gives on the same files, with nothing of an earlier run left to find, and
// the page's memory must not grow from run to run.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  exampleImage, exampleOptions, largeImage, openPage, runTool, useBrowser,
} from './support.mjs';

useBrowser();

// Puts into the page, as window.tool, the page's own way of running the
// tool (web_api.cpp and the module's file system): the files of one run are
// stored in an emptied folder, the command line is run, and the target it
// names is read back.
async function installTool(page) {
  await page.evaluate(() => {
    const latin1 = (bytes) => Array.from(bytes, (byte) => String.fromCharCode(byte)).join('');
    window.tool = (files, args) => {
      _vold_web_remove_all_files();
      for (const [name, bytes] of Object.entries(files))
        voldKrt.storeFile(name, Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0)));
      const run = voldKrt.run(args);
      const targetName = new TextDecoder().decode(run.targetName);
      const target = voldKrt.loadFile(targetName);
      return { status: run.status, stdout: latin1(run.output), stderr: latin1(run.reasons),
               target: target === null ? null : btoa(latin1(target)), targetName };
    };
  });
}

// The bytes in use by the page's JavaScript, typed arrays' storage (where
// the page's files lie) included, after a full garbage collection; and the
// size of the module's memory.
async function memoryInUse(page, session) {
  await session.send('HeapProfiler.collectGarbage');
  const usage = await session.send('Runtime.getHeapUsage');
  const wasm = await page.evaluate(() => HEAPU8.length);
  return { script: usage.usedSize + (usage.backingStorageSize || 0), wasm };
}

const options = exampleOptions;
const large = largeImage(1 << 20);
const other = Buffer.from(exampleOptions.toString('latin1').replace('>N0CALL', '>DL1ABC'), 'latin1');

// One round of runs, the `r`th. Several replace a file that exists (a
// target named like the source image, a target given as a file); the run
// after each lacks that file, and must not find it. The names change from
// round to round, so that a replaced file kept in memory would add to it.
const round = (r) => [
  { files: { 'Options.txt': options, 'VoldPack.hex': exampleImage },
    args: ['Options.txt', 'VoldPack.hex', 'VoldPack.hex'] },
  { files: { 'Options.txt': options }, args: ['Options.txt', 'VoldPack.hex', 'out.hex'] },
  { files: { 'Options.txt': options, [`big-${r}.hex`]: large },
    args: ['Options.txt', `big-${r}.hex`, `big-${r}.hex`] },
  { files: { 'Options.txt': options }, args: ['--inspect', `big-${r}.hex`] },
  { files: { 'Options.txt': other, 'VoldPack.hex': exampleImage }, args: [] },
  { files: { 'VoldPack.hex': exampleImage }, args: [] },
  { files: { 'Options.txt': other, 'VoldPack.hex': exampleImage, [`dev-${r}.hex`]: large },
    args: ['Options.txt', 'VoldPack.hex', `dev-${r}.hex`] },
  { files: { 'Options.txt': options }, args: ['--inspect', `dev-${r}.hex`] },
  { files: { 'Options.txt': options, 'VoldPack.hex': exampleImage },
    args: ['Options.txt', 'VoldPack.hex', 'Options.txt'] },
  { files: { 'VoldPack.hex': exampleImage }, args: ['Options.txt'] },
];

describe('one page session', () => {
  test('gives for 60 runs what the command line gives, and its memory does not grow', async () => {
    const { page, errors, session } = await openPage();
    await installTool(page);
    const rounds = 6;
    let warmedUp;
    for (let r = 0; r < rounds; ++r) {
      for (const [i, { files, args }] of round(r).entries()) {
        // The command line on the same files, in a folder of its own.
        const cli = runTool(args, files);
        const encoded = Object.fromEntries(
          Object.entries(files).map(([name, bytes]) => [name, bytes.toString('base64')]));
        const got = await page.evaluate((stored, line) => window.tool(stored, line), encoded, args);
        const what = `round ${r + 1}, run ${i + 1}: vold_krt ${args.join(' ')}`;
        if (i === 1) assert.match(cli.stdout.toString('latin1'), /No \.Hex file "VoldPack\.hex" found/);
        assert.equal(got.status, cli.status, what);
        assert.equal(got.stdout, cli.stdout.toString('latin1'), what);
        assert.equal(got.stderr, cli.stderr.toString('latin1'), what);
        // The file under the target's name, written or stored, or none.
        const target = path.join(cli.folder, got.targetName);
        assert.equal(got.target, fs.existsSync(target) ? fs.readFileSync(target).toString('base64') : null,
                     `${what}: ${got.targetName}`);
      }
      if (r === 1) warmedUp = await memoryInUse(page, session);
    }
    const last = await memoryInUse(page, session);
    // Four rounds more replace a large image eight times: replaced files
    // kept in memory would add 8 MiB.
    assert.ok(last.script - warmedUp.script < (2 << 20),
              `the page's memory grew from ${warmedUp.script} to ${last.script} bytes`);
    assert.equal(last.wasm, warmedUp.wasm, "the module's memory grew");
    assert.deepEqual(errors, []);
    await page.close();
  });
});
