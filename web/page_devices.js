// The page's table of many devices: one image per row, written by the
// tool's own batch (`vold_krt --batch TABLE IMAGE PARAMETER_FILE`) from
// the table the rows make, and offered as one zip file. Like page.js it
// knows no rule of the tool: the CSV file, the next device's row, every
// error and warning and whether it blocks the download come from the
// tool (tool.js). Runs inside the module, after tool.js, page_show.js and
// fflate, before page.js, which calls start and pass.
const pageDevices = (function () {
  'use strict';

  const tool = voldTool;
  // Called as pageShow's, since Emscripten's optimizer drops a
  // destructuring here.
  const show = pageShow;
  const DEFAULT_COLUMNS = ['SourceCall', 'SourceSsid', 'ObjectName'];
  const byId = (id) => document.getElementById(id);

  let known = null;    // the tool's columns: { names, lines }
  let update = null;   // page.js's pass, after a pause in typing
  const table = {
    name: 'devices.csv',   // the name it is saved under, and its zip's
    columns: [],           // the field columns picked, in the tool's order
    rows: [],              // each { cells: [file name, ...one per column], marked }
  };

  function header() {
    return [known.names[0]].concat(table.columns);
  }

  const make = (tag, properties) => Object.assign(document.createElement(tag), properties);

  // A row for each device: its number, then an input and its notes for
  // each cell.
  function showTable() {
    const names = header().map((name, c) => c === 0 ? 'File name' : name);
    const head = make('tr');
    head.append(make('th', { scope: 'col', textContent: 'Row' }),
                ...names.map((name) => make('th', { scope: 'col', textContent: name })));
    byId('devices-table').tHead.replaceChildren(head);
    byId('devices-table').tBodies[0].replaceChildren(...table.rows.map((row, r) => {
      const line = make('tr', { className: row.marked ? 'marked' : '' });
      line.append(make('th', { scope: 'row', textContent: r + 1 }));
      names.forEach((name, c) => {
        const input = make('input', { id: 'device-' + (r + 1) + '-' + c, value: row.cells[c] || '',
                                      autocomplete: 'off', spellcheck: false });
        const notes = make('div', { className: 'notes', id: input.id + '-notes' });
        input.setAttribute('aria-label', name + ', row ' + (r + 1));
        input.setAttribute('aria-describedby', notes.id);
        input.addEventListener('input', () => {
          row.cells[c] = input.value;
          update();
        });
        const cell = make('td');
        cell.append(input, notes);
        line.append(cell);
      });
      return line;
    }));
  }

  // The boxes of the columns shown ticked, the others not.
  function tickColumns() {
    byId('device-columns').querySelectorAll('input').forEach((box) => {
      box.checked = table.columns.includes(box.value);
    });
    showTable();
  }

  // Shows the fields `columns` names, in the tool's order; each row keeps
  // its cells of the columns that stay.
  function pickColumns(columns) {
    const before = header();
    table.columns = known.names.slice(1).filter((name) => columns.includes(name));
    for (const row of table.rows)
      row.cells = header().map((name) => row.cells[before.indexOf(name)] || '');
    tickColumns();
  }

  // A row after the last, from the tool.
  function addDevice(parameterName) {
    const last = table.rows.length ? [table.rows[table.rows.length - 1].cells] : [];
    const next = tool.nextDevice([header()].concat(last), parameterName);
    table.rows.push({ cells: next.cells, marked: next.noSsidLeft });
    showTable();
  }

  async function loadTable(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    tool.removeAllFiles();
    tool.storeFile(file.name, bytes);
    const read = tool.readDevices(file.name);
    const notes = byId('devices-file-notes');
    notes.textContent = read.faults.join('\n');
    if (read.notOpened || read.records.length === 0) {
      if (!notes.textContent) notes.textContent = file.name + ' holds no table; nothing was changed.';
      return;
    }
    // Its header as the table has it: the columns the tool knows, the
    // others kept, so that the batch names them.
    const [names, ...rows] = read.records;
    table.name = file.name;
    const target = names.indexOf(known.names[0]);
    table.columns = names.filter((_, c) => c !== target);
    table.rows = rows.map((cells) => ({ marked: false,
      cells: [target >= 0 ? cells[target] : ''].concat(cells.filter((_, c) => c !== target)) }));
    tickColumns();
    update();
  }

  // The diagnostics of the batch: those of a row at its cell (the file
  // name's for Target, or for a column the table does not show), the
  // others in the section's list.
  function showFindings(found, rowLines) {
    const names = header();
    const inputs = table.rows.map((_, r) => names.map((__, c) => byId('device-' + (r + 1) + '-' + c)));
    const atCells = inputs.map((row) => row.map(() => ({ texts: [], blocks: false })));
    const listed = [];
    for (const diagnostic of found) {
      if (diagnostic.place === 'none') continue;
      const r = diagnostic.file === table.name ? rowLines.indexOf(diagnostic.line) : -1;
      if (r < 0) {
        listed.push(diagnostic.listed);
        continue;
      }
      const field = diagnostic.parameter === 0 ? -1 : known.lines.indexOf(diagnostic.parameter);
      const c = field < 0 ? 0 : Math.max(0, names.indexOf(known.names[field]));
      atCells[r][c].texts.push(diagnostic.atField);
      atCells[r][c].blocks = atCells[r][c].blocks || diagnostic.blocks || diagnostic.severity === 'error';
    }
    inputs.forEach((row, r) => row.forEach((input, c) => {
      const at = atCells[r][c];
      const notes = byId(input.id + '-notes');
      show.showBytes(notes, at.texts.join('\n'));
      if (c === 0 && table.rows[r].marked) notes.prepend('No SSID is left: this row keeps the last. ');
      notes.classList.toggle('blocking', at.blocks);
      input.classList.toggle('warned', at.texts.length > 0 && !at.blocks);
      if (at.blocks) input.setAttribute('aria-invalid', 'true');
      else input.removeAttribute('aria-invalid');
    }));
    show.showList(byId('devices-errors'), listed);
    return atCells.flat().some((at) => at.blocks);
  }

  function say(text, ready) {
    byId('devices-status').textContent = text;
    byId('devices-status').classList.toggle('succeeded', ready);
  }

  // One pass over the rows, after page.js's over the fields: the files of
  // the single device, the table, and the batch run on them.
  function pass(inputs) {
    byId('add-device').onclick = () => {
      addDevice(inputs.parameterBytes ? inputs.parameterName : '');
      update();
    };
    show.setLink(byId('download-all'), null);
    if (table.rows.length === 0) {
      show.setLink(byId('save-devices'), null);
      showFindings([], []);
      say('No devices yet: add a device, or load a table.', false);
      return;
    }
    tool.removeAllFiles();
    if (inputs.image) tool.storeFile(inputs.image.name, inputs.image.bytes);
    if (inputs.parameterBytes) tool.storeFile(inputs.parameterName, inputs.parameterBytes);
    const made = tool.devicesCsv(table.name, [header()].concat(table.rows.map((row) => row.cells)));
    show.setLink(byId('save-devices'), made.csv, table.name);
    const batch = tool.run(['--batch', table.name, inputs.image ? inputs.image.name : 'VoldPack.hex',
                            inputs.parameterName], false);
    const blocked = showFindings(batch.diagnostics, made.rowLines);
    if (!inputs.image) {
      say('To make the images, load the device image under \u201c1. Device image\u201d.', false);
    } else if (batch.status !== 0 || blocked) {
      say('No images: see the marked cells and the errors.', false);
    } else {
      const files = {};
      for (const row of table.rows) files[row.cells[0]] = tool.loadFile(row.cells[0]).slice();
      show.setLink(byId('download-all'), fflate.zipSync(files), table.name.replace(/\.[^.]*$/, '') + '.zip');
      say(table.rows.length + (table.rows.length === 1 ? ' image is' : ' images are') +
          ' ready in one zip file.', true);
    }
  }

  function start(soon) {
    update = soon;
    known = tool.deviceColumns();
    for (const name of known.names.slice(1)) {
      const label = make('label');
      const box = make('input', { type: 'checkbox', value: name });
      box.addEventListener('change', () => {
            pickColumns(Array.from(byId('device-columns').querySelectorAll('input:checked'), (b) => b.value));
        update();
      });
      label.append(box, name);
      byId('device-columns').append(label);
    }
    pickColumns(DEFAULT_COLUMNS);
    byId('devices-file').addEventListener('change', (event) => {
      if (event.target.files[0]) loadTable(event.target.files[0]);
      event.target.value = '';
    });
  }

  return { start, pass };
})();
