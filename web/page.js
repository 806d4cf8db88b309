// The page's script. It knows no rule of parameter files or images: it
// turns the user's texts into bytes, hands them to the tool (web_api.cpp)
// with the command line a user would type, and shows what the tool gives
// back. Runs inside the module, after the generated code.
(function () {
  'use strict';

  // Slots of web_api.cpp.
  const NAME_SLOT = 17, ARGUMENTS_SLOT = 19;
  const MAIN_OUTPUT = 0, TARGET_NAME_OUTPUT = 1, REASONS_OUTPUT = 17, DIAGNOSTICS_OUTPUT = 18;
  const LISTING_OUTPUT = 2, EXTRACTED_OUTPUT = 3, UNEXTRACTABLE_OUTPUT = 4;
  const FIELD_COUNT = 16;
  // The name under which the fields' parameter file is kept and offered.
  const FIELDS_FILE_NAME = 'Options.txt';
  const EXTRACTED_FILE_NAME = 'extracted parameters';

  const byId = (id) => document.getElementById(id);

  // A row for each field in the fieldset that holds its line: a label,
  // which labelFields fills, the field, and its notes.
  for (const set of document.querySelectorAll('fieldset[data-lines]')) {
    const [first, last] = set.dataset.lines.split('-').map(Number);
    for (let line = first; line <= last; ++line) {
      const row = document.createElement('div');
      row.className = 'field';
      const label = document.createElement('label');
      label.htmlFor = 'p' + line;
      const input = document.createElement('input');
      input.id = 'p' + line;
      input.autocomplete = 'off';
      input.spellcheck = false;
      const notes = document.createElement('div');
      notes.className = 'notes';
      notes.id = 'p' + line + '-notes';
      notes.setAttribute('aria-live', 'polite');
      row.append(label, input, notes);
      set.append(row);
    }
  }
  const fields = Array.from({ length: FIELD_COUNT }, (_, i) => byId('p' + (i + 1)));
  let fieldLabels = [];  // each field's label from the tool's table, without its number

  const state = {
    image: null,          // { name, bytes } of the loaded source image
    listedImage: undefined,  // the image #image-parameters shows
    imageValues: null,    // what the tool found the image holds: { parameterFile, unextractable }
    parameterFile: null,  // { name, bytes } of a loaded parameter file, until a field is edited
    parametersGiven: false,  // a parameter file loaded, values taken, or a field typed
    shownErrors: '',      // the errors #errors shows, so that it changes only with them
    imageUrl: null,
    parametersUrl: null,
    loadStarted: null,    // when the user's latest file began to load
  };

  // ---- Bytes in and out of the module ----

  // Typed texts become UTF-8, as today's editors save a parameter file, so
  // that the page and the command line read the same bytes for the same text.
  const utf8 = new TextEncoder();
  const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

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

  // Shows the tool's bytes (and the page's own texts) in `element`: lines end in LF, the line ends at
  // the end go, and control bytes (the listing holds bytes 0) are shown as
  // their hex value in a box.
  function showBytes(element, ...pieces) {
    const text = pieces.map((piece) => typeof piece === 'string' ? piece : textOf(piece)).join('')
      .replace(/\r\n/g, '\n').replace(/\s+$/, '');
    element.replaceChildren();
    let plain = '';
    for (const character of text) {
      const code = character.charCodeAt(0);
      if (code >= 0x20 && code !== 0x7f || code === 0x0a) {
        plain += character;
        continue;
      }
      element.append(plain);
      plain = '';
      const box = document.createElement('span');
      box.className = 'byte';
      box.title = 'byte ' + code;
      box.textContent = code.toString(16).toUpperCase().padStart(2, '0');
      element.append(box);
    }
    element.append(plain);
  }

  function nameBytes(name) {
    return utf8.encode(name);
  }

  function put(slot, bytes) {
    const at = _vold_web_input(slot, bytes.length);
    HEAPU8.set(bytes, at);
  }

  function output(slot) {
    const at = _vold_web_output(slot);
    return HEAPU8.slice(at, at + _vold_web_output_size(slot));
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

  // Runs the tool as `vold_krt ARGUMENTS...` would run.
  function run(argumentList) {
    const parts = argumentList.map(nameBytes);
    const joined = new Uint8Array(parts.reduce((sum, part) => sum + part.length + 1, 0));
    let at = 0;
    for (const part of parts) {
      joined.set(part, at);
      at += part.length + 1;
    }
    put(ARGUMENTS_SLOT, joined);
    const status = _vold_web_run();
    return { status, output: output(MAIN_OUTPUT), reasons: output(REASONS_OUTPUT),
             targetName: output(TARGET_NAME_OUTPUT), diagnostics: diagnostics() };
  }

  // The diagnostics of the last run or check, as the tool gives them.
  function diagnostics() {
    return JSON.parse(textOf(output(DIAGNOSTICS_OUTPUT)) || '[]');
  }

  // What the image lines of the last run hold; with `asSource`, kept as the
  // source image's values. Null when the run took no image.
  function runValues(asSource) {
    if (_vold_web_run_values(asSource ? 1 : 0) === 0) return null;
    return { listing: output(LISTING_OUTPUT), parameterFile: output(EXTRACTED_OUTPUT),
             unextractable: textOf(output(UNEXTRACTABLE_OUTPUT)) };
  }

  // ---- What the page shows ----

  // Each field's label and note on what is read, as the tool's table of
  // parameter lines gives them.
  function labelFields() {
    _vold_web_field_labels(0);
    const labels = fields.map((_, i) => latin1Text(output(i + 1)));
    fieldLabels = labels;
    _vold_web_field_labels(1);
    fields.forEach((field, i) => {
      const rule = document.createElement('span');
      rule.className = 'rule';
      rule.textContent = latin1Text(output(i + 1));
      const label = document.querySelector('label[for="' + field.id + '"]');
      label.replaceChildren((i + 1) + '. ' + labels[i], rule);
    });
  }

  function setLink(link, bytes, fileName) {
    const key = link.id === 'download-image' ? 'imageUrl' : 'parametersUrl';
    if (state[key]) URL.revokeObjectURL(state[key]);
    state[key] = null;
    if (bytes) {
      state[key] = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      link.href = state[key];
      link.download = fileName;
      link.setAttribute('aria-disabled', 'false');
    } else {
      link.removeAttribute('href');
      link.removeAttribute('download');
      link.setAttribute('aria-disabled', 'true');
    }
  }

  // A field's notes: what the page found turning it into bytes, then what
  // the tool found in it.
  function showNotes(position, field) {
    const notes = byId('p' + position + '-notes');
    showBytes(notes, field.notes.map((text) => text + '\n').join(''), field.found);
    fields[position - 1].classList.toggle('warned', notes.textContent !== '');
  }

  // A diagnostic as the page shows it. When the fields made the parameter
  // file, a line of it is named by its field's label instead, since the
  // user never saw that file; a loaded file is named with its line.
  function located(diagnostic, parameterName) {
    const said = diagnostic.severity + ': ' + diagnostic.text;
    if (diagnostic.kind !== 'line') return said;
    if (!state.parameterFile && diagnostic.file === parameterName && diagnostic.parameter > 0)
      return fieldLabel(diagnostic.parameter) + ': ' + said;
    return diagnostic.printed;
  }

  function fieldLabel(position) {
    return fieldLabels[position - 1];
  }

  function showList(list, items) {
    list.replaceChildren(...items.map((item) => {
      const entry = document.createElement('li');
      showBytes(entry, item);
      return entry;
    }));
  }

  // Errors apart from warnings. #errors is announced by screen readers, so
  // it changes only when the errors do, not at each keystroke.
  function showDiagnostics(found, parameterName) {
    const shown = found.filter((diagnostic) => diagnostic.kind !== 'hint')
      .map((diagnostic) => ({ severity: diagnostic.severity, text: located(diagnostic, parameterName) }));
    const errors = shown.filter((item) => item.severity === 'error').map((item) => item.text);
    if (errors.join('\n') !== state.shownErrors) {
      state.shownErrors = errors.join('\n');
      showList(byId('error-list'), errors);
    }
    showList(byId('warnings'), shown.filter((item) => item.severity !== 'error').map((item) => item.text));
  }

  // The listing of the new image's values, each line whose values differ
  // from the source image's marked.
  function showNewValues(values) {
    const shown = byId('new-image-parameters');
    byId('new-image-parameters-hint').hidden = values !== null;
    shown.replaceChildren();
    if (!values) return;
    const differ = _vold_web_differences();
    textOf(values.listing).replace(/\r\n$/, '').split('\r\n').forEach((line, i) => {
      const part = document.createElement(differ > 0 && (differ & (1 << i)) ? 'mark' : 'span');
      if (part.tagName === 'MARK') part.className = 'changed';
      showBytes(part, line);
      shown.append(part, '\n');
    });
    shown.lastChild.remove();
  }

  // ---- One pass over the current inputs ----

  // The parameter file the fields make, written by the tool. Gives its
  // bytes, or null when a field cannot stand on a parameter line.
  function makeFieldsFile(fieldBytes) {
    fieldBytes.forEach((field, i) => put(i + 1, field.bytes));
    put(NAME_SLOT, nameBytes(FIELDS_FILE_NAME));
    const unfit = _vold_web_make_parameter_file();
    fieldBytes.forEach((field, i) => {
      if (unfit & (1 << i)) field.notes.push('a line end or Ctrl-Z cannot stand in a parameter line');
    });
    return unfit === 0 ? output(MAIN_OUTPUT) : null;
  }

  // Puts the files of this pass (and only those) into the tool's folder.
  // Gives the name of the parameter file in use.
  function storeInputs(fieldsFile) {
    _vold_web_remove_all_files();
    let parameterName = FIELDS_FILE_NAME;
    if (state.parameterFile) {
      parameterName = state.parameterFile.name;
      storeFile(parameterName, state.parameterFile.bytes);
    } else if (fieldsFile && state.parametersGiven) {
      storeFile(parameterName, fieldsFile);
    }
    if (state.image) storeFile(state.image.name, state.image.bytes);
    return parameterName;
  }

  // Gives the check's diagnostics; those about a parameter line go to its field.
  function checkParameters(parameterName, fieldBytes) {
    put(NAME_SLOT, nameBytes(parameterName));
    _vold_web_check();
    fieldBytes.forEach((field, i) => { field.found = output(i + 1); });
    return diagnostics();
  }

  // What the image holds depends on the image alone: it is listed again
  // only when another image is loaded, and its values kept as the source's.
  function showImageParameters() {
    if (state.listedImage === state.image) return;
    state.listedImage = state.image;
    const shown = byId('image-parameters');
    state.imageValues = null;
    if (!state.image) {
      shown.textContent = '';
      byId('image-errors').replaceChildren();
      return;
    }
    const inspection = run(['--inspect', state.image.name]);
    state.imageValues = runValues(true);
    showBytes(shown, state.imageValues ? state.imageValues.listing : '');
    // What the tool says of the image itself: why it refuses it, mostly.
    const found = inspection.diagnostics.filter((diagnostic) => diagnostic.kind !== 'hint');
    showList(byId('image-errors'), found.map((diagnostic) => located(diagnostic, '')));
    byId('image-errors').querySelectorAll('li').forEach((item, i) =>
      item.classList.toggle('warning', found[i].severity !== 'error'));
  }

  // Whether the values can be taken from the image, and why not.
  function offerTakingValues() {
    const values = state.imageValues;
    const reason = !state.image ? '' : !values ? 'The tool refuses this image: see why above.'
      : values.unextractable !== '' ? 'The values cannot be taken: ' + values.unextractable : '';
    byId('take-from-image').disabled = !values || values.unextractable !== '';
    byId('take-from-image-reason').textContent = reason;
  }

  // Makes the new image from the inputs, when there are parameters and an
  // image, and says what is missing when there are not.
  function makeImage(parameterName, targetName, nameFault) {
    const status = byId('result-status');
    status.classList.remove('succeeded');
    let result = null, target = null, written = '';
    if (state.image && state.parametersGiven && !nameFault) {
      result = run([parameterName, state.image.name, targetName]);
      // The file the tool wrote, under the name it gave it (an empty name
      // keeps the tool's default).
      written = textOf(result.targetName);
      target = result.status === 0 ? loadFile(written) : null;
    }
    showBytes(byId('full-output'), result ? result.output : '');
    showBytes(byId('full-reasons'), result ? result.reasons : '');
    showNewValues(target ? runValues(false) : null);
    setLink(byId('download-image'), target, targetName || written);
    const missing = !state.parametersGiven ?
      'load a parameter file, take the values from the image, or fill in the fields' : '';
    if (!state.image) {
      status.textContent = 'To make the new image, load the device image' +
        (missing ? ', then ' + missing : '') + '.';
    } else if (missing) {
      status.textContent = 'Now ' + missing + '.';
    } else if (nameFault) {
      status.textContent = 'No new image: give it another file name.';
    } else if (target) {
      status.textContent = 'The new image is ready: ' + written + '.';
      status.classList.add('succeeded');
    } else {
      status.textContent = 'No new image: see the errors.';
    }
    return result;
  }

  function update() {
    const fieldBytes = fields.map((field) => ({ bytes: utf8.encode(field.value), notes: [],
                                                found: new Uint8Array() }));
    const targetName = byId('target-name').value;
    put(NAME_SLOT, nameBytes(targetName));
    const nameFault = _vold_web_download_name_fault() !== 0 ? textOf(output(MAIN_OUTPUT)) : '';
    byId('target-name-notes').textContent = nameFault;
    byId('target-name').classList.toggle('warned', nameFault !== '');

    const fieldsFile = makeFieldsFile(fieldBytes);
    setLink(byId('download-parameters'), state.parametersGiven ? fieldsFile : null, FIELDS_FILE_NAME);
    const parameterName = storeInputs(fieldsFile);
    const checked = state.parametersGiven ? checkParameters(parameterName, fieldBytes) : [];
    fieldBytes.forEach((field, i) => showNotes(i + 1, field));
    // Warnings about the file rather than a field; errors go with the others.
    showList(byId('parameter-notes'), checked.filter((diagnostic) => diagnostic.kind !== 'hint' &&
      diagnostic.severity === 'warning' && !(diagnostic.kind === 'line' && diagnostic.parameter > 0))
      .map((diagnostic) => located(diagnostic, parameterName)));
    showImageParameters();
    offerTakingValues();
    const result = makeImage(parameterName, targetName, nameFault);
    showDiagnostics(result ? result.diagnostics : checked, parameterName);
    byId('image-parameters-hint').hidden = state.image !== null;
    // Counts the passes, so that a test can wait for the one it caused, and
    // says how long a loaded file took to be shown, for measurements.
    const root = document.documentElement;
    root.dataset.updates = String(Number(root.dataset.updates || 0) + 1);
    if (state.loadStarted !== null) {
      root.dataset.loadMs = String(Math.round(performance.now() - state.loadStarted));
      state.loadStarted = null;
    }
  }

  // A failure of the page itself (the browser out of memory, say) is shown
  // where the user looks first, instead of leaving the page silently stale.
  function updateOrSay() {
    try {
      update();
    } catch (error) {
      byId('status').textContent = 'The page failed: ' + error;
      throw error;
    }
  }

  let pending = 0;
  function updateSoon() {
    clearTimeout(pending);
    pending = setTimeout(updateOrSay, 120);
  }

  // ---- The user's actions ----

  async function readFile(file) {
    state.loadStarted = performance.now();
    return new Uint8Array(await file.arrayBuffer());
  }

  async function loadImage(file) {
    state.image = { name: file.name, bytes: await readFile(file) };
    updateOrSay();
  }

  // Fills the fields with the parameter lines of the parameter file just
  // stored under `name`, as the tool finds them.
  function fillFieldsFrom(name) {
    put(NAME_SLOT, nameBytes(name));
    const count = _vold_web_read_fields();
    if (count < 0) return false;
    fields.forEach((field, i) => { field.value = textOf(output(i + 1)); });
    return true;
  }

  async function loadParameterFile(file) {
    const bytes = await readFile(file);
    _vold_web_remove_all_files();
    storeFile(file.name, bytes);
    fillFieldsFrom(file.name);
    state.parameterFile = { name: file.name, bytes };
    state.parametersGiven = true;
    updateOrSay();
  }

  // The parameter file the tool found gives the image's values: the
  // fields take its lines.
  function takeFromImage() {
    if (!state.imageValues || state.imageValues.unextractable !== '') return;
    _vold_web_remove_all_files();
    storeFile(EXTRACTED_FILE_NAME, state.imageValues.parameterFile);
    fillFieldsFrom(EXTRACTED_FILE_NAME);
    state.parameterFile = null;
    state.parametersGiven = true;
    updateOrSay();
  }

  function start() {
    _vold_web_start();
    labelFields();
    byId('image-file').addEventListener('change', (event) => {
      if (event.target.files[0]) loadImage(event.target.files[0]);
    });
    byId('parameter-file').addEventListener('change', (event) => {
      if (event.target.files[0]) loadParameterFile(event.target.files[0]);
    });
    for (const field of fields) {
      field.addEventListener('input', () => {
        state.parameterFile = null;  // the fields now make the parameter file
        state.parametersGiven = true;
        updateSoon();
      });
    }
    byId('target-name').addEventListener('input', updateSoon);
    byId('take-from-image').addEventListener('click', takeFromImage);
    for (const link of [byId('download-image'), byId('download-parameters')]) {
      link.addEventListener('click', (event) => {
        if (link.getAttribute('aria-disabled') === 'true') event.preventDefault();
      });
    }
    // A file dropped on the parameters goes there; anywhere else it is the image.
    document.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', (event) => {
      if (event.relatedTarget === null) document.body.classList.remove('dragging');
    });
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dragging');
      const file = event.dataTransfer.files[0];
      if (!file) return;
      if (event.target.closest && event.target.closest('#parameters-section')) {
        loadParameterFile(file);
      } else {
        loadImage(file);
      }
    });
    updateOrSay();
    const readyAfter = Math.round(performance.now());
    byId('status').textContent = 'Ready.';
    document.documentElement.dataset.readyMs = String(readyAfter);
    document.documentElement.dataset.ready = 'true';
  }

  // The page's way of running the tool on files it stores, for scripts
  // that drive the page, its tests among them, as it drives itself.
  window.voldKrt = { storeFile, loadFile, run };

  if (typeof runtimeInitialized !== 'undefined' && runtimeInitialized) {
    start();
  } else {
    Module['onRuntimeInitialized'] = start;
  }
})();
