// The page's script. It knows no rule of parameter files or images: it
// hands the user's texts and files to the tool (voldTool, tool.js) with the
// command line a user would type, and puts what the tool gives back where
// the tool says it goes, in the ways page_show.js shows things. Runs inside
// the module, after tool.js and page_show.js.
(function () {
  'use strict';

  const tool = voldTool;
  const { showBytes, setLink, showList, showNewValues } = pageShow;
  // The name under which the fields' parameter file is kept for the tool.
  const FIELDS_FILE_NAME = 'Options.txt';
  const EXTRACTED_FILE_NAME = 'extracted parameters';
  // Where the browser keeps the fields and the file name between visits.
  const STORAGE_KEY = 'vold_krt.fields';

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
      input.setAttribute('aria-describedby', notes.id);
      row.append(label, input, notes);
      set.append(row);
    }
  }
  const fields = Array.from(document.querySelectorAll('fieldset[data-lines] input'));

  const state = {
    image: null,          // { name, bytes, look } of the loaded source image
    listedImage: undefined,  // the image #image-parameters shows
    imageValues: null,    // what the tool found the image holds: { parameterFile, unextractable }
    parameterFile: null,  // { name, bytes } of a loaded parameter file, until a field is edited
    parametersGiven: false,  // a parameter file loaded, values taken, or a field typed
    leaveEmpty: false,    // the user chose to leave the empty fields empty
    shownErrors: '',      // the errors #errors shows, so that it changes only with them
    loadStarted: null,    // when the user's latest file began to load
  };

  // ---- What the page shows ----

  // Each field's label, what may be typed into it, the keyboard it asks
  // for, and how exactly it is read, as the tool's table gives them.
  function labelFields() {
    const labels = tool.fieldTexts(0), rules = tool.fieldTexts(1);
    const typed = tool.fieldTexts(2), kinds = tool.fieldTexts(3);
    const rulesList = byId('rules-list');
    fields.forEach((field, i) => {
      const type = document.createElement('span');
      type.className = 'rule';
      type.textContent = typed[i];
      const label = document.querySelector('label[for="' + field.id + '"]');
      label.replaceChildren((i + 1) + '. ' + labels[i], type);
      if (kinds[i] === 'number') field.inputMode = 'numeric';
      if (kinds[i] === 'call') field.setAttribute('autocapitalize', 'characters');
      const term = document.createElement('dt');
      term.textContent = (i + 1) + '. ' + labels[i];
      const rule = document.createElement('dd');
      rule.textContent = rules[i];
      rulesList.append(term, rule);
    });
  }

  // A field's notes: what the page found turning it into a line, then what
  // the tool found in it; marked invalid when the tool says its value
  // cannot be used.
  function showNotes(position, field) {
    const notes = byId('p' + position + '-notes');
    showBytes(notes, field.notes.concat(field.found).join('\n'));
    const input = fields[position - 1];
    input.classList.toggle('warned', notes.textContent !== '' && !field.blocks);
    notes.classList.toggle('blocking', field.blocks);
    if (field.blocks) input.setAttribute('aria-invalid', 'true');
    else input.removeAttribute('aria-invalid');
  }

  // The diagnostics the tool places in a list.
  function listed(found) {
    return found.filter((diagnostic) => diagnostic.place === 'list');
  }

  // Errors apart from warnings. #errors is announced by screen readers, so
  // it changes only when the errors do, not at each keystroke.
  function showDiagnostics(found) {
    const shown = found.filter((diagnostic) => diagnostic.place !== 'none');
    const errors = shown.filter((item) => item.severity === 'error').map((item) => item.listed);
    if (errors.join('\n') !== state.shownErrors) {
      state.shownErrors = errors.join('\n');
      showList(byId('error-list'), errors);
    }
    // A warning whose value keeps the image back looks as its field does.
    const warnings = shown.filter((item) => item.severity !== 'error');
    showList(byId('warnings'), warnings.map((item) => item.listed));
    byId('warnings').querySelectorAll('li').forEach((item, i) =>
      item.classList.toggle('blocking', warnings[i].blocks));
  }

  // ---- One pass over the current inputs ----

  // The parameter file the fields make, written by the tool, and what the
  // tool makes of the fields (which are not given, the names they suggest).
  function makeFieldsFile(fieldNotes) {
    const made = tool.makeParameterFile(FIELDS_FILE_NAME, fields.map((field) => field.value));
    fieldNotes.forEach((field, i) => {
      if (made.unfit[i]) field.notes.push('a line end or Ctrl-Z cannot stand in a parameter line');
    });
    return made;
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
    for (const diagnostic of found) {
      if (diagnostic.place !== 'field') continue;
      const field = fieldNotes[diagnostic.parameter - 1];
      field.found.push(diagnostic.atField);
      field.blocks = field.blocks || diagnostic.blocks;
    }
    return found;
  }

  // What the image holds depends on the image alone: it is listed again
  // only when another image is loaded, and its values kept as the source's.
  function showImageParameters() {
    if (state.listedImage === state.image) return;
    state.listedImage = state.image;
    const shown = byId('image-parameters');
    state.imageValues = null;
    byId('image-plain').textContent = state.image ? state.image.look.plain : '';
    if (!state.image) {
      shown.textContent = '';
      byId('image-errors').replaceChildren();
      byId('image-details').hidden = true;
      return;
    }
    const inspection = tool.run(['--inspect', state.image.name], false);
    state.imageValues = tool.runValues(true);
    showBytes(shown, state.imageValues ? state.imageValues.listing : '');
    // The tool's own lines on the image, for those who ask: why it refuses
    // it, mostly.
    const found = inspection.diagnostics.filter((diagnostic) => diagnostic.place !== 'none');
    showList(byId('image-errors'), found.map((diagnostic) => diagnostic.listed));
    byId('image-errors').querySelectorAll('li').forEach((item, i) =>
      item.classList.toggle('warning', found[i].severity !== 'error'));
    byId('image-details').hidden = found.length === 0;
  }

  // Whether the values can be taken from the image, and why not.
  function offerTakingValues() {
    const values = state.imageValues;
    const reason = !state.image ? '' : !values ? 'This image cannot be used: see why above.'
      : values.unextractable !== '' ? 'The values cannot be taken: ' + values.unextractable : '';
    byId('take-from-image').disabled = !values || values.unextractable !== '';
    byId('take-from-image-reason').textContent = reason;
  }

  // What stops the new image from being offered, in the order the user
  // meets it; '' when nothing does.
  function whatStops(pass) {
    const missing = !state.parametersGiven ?
      'load a parameter file, take the values from the image, or fill in the fields' : '';
    if (!state.image)
      return 'To make the new image, load the device image' + (missing ? ', then ' + missing : '') + '.';
    if (!state.image.look.accepted)
      return 'No new image: this device image cannot be used; see why under \u201c1. Device image\u201d.';
    if (missing) return 'Now ' + missing + '.';
    if (pass.nameFault) return 'No new image: give it another file name.';
    if (!pass.target) return 'No new image: see the errors.';
    if (pass.blocked === 1) return 'No new image: the device cannot use the marked value; see its field.';
    if (pass.blocked > 1)
      return 'No new image: the device cannot use the ' + pass.blocked + ' marked values; see their fields.';
    if (pass.waiting) return pass.made.fields.notGivenText;
    return '';
  }

  // Makes the new image from the inputs, when there are parameters and an
  // image, and offers it when nothing stops it.
  function makeImage(pass) {
    const status = byId('result-status');
    status.classList.remove('succeeded', 'warned');
    let result = null, target = null, written = '';
    if (state.image && state.parametersGiven && !pass.nameFault) {
      result = tool.run([pass.parameterName, state.image.name, pass.targetName], !state.parameterFile);
      // The file the tool wrote, under the name it gave it.
      written = tool.textOf(result.targetName);
      target = result.status === 0 ? tool.loadFile(written) : null;
    }
    const stop = whatStops(Object.assign({ target }, pass));
    const offered = stop === '' ? target : null;
    showBytes(byId('full-output'), result ? result.output : '');
    showBytes(byId('full-reasons'), result ? result.reasons : '');
    showNewValues(target ? tool.runValues(false) : null);
    setLink(byId('download-image'), offered, written);
    byId('leave-empty').hidden = !(pass.waiting && stop === pass.made.fields.notGivenText);
    const warnings = result ? result.diagnostics.filter((diagnostic) =>
      diagnostic.place !== 'none' && diagnostic.severity === 'warning').length : 0;
    if (stop) {
      status.textContent = stop;
    } else if (offered && warnings > 0) {
      status.textContent = 'The new image is ready, with ' + warnings +
        (warnings === 1 ? ' warning: ' : ' warnings: ') + written + '.';
      status.classList.add('warned');
    } else {
      status.textContent = 'The new image is ready: ' + written + '.';
      status.classList.add('succeeded');
    }
    // The errors of a refused image stand under it, once.
    return state.image && !state.image.look.accepted ? null : result;
  }

  function update() {
    const fieldNotes = fields.map(() => ({ notes: [], found: [], blocks: false }));
    const made = makeFieldsFile(fieldNotes);
    const typedName = byId('target-name').value;
    const suggested = made.fields.imageName;
    byId('target-name').placeholder = suggested || 'Vold_KRT.hex';
    const name = typedName ? tool.downloadName(typedName) : { name: suggested, fault: '' };
    byId('target-name-notes').textContent = name.fault;
    byId('target-name').classList.toggle('warned', name.fault !== '');

    const parameterName = storeInputs(made.file);
    const checked = state.parametersGiven ? checkParameters(parameterName, fieldNotes) : [];
    fieldNotes.forEach((field, i) => showNotes(i + 1, field));
    const pass = { made, parameterName, targetName: name.name, nameFault: name.fault,
                   blocked: fieldNotes.filter((field) => field.blocks).length,
                   waiting: state.parametersGiven && made.fields.notGiven.length > 0 && !state.leaveEmpty };
    setLink(byId('download-parameters'),
            state.parametersGiven && !pass.waiting && pass.blocked === 0 ? made.file : null,
            made.fields.parameterName || 'Options.txt');
    // Warnings about the file rather than a field; errors go with the others.
    showList(byId('parameter-notes'), listed(checked)
      .filter((diagnostic) => diagnostic.severity === 'warning').map((diagnostic) => diagnostic.listed));
    showImageParameters();
    offerTakingValues();
    const result = makeImage(pass);
    showDiagnostics(result ? result.diagnostics : state.image && !state.image.look.accepted ? [] : checked);
    byId('image-parameters-hint').hidden = state.image !== null;
    // The table of many devices takes the same image and parameter file.
    pageDevices.pass({ image: state.image, parameterName,
                       parameterBytes: state.parameterFile ? state.parameterFile.bytes
                         : state.parametersGiven ? made.file : null });
    keep();
    // Counts the passes, so that a test can wait for the one it caused, and
    // says how long a loaded file took to be shown, for measurements.
    const root = document.documentElement;
    root.dataset.updates = String(Number(root.dataset.updates || 0) + 1);
    clearTimeout(pending);
    delete root.dataset.pending;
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

  // A pass waits for a pause in typing; the page says while one is due.
  let pending = 0;
  function updateSoon() {
    clearTimeout(pending);
    document.documentElement.dataset.pending = 'true';
    pending = setTimeout(updateOrSay, 120);
  }

  // ---- What the browser keeps between visits ----

  function keep() {
    try {
      localStorage.setItem(STORAGE_KEY, JSON.stringify({
        fields: state.parametersGiven ? fields.map((field) => field.value) : null,
        targetName: byId('target-name').value }));
    } catch (unavailable) {
      // Storage turned off: the page works as it is, without keeping.
    }
  }

  function restore() {
    let kept = null;
    try {
      kept = JSON.parse(localStorage.getItem(STORAGE_KEY) || 'null');
    } catch (unavailable) {
      return;
    }
    if (!kept) return;
    if (Array.isArray(kept.fields)) {
      fields.forEach((field, i) => { field.value = String(kept.fields[i] === undefined ? '' : kept.fields[i]); });
      state.parametersGiven = true;
    }
    byId('target-name').value = String(kept.targetName || '');
  }

  function clearFields() {
    for (const field of fields) field.value = '';
    byId('target-name').value = '';
    byId('parameter-file').value = '';
    byId('parameter-file-notes').textContent = '';
    state.parameterFile = null;
    state.parametersGiven = false;
    state.leaveEmpty = false;
    updateOrSay();
  }

  // ---- The user's actions ----

  async function readFile(file) {
    state.loadStarted = performance.now();
    return new Uint8Array(await file.arrayBuffer());
  }

  // Fills the fields with the parameter lines of the parameter file just
  // stored under `name`, as the tool finds them.
  function fillFieldsFrom(name) {
    const texts = tool.readFields(name);
    if (!texts) return false;
    fields.forEach((field, i) => { field.value = texts[i]; });
    return true;
  }

  // A file the user gave, put where what it holds belongs, whichever input
  // or place it came by (`given`: 'image' or 'parameter'), and said so
  // there when that is elsewhere. A file that is neither is refused where
  // it was given, and nothing changes.
  async function takeFile(file, given) {
    const bytes = await readFile(file);
    tool.removeAllFiles();
    tool.storeFile(file.name, bytes);
    const look = tool.lookAtFile(file.name);
    const where = look.kind === 'image' ? 'image' : look.kind === 'parameters' ? 'parameter' : null;
    for (const notes of ['image-file-notes', 'parameter-file-notes']) byId(notes).textContent = '';
    if (where !== given) byId(given + '-file').value = '';
    if (!where) {
      byId(given + '-file-notes').textContent = file.name +
        ' is neither a device image nor a parameter file; nothing was changed.';
    } else if (where === 'image') {
      state.image = { name: file.name, bytes, look };
      if (given !== 'image') byId(given + '-file-notes').textContent =
        file.name + ' is a device image: it is loaded as the image, under \u201c1. Device image\u201d.';
    } else {
      fillFieldsFrom(file.name);
      state.parameterFile = { name: file.name, bytes };
      state.parametersGiven = true;
      state.leaveEmpty = false;
      if (given !== 'parameter') byId(given + '-file-notes').textContent =
        file.name + ' is a parameter file: its values are in the fields, under \u201c2. Parameters\u201d.';
    }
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
    pageDevices.start(updateSoon);
    restore();
    byId('image-file').addEventListener('change', (event) => {
      if (event.target.files[0]) takeFile(event.target.files[0], 'image');
    });
    byId('parameter-file').addEventListener('change', (event) => {
      if (event.target.files[0]) takeFile(event.target.files[0], 'parameter');
    });
    for (const field of fields) {
      field.addEventListener('input', () => {
        state.parameterFile = null;  // the fields now make the parameter file
        state.parametersGiven = true;
        byId('parameter-file').value = '';
        updateSoon();
      });
    }
    byId('target-name').addEventListener('input', updateSoon);
    byId('take-from-image').addEventListener('click', takeFromImage);
    byId('clear-fields').addEventListener('click', clearFields);
    byId('leave-empty').addEventListener('click', () => {
      state.leaveEmpty = true;
      updateOrSay();
    });
    for (const link of document.querySelectorAll('a.button')) {
      link.addEventListener('click', (event) => {
        if (link.getAttribute('aria-disabled') === 'true') event.preventDefault();
      });
      // A link with the role of a button is pressed with the space bar too.
      link.addEventListener('keydown', (event) => {
        if (event.key === ' ') {
          event.preventDefault();
          link.click();
        }
      });
    }
    // A file dropped anywhere goes where what it holds belongs.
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
      const onFields = event.target.closest && event.target.closest('#parameters-section');
      takeFile(file, onFields ? 'parameter' : 'image');
    });
    updateOrSay();
    const readyAfter = Math.round(performance.now());
    byId('status').textContent = 'The page is loaded.';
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
