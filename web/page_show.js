// How the page shows things: the tool's bytes as text a person can read,
// lists, download links, and the new image's values beside the source
// image's. Runs inside the module, after tool.js, before page.js, which
// uses it as pageShow.
const pageShow = (function () {
  'use strict';

  const tool = voldTool;
  const urls = new Map();  // each download link's object URL, given back when it changes

  // Shows the tool's bytes (and the page's own texts) in `element`: lines
  // end in LF, the line ends at the end go, and each run of control bytes
  // (the listing holds bytes 0) is shown as their hex values, "00 00 00",
  // in a box.
  function showBytes(element, ...pieces) {
    const text = pieces.map((piece) => typeof piece === 'string' ? piece : tool.textOf(piece)).join('')
      .replace(/\r\n/g, '\n').replace(/\s+$/, '');
    element.replaceChildren();
    for (const part of text.split(/([\x00-\x09\x0b-\x1f\x7f]+)/)) {
      if (!/^[\x00-\x09\x0b-\x1f\x7f]+$/.test(part)) {
        element.append(part);
        continue;
      }
      const box = document.createElement('span');
      box.className = 'byte';
      box.textContent = Array.from(part, (c) =>
        c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')).join(' ');
      element.append(box);
    }
  }

  // Offers `bytes` as the file `fileName` at `link`, or, without bytes,
  // shows the link as a button that cannot be used yet.
  function setLink(link, bytes, fileName) {
    if (urls.has(link)) URL.revokeObjectURL(urls.get(link));
    urls.delete(link);
    if (bytes) {
      urls.set(link, URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' })));
      link.href = urls.get(link);
      link.download = fileName;
      link.setAttribute('aria-disabled', 'false');
    } else {
      link.removeAttribute('href');
      link.removeAttribute('download');
      link.setAttribute('aria-disabled', 'true');
    }
  }

  function showList(list, items) {
    list.replaceChildren(...items.map((item) => {
      const entry = document.createElement('li');
      showBytes(entry, item);
      return entry;
    }));
  }

  // The listing of the new image's values, each line whose values differ
  // from the source image's marked.
  function showNewValues(values) {
    const shown = document.getElementById('new-image-parameters');
    document.getElementById('new-image-parameters-hint').hidden = values !== null;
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

  return { showBytes, setLink, showList, showNewValues };
})();
