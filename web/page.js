// The page's script. It knows no rule of parameter files or images: it
// hands the user's texts and files to the tool (voldTool, tool.js) with the
// command line a user would type, and puts what the tool gives back where
// the tool says it goes. Runs inside the module, after tool.js.
(function () {
  'use strict';

  const tool = voldTool;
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
  const fields = Array.from(document.querySelectorAll('fieldset[data-lines] input'));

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

  // Shows the tool's bytes (and the page's own texts) in `element`: lines end in LF, the line ends at
  // the end go, and control bytes (the listing holds bytes 0) are shown as
  // their hex value in a box.
  function showBytes(element, ...pieces) {
    const text = pieces.map((piece) => typeof piece === 'string' ? piece : tool.textOf(piece)).join('')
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

  // ---- What the page shows ----

  // Each field's label and note on what is read, as the tool's table of
  // parameter lines gives them.
  function labelFields() {
    const labels = tool.fieldTexts(false), rules = tool.fieldTexts(true);
    fields.forEach((field, i) => {
      const rule = document.createElement('span');
      rule.className = 'rule';
      rule.textContent = rules[i];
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
    showBytes(notes, field.notes.concat(field.found).join('\n'));
    fields[position - 1].classList.toggle('warned', notes.textContent !== '');
  }

  // The diagnostics the tool places in a list, as it words them there.
  function listed(found) {
    return found.filter((diagnostic) => diagnostic.place === 'list');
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
  function showDiagnostics(found) {
    const shown = found.filter((diagnostic) => diagnostic.place !== 'none')
      .map((diagnostic) => ({ severity: diagnostic.severity, text: diagnostic.listed }));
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
    const differ = tool.differences();
    tool.textOf(values.listing).replace(/\r\n$/, '').split('\r\n').forEach((line, i) => {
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
  function makeFieldsFile(fieldNotes) {
    const made = tool.makeParameterFile(FIELDS_FILE_NAME, fields.map((field) => field.value));
    fieldNotes.forEach((field, i) => {
      if (made.unfit[i]) field.notes.push('a line end or Ctrl-Z cannot stand in a parameter line');
    });
    return made.file;
  }

  // Puts the files of this pass (and only those) into the tool's folder.
  // Gives the name of the parameter file in use.
  function storeInputs(fieldsFile) {
    tool.removeAllFiles();
    let parameterName = FIELDS_FILE_NAME;
    if (state.parameterFile) {
      parameterName = state.parameterFile.name;
      tool.storeFile(parameterName, state.parameterFile.bytes);
    } else if (fieldsFile && state.parametersGiven) {
      tool.storeFile(parameterName, fieldsFile);
    }
    if (state.image) tool.storeFile(state.image.name, state.image.bytes);
    return parameterName;
  }

  // Gives the check's diagnostics; those the tool places at a field go there.
  function checkParameters(parameterName, fieldNotes) {
    const found = tool.check(parameterName, !state.parameterFile);
    for (const diagnostic of found)
      if (diagnostic.place === 'field') fieldNotes[diagnostic.parameter - 1].found.push(diagnostic.atField);
    return found;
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
    const inspection = tool.run(['--inspect', state.image.name], false);
    state.imageValues = tool.runValues(true);
    showBytes(shown, state.imageValues ? state.imageValues.listing : '');
    // What the tool says of the image itself: why it refuses it, mostly.
    const found = inspection.diagnostics.filter((diagnostic) => diagnostic.place !== 'none');
    showList(byId('image-errors'), found.map((diagnostic) => diagnostic.listed));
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
      result = tool.run([parameterName, state.image.name, targetName], !state.parameterFile);
      // The file the tool wrote, under the name it gave it (an empty name
      // keeps the tool's default).
      written = tool.textOf(result.targetName);
      target = result.status === 0 ? tool.loadFile(written) : null;
    }
    showBytes(byId('full-output'), result ? result.output : '');
    showBytes(byId('full-reasons'), result ? result.reasons : '');
    showNewValues(target ? tool.runValues(false) : null);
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
    const fieldNotes = fields.map(() => ({ notes: [], found: [] }));
    const targetName = byId('target-name').value;
    const nameFault = tool.downloadName(targetName).fault;
    byId('target-name-notes').textContent = nameFault;
    byId('target-name').classList.toggle('warned', nameFault !== '');

    const fieldsFile = makeFieldsFile(fieldNotes);
    setLink(byId('download-parameters'), state.parametersGiven ? fieldsFile : null, FIELDS_FILE_NAME);
    const parameterName = storeInputs(fieldsFile);
    const checked = state.parametersGiven ? checkParameters(parameterName, fieldNotes) : [];
    fieldNotes.forEach((field, i) => showNotes(i + 1, field));
    // Warnings about the file rather than a field; errors go with the others.
    showList(byId('parameter-notes'), listed(checked)
      .filter((diagnostic) => diagnostic.severity === 'warning').map((diagnostic) => diagnostic.listed));
    showImageParameters();
    offerTakingValues();
    const result = makeImage(parameterName, targetName, nameFault);
    showDiagnostics(result ? result.diagnostics : checked);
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
    const texts = tool.readFields(name);
    if (!texts) return false;
    fields.forEach((field, i) => { field.value = texts[i]; });
    return true;
  }

  async function loadParameterFile(file) {
    const bytes = await readFile(file);
    tool.removeAllFiles();
    tool.storeFile(file.name, bytes);
    fillFieldsFrom(file.name);
    state.parameterFile = { name: file.name, bytes };
    state.parametersGiven = true;
    updateOrSay();
  }

  // The parameter file the tool found gives the image's values: the
  // fields take its lines.
  function takeFromImage() {
    if (!state.imageValues || state.imageValues.unextractable !== '') return;
    tool.removeAllFiles();
    tool.storeFile(EXTRACTED_FILE_NAME, state.imageValues.parameterFile);
    fillFieldsFrom(EXTRACTED_FILE_NAME);
    state.parameterFile = null;
    state.parametersGiven = true;
    updateOrSay();
  }

  function start() {
    tool.start();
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
  window.voldKrt = { storeFile: tool.storeFile, loadFile: tool.loadFile, run: tool.run };

  if (typeof runtimeInitialized !== 'undefined' && runtimeInitialized) {
    start();
  } else {
    Module['onRuntimeInitialized'] = start;
  }
})();
