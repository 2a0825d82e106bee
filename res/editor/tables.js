// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------

const rowsInput = pageEl['inp-rows'];
const colsInput = pageEl['inp-cols'];
const tableMenu = pageEl['table-ctx-menu'];

function _buildTableGrid() {
  const grid = pageEl['table-grid'];
  for (let r = 0; r < TABLE_GRID_ROWS; r++) {
    for (let c = 0; c < TABLE_GRID_COLS; c++) {
      const cell = document.createElement('div');
      cell.className = 'grid-cell';
      cell.dataset.row = String(r);
      cell.dataset.col = String(c);
      grid.appendChild(cell);
    }
  }
  grid.addEventListener('mousemove', (evt) => {
    const cell = evt.target.closest('.grid-cell');
    if (!cell) {
      highlightGrid(0, 0);
      return;
    }
    const r = Number(cell.dataset.row) + 1;
    const c = Number(cell.dataset.col) + 1;
    highlightGrid(r, c);
    rowsInput.value = String(r);
    colsInput.value = String(c);
  });
  grid.addEventListener('mouseleave', () => highlightGrid(0, 0));
  grid.addEventListener('click', (evt) => {
    if (evt.target.closest('.grid-cell')) confirmTableInsert();
  });
}

function highlightGrid(rows, cols) {
  pageEl['table-grid'].querySelectorAll('.grid-cell').forEach((cell) => {
    const on = Number(cell.dataset.row) < rows && Number(cell.dataset.col) < cols;
    cell.classList.toggle('marked', on);
  });
  pageEl['grid-label'].textContent =
    rows > 0 && cols > 0 ? rows + ' \u00d7 ' + cols : 'Hover to select size';
}

function openTableModal(evt) {
  if (evt) evt.preventDefault();
  saveEditorRange();
  rowsInput.value = '3';
  colsInput.value = '3';
  highlightGrid(0, 0);
  _openOverlay('modal-table');
}

function cancelTableModal() {
  _closeOverlay('modal-table');
  editor.focus();
}

function _clampInt(text, lo, hi) {
  let n = parseInt(text, 10);
  if (!n) n = 3;
  return Math.min(hi, Math.max(lo, n));
}

function confirmTableInsert() {
  const rows = _clampInt(rowsInput.value, 1, 20);
  const cols = _clampInt(colsInput.value, 1, 10);
  const striped = pageEl['chk-stripe'].checked;
  _closeOverlay('modal-table');
  restoreEditorRange();
  let html = striped ? '<table class="dm-striped"><thead><tr>' : '<table><thead><tr>';
  for (let c = 1; c <= cols; c++) html += '<th>Column ' + c + '</th>';
  html += '</tr></thead><tbody>';
  for (let r = 1; r < rows; r++) {
    html += '<tr>' + '<td><br></td>'.repeat(cols) + '</tr>';
  }
  html += '</tbody></table><p><br></p>';
  const range = _rangeCopy();
  const tablesBefore = new Set(editor.querySelectorAll('table'));
  const top = _inEditor(range) ? _inlineTop(range.endContainer) || _inlineTop(range.startContainer)
    : null;
  const lined = top ? null : _linedBlockAt(range);
  if (top) {
    // The browser would put the table inside the inline element that holds the caret.
    _pageEdit(() => _insertBlocksAfterInline(top, html));
  } else if (lined) {
    _pageEdit(() => _insertBlocksInLines(lined, range, html));
  } else {
    // The browser may wrap the table in the look kept at the caret (a size or a colour at a
    // list item's line).
    _engineCommandSettled('insertHTML', html);
  }
  const table = Array.from(editor.querySelectorAll('table')).find((t) => !tablesBefore.has(t));
  if (table) _selectCell(_cellsOf(table)[0]);
  _reportNow();
}

// ---------------------------------------------------------------------------------------------
// Moving between cells
// ---------------------------------------------------------------------------------------------

// The cells of the table in reading order, row after row (the header's too), without those of
// tables inside them.
function _cellsOf(table) {
  return Array.from(table.querySelectorAll('td, th')).filter((c) => _tableFromCell(c) === table);
}

// Selects what the cell holds, so that typing replaces it; a cell that shows no text gets the
// caret at its start.
function _selectCell(cell) {
  if (!cell) return;
  const r = document.createRange();
  if (cell.textContent.trim() === '') {
    r.setStart(cell, 0);
    r.collapse(true);
  } else {
    r.selectNodeContents(cell);
  }
  _setRange(r);
}

// Tab and Shift+Tab with the caret (or the selection's focus) in a table cell move to the next
// and the previous cell of that table; in its last and its first cell nothing moves. Either way
// the key stays in the note: the browser would take the keyboard out of it.
function _tabInTable(e) {
  if (e.key !== 'Tab' || e.ctrlKey || e.metaKey || e.altKey || e.isComposing) return;
  if (!editor.isContentEditable || sourceMode) return;
  const sel = window.getSelection();
  const node = sel.rangeCount > 0 ? sel.focusNode : null;
  const el = node && (node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement);
  const cell = el ? el.closest('td, th') : null;
  const table = cell && editor.contains(cell) ? _tableFromCell(cell) : null;
  if (!table) return;
  e.preventDefault();
  const cells = _cellsOf(table);
  _selectCell(cells[cells.indexOf(cell) + (e.shiftKey ? -1 : 1)]);
}

// The outermost inline element that holds the node below its block (or the editor's root).
function _inlineTop(node) {
  let top = null;
  for (let n = node; n && n !== editor && !_isBlock(n); n = n.parentNode) {
    if (n.nodeType === Node.ELEMENT_NODE) top = n;
  }
  return top && editor.contains(top) ? top : null;
}

// Blocks that the parser closes before a table or another block: they are split instead.
const _SPLIT_BLOCKS = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6']);

// Puts the markup's blocks right after the inline element, never inside it: a paragraph or
// heading is split there (what follows goes to a block of its own after them), any other block
// takes them as they are. An empty paragraph that ends the markup only stays when nothing
// follows. The caret goes to the start of what follows.
function _insertBlocksAfterInline(top, html) {
  const tpl = document.createElement('template');
  tpl.innerHTML = html;
  const frag = tpl.content;
  const block = top.parentNode;
  const rest = Array.from(frag.childNodes);
  let parent = block;
  let ref = top.nextSibling;
  let follows = null;
  if (block !== editor && _SPLIT_BLOCKS.has(block.tagName)) {
    parent = block.parentNode;
    ref = block.nextSibling;
    if (top.nextSibling) {
      follows = block.cloneNode(false);
      follows.removeAttribute('id');
      while (top.nextSibling) follows.appendChild(top.nextSibling);
      if (follows.textContent.trim() === '' && !follows.querySelector('*')) follows = null;
    }
  } else if (ref && (ref.nodeType !== Node.TEXT_NODE || ref.data.trim() !== '')) {
    follows = ref;
  }
  const last = rest[rest.length - 1];
  if (follows && last && last.nodeName === 'P' && last.textContent === '') frag.removeChild(last);
  if (follows && !follows.parentNode) frag.appendChild(follows);
  const caretAt = follows || frag.lastChild;
  parent.insertBefore(frag, ref);
  const r = document.createRange();
  if (_isBlock(caretAt) && caretAt.nodeName !== 'TABLE') {
    r.setStart(caretAt, 0);
  } else {
    r.setStartBefore(caretAt);
  }
  r.collapse(true);
  _setRange(r);
}

// The paragraph or heading that holds the caret, outside any inline element; null elsewhere.
// The browser puts a table inserted at a line's edge there inside the block, and one inserted
// inside its text after a copy of the block and an empty paragraph besides.
function _linedBlockAt(range) {
  if (!_inEditor(range) || !range.collapsed) return null;
  const node = range.startContainer;
  const block = node.nodeType === Node.ELEMENT_NODE ? node : node.parentNode;
  if (block === editor || !_SPLIT_BLOCKS.has(block.tagName)) return null;
  return block;
}

// Splits the block at the caret around the markup's blocks, as at an inline element (see
// _insertBlocksAfterInline): a line break at the caret goes, the table standing between the
// lines instead. At the block's start they stand before it. A space the split leaves at the edge
// of either half is a no-break one, so that it still shows there.
function _insertBlocksInLines(block, range, html) {
  const node = range.startContainer;
  let at = range.startOffset;
  if (node !== block) {
    if (at > 0 && at < node.length) node.splitText(at);
    at = _indexIn(node) + (at > 0 ? 1 : 0);
  }
  const kids = block.childNodes;
  const first = kids[at - 1];
  const second = kids[at];
  if (first && second && first.nodeName !== 'BR' && second.nodeName !== 'BR') {
    if (first.nodeType === Node.TEXT_NODE) first.data = first.data.replace(/ $/, '\u00a0');
    if (second.nodeType === Node.TEXT_NODE) second.data = second.data.replace(/^ /, '\u00a0');
  }
  const shows = (br) => Array.from(kids).some((n) => n !== br && !_isBlank(n));
  if (kids[at] && kids[at].nodeName === 'BR' && shows(kids[at])) {
    block.removeChild(kids[at]);
  } else if (at > 0 && kids[at - 1].nodeName === 'BR' && shows(kids[at - 1])) {
    block.removeChild(kids[at - 1]);
    at--;
  }
  if (at > 0) {
    _insertBlocksAfterInline(kids[at - 1], html);
    return;
  }
  const tpl = document.createElement('template');
  tpl.innerHTML = html;
  const last = tpl.content.lastChild;
  if (last && last.nodeName === 'P' && last.textContent === '') tpl.content.removeChild(last);
  block.parentNode.insertBefore(tpl.content, block);
  const r = document.createRange();
  r.setStart(block, 0);
  r.collapse(true);
  _setRange(r);
}

function _tableFromCell(cell) {
  const t = cell ? cell.closest('table') : null;
  return t && editor.contains(t) ? t : null;
}

function _colIndex(cell) {
  const row = cell.parentElement;
  if (!row || row.tagName !== 'TR') return -1;
  return Array.prototype.indexOf.call(row.cells, cell);
}

function _hideTableCtxMenu() {
  tableMenu.classList.remove('open');
  tableCtxCell = null;
}

function _ctxCell() {
  return tableCtxCell && tableCtxCell.isConnected && _tableFromCell(tableCtxCell)
    ? tableCtxCell : null;
}

function _afterTableOp() {
  _hideTableCtxMenu();
  _reportSoon();
}

function tableInsertRow(above) {
  _pageEdit(() => _tableInsertRow(above));
}

function _tableInsertRow(above) {
  const cell = _ctxCell();
  if (!cell) return;
  const row = cell.parentElement;
  const tr = document.createElement('tr');
  for (let i = 0; i < row.cells.length; i++) {
    const td = document.createElement('td');
    td.appendChild(document.createElement('br'));
    tr.appendChild(td);
  }
  row.parentNode.insertBefore(tr, above ? row : row.nextSibling);
  _afterTableOp();
}

function tableInsertCol(left) {
  _pageEdit(() => _tableInsertCol(left));
}

function _tableInsertCol(left) {
  const cell = _ctxCell();
  if (!cell) return;
  const idx = _colIndex(cell);
  const table = _tableFromCell(cell);
  if (idx < 0) return;
  for (const row of Array.from(table.rows)) {
    const ref = row.cells[idx];
    if (!ref) continue;
    let fresh;
    if (row.parentElement && row.parentElement.tagName === 'THEAD') {
      fresh = document.createElement('th');
      fresh.textContent = 'Column';
    } else {
      fresh = document.createElement('td');
      fresh.appendChild(document.createElement('br'));
    }
    row.insertBefore(fresh, left ? ref : ref.nextSibling);
  }
  _afterTableOp();
}

function tableToggleStripe() {
  _pageEdit(_tableToggleStripe);
}

function _tableToggleStripe() {
  const table = _tableFromCell(_ctxCell());
  if (!table) return;
  table.classList.toggle('dm-striped');
  if (table.getAttribute('class') === '') table.removeAttribute('class');
  _afterTableOp();
}

// A deletion in a table may take a tag's first span and leave its other passages: the first of
// those becomes the tag's first span (see _markIdentityFixes), in the same step.
function _deleteInTable(fn) {
  const names = _tagNames();
  const settled = () => {
    fn();
    return _settleMarkIdentity(names);
  };
  _editWithTags(settled);
}

function tableDeleteRow() {
  _deleteInTable(_tableDeleteRow);
}

function _tableDeleteRow() {
  const cell = _ctxCell();
  if (!cell) return;
  const table = _tableFromCell(cell);
  if (table.rows.length <= 1) {
    _tableDeleteTable();
    return;
  }
  cell.parentElement.remove();
  _afterTableOp();
}

function tableDeleteCol() {
  _deleteInTable(_tableDeleteCol);
}

function _tableDeleteCol() {
  const cell = _ctxCell();
  if (!cell) return;
  const table = _tableFromCell(cell);
  const first = table.rows[0];
  if (!first || first.cells.length <= 1) {
    _tableDeleteTable();
    return;
  }
  const idx = _colIndex(cell);
  if (idx < 0) return;
  for (const row of Array.from(table.rows)) {
    if (row.cells[idx]) row.cells[idx].remove();
  }
  _afterTableOp();
}

function tableDeleteTable() {
  _deleteInTable(_tableDeleteTable);
}

function _tableDeleteTable() {
  const table = _tableFromCell(_ctxCell());
  if (!table) return;
  const p = document.createElement('p');
  p.appendChild(document.createElement('br'));
  table.parentNode.insertBefore(p, table.nextSibling);
  table.remove();
  editor.focus();
  try {
    const r = document.createRange();
    r.setStart(p, 0);
    r.collapse(true);
    const sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
  } catch (e) {
    // The caret is a convenience only.
  }
  _afterTableOp();
}

function _openTableCtxMenu(evt, cell) {
  evt.preventDefault();
  tableCtxCell = cell;
  const left = Math.max(0, Math.min(evt.clientX, window.innerWidth - 185));
  const top = Math.max(0, Math.min(evt.clientY, window.innerHeight - 280));
  tableMenu.style.left = left + 'px';
  tableMenu.style.top = top + 'px';
  tableMenu.classList.add('open');
}

const _TABLE_OPS = {
  rowAbove: () => tableInsertRow(true),
  rowBelow: () => tableInsertRow(false),
  colLeft: () => tableInsertCol(true),
  colRight: () => tableInsertCol(false),
  stripe: tableToggleStripe,
  delRow: tableDeleteRow,
  delCol: tableDeleteCol,
  delTable: tableDeleteTable,
};

