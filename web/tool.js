// The page's way to the tool (web_api.cpp): bytes into the module's input
// slots and its file system, one call, bytes out of its output slots. It
// knows no rule of the tool and nothing of the page; which slot holds what,
// the module tells it. Runs inside the module, after the generated code,
// before the page's script (page.js), which uses it as voldTool.
const voldTool = (function () {
  'use strict';

  // Typed texts become UTF-8, as today's editors save a parameter file, so
  // that the page and the command line read the same bytes for the same text.
  const utf8 = new TextEncoder();
  const strictUtf8 = new TextDecoder('utf-8', { fatal: true });
  let slots = null;  // vold_web_slots

  function latin1Text(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return text;
  }

  // The tool's bytes as text: UTF-8 where they are, else one character a byte.
  function textOf(bytes) {
    try {
      return strictUtf8.decode(bytes);
    } catch (notUtf8) {
      return latin1Text(bytes);
    }
  }

  function put(slot, bytes) {
    HEAPU8.set(bytes, _vold_web_input(slot, bytes.length));
  }

  function putText(slot, text) {
    put(slot, utf8.encode(text));
  }

  function output(slot) {
    const at = _vold_web_output(slot);
    return HEAPU8.slice(at, at + _vold_web_output_size(slot));
  }

  function outputText(slot) {
    return textOf(output(slot));
  }

  function fieldSlot(position) {
    return slots.firstField + position - 1;
  }

  function start() {
    _vold_web_start();
    const at = _vold_web_slots();
    let end = at;
    while (HEAPU8[end] !== 0) ++end;
    slots = JSON.parse(latin1Text(HEAPU8.subarray(at, end)));
  }

  // Files go into the tool's folder, and come out of it, straight through
  // the module's file system: a large image is then not copied through the
  // module's memory as well.
  function storeFile(name, bytes) {
    try {
      FS.writeFile(name, bytes);
      return true;
    } catch (error) {
      return false;
    }
  }

  // The bytes of a file as the file system holds them, not a copy: valid
  // until the file changes, so only for what copies them at once (a Blob).
  function loadFile(name) {
    try {
      return MEMFS.getFileDataAsTypedArray(FS.lookupPath(name).node);
    } catch (error) {
      return null;
    }
  }

  function removeAllFiles() {
    _vold_web_remove_all_files();
  }

  // The diagnostics of the last run or check, as the tool gives them.
  function diagnostics() {
    return JSON.parse(outputText(slots.diagnostics) || '[]');
  }

  // Texts into the arguments slot, each ended by a byte 0.
  function putJoined(texts) {
    const parts = texts.map((text) => utf8.encode(text));
    const joined = new Uint8Array(parts.reduce((sum, part) => sum + part.length + 1, 0));
    let at = 0;
    for (const part of parts) {
      joined.set(part, at);
      at += part.length + 1;
    }
    put(slots.arguments, joined);
  }

  // Runs the tool as `vold_krt ARGUMENTS...` would run. With `fieldsMadeIt`,
  // the parameter file is the one the fields made.
  function run(argumentList, fieldsMadeIt) {
    putJoined(argumentList);
    const status = _vold_web_run(fieldsMadeIt ? 1 : 0);
    return { status, output: output(slots.main), reasons: output(slots.reasons),
             targetName: output(slots.targetName), diagnostics: diagnostics() };
  }

  // What the image lines of the last run hold; with `asSource`, kept as the
  // source image's values. Null when the run took no image.
  function runValues(asSource) {
    if (_vold_web_run_values(asSource ? 1 : 0) === 0) return null;
    return { listing: output(slots.listing), parameterFile: output(slots.extracted),
             unextractable: outputText(slots.unextractable) };
  }

  // Which listing lines of those values differ from the source image's:
  // bit 0 for the first; -1 when there is nothing to compare.
  function differences() {
    return _vold_web_differences();
  }

  // The name a typed name saves the image under, and why it cannot be.
  function downloadName(typed) {
    putText(slots.name, typed);
    const faulty = _vold_web_download_name() !== 0;
    return { name: outputText(slots.targetName), fault: faulty ? outputText(slots.main) : '' };
  }

  // For each field, from the tool's table: its label (`what` 0), how it is
  // read (1), what may be typed (2), or the kind of value it takes (3).
  function fieldTexts(what) {
    _vold_web_field_labels(what);
    return Array.from({ length: slots.fieldCount }, (_, i) => latin1Text(output(fieldSlot(i + 1))));
  }

  // The field texts of the parameter file `name`, as the tool finds them;
  // null when it cannot be opened.
  function readFields(name) {
    putText(slots.name, name);
    if (_vold_web_read_fields() < 0) return null;
    return Array.from({ length: slots.fieldCount }, (_, i) => outputText(fieldSlot(i + 1)));
  }

  // Writes the parameter file that the field texts make as `name`. Gives
  // its bytes (null when a field cannot stand on a parameter line), a flag
  // for each field that cannot, and what the fields give (FieldsJson).
  function makeParameterFile(name, texts) {
    texts.forEach((text, i) => putText(fieldSlot(i + 1), text));
    putText(slots.name, name);
    const unfit = _vold_web_make_parameter_file();
    return { file: unfit === 0 ? output(slots.main) : null,
             unfit: texts.map((_, i) => (unfit & (1 << i)) !== 0),
             fields: JSON.parse(outputText(slots.fields)) };
  }

  // What the file `name` holds: { kind ('image', 'parameters', 'neither'
  // or 'unreadable'), accepted (as the image), plain (why it is not, in
  // one sentence) }.
  function lookAtFile(name) {
    putText(slots.name, name);
    _vold_web_look_at_file();
    return JSON.parse(outputText(slots.main));
  }

  // Checks the parameter file `name` as --check does; gives its diagnostics.
  function check(name, fieldsMadeIt) {
    putText(slots.name, name);
    _vold_web_check(fieldsMadeIt ? 1 : 0);
    return diagnostics();
  }

  // ---- The table of devices (page_devices.h) ----

  // Texts each ended by a byte 0 in output slot `slot`.
  function outputTexts(slot) {
    return outputText(slot).split('\0').slice(0, -1);
  }

  // The columns a table may have, Target first, and the first parameter
  // line of each, which a cell's diagnostic names: { names, lines }.
  function deviceColumns() {
    _vold_web_device_columns();
    return { names: outputTexts(slots.main), lines: JSON.parse(outputText(slots.fields)) };
  }

  // Writes the records of cells (the header first) as the CSV file `name`;
  // gives its bytes and the line each row begins on.
  function devicesCsv(name, records) {
    putJoined(records.flat());
    putText(slots.name, name);
    _vold_web_devices_csv(records[0].length);
    return { csv: output(slots.main), rowLines: JSON.parse(outputText(slots.fields)) };
  }

  // The cells of the table file `name`: { records, faults, notOpened }.
  function readDevices(name) {
    putText(slots.name, name);
    const notOpened = _vold_web_read_devices() !== 0;
    const cells = outputTexts(slots.main);
    const records = JSON.parse(outputText(slots.fields)).map((count) => cells.splice(0, count));
    return { records, faults: outputTexts(slots.reasons), notOpened };
  }

  // The row after the last of `records` (the header first), its other
  // values from the parameter file `parameterName`: { cells, noSsidLeft }.
  function nextDevice(records, parameterName) {
    putJoined(records.flat());
    putText(slots.name, parameterName);
    const noSsidLeft = _vold_web_next_device(records[0].length) === 1;
    return { cells: outputTexts(slots.main), noSsidLeft };
  }

  return { deviceColumns, devicesCsv, readDevices, nextDevice, start, latin1Text, textOf, storeFile, loadFile, removeAllFiles, run, runValues,
           differences, downloadName, fieldTexts, readFields, makeParameterFile, lookAtFile,
           check };
})();
