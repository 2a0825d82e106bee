// ---------------------------------------------------------------------------------------------
// Toolbar and formatting
// ---------------------------------------------------------------------------------------------

function toggleActive(id, state) {
  pageEl[id].classList.toggle('active', !!state);
}

function _paintBar(id, color) {
  const bar = pageEl[id];
  bar.classList.toggle('removed', color === null);
  bar.style.background = color === null ? '' : color;
}

function _isShownColour(v) {
  if (!v || v === 'false' || v === 'transparent') return false;
  return !/^rgba\(\s*0\s*,\s*0\s*,\s*0\s*,\s*0\s*\)$/.test(v);
}

function updateToolbarState() {
  const states = [
    ['btn-bold', 'bold'], ['btn-italic', 'italic'], ['btn-underline', 'underline'],
    ['btn-left', 'justifyLeft'], ['btn-center', 'justifyCenter'], ['btn-right', 'justifyRight'],
  ];
  for (const [id, cmd] of states) {
    let on = false;
    try {
      on = document.queryCommandState(cmd);
    } catch (e) {
      on = false;
    }
    toggleActive(id, on);
  }
  let block = '';
  try {
    block = String(document.queryCommandValue('formatBlock') || '').toLowerCase();
  } catch (e) {
    block = '';
  }
  blockSelect.value = ['p', 'h1', 'h2', 'h3', 'blockquote'].includes(block) ? block : 'p';
  const sel = window.getSelection();
  const anchor = sel.rangeCount ? sel.anchorNode : null;
  let inLink = false;
  if (anchor && editor.contains(anchor)) {
    const el = anchor.nodeType === Node.ELEMENT_NODE ? anchor : anchor.parentElement;
    const a = el ? el.closest('a') : null;
    inLink = !!a && editor.contains(a);
  }
  toggleActive('btn-link', inLink);
  try {
    const fc = document.queryCommandValue('foreColor');
    if (_isShownColour(fc)) _paintBar('fc-bar', fc);
    let bc = document.queryCommandValue('hiliteColor');
    if (!_isShownColour(bc)) bc = document.queryCommandValue('backColor');
    if (_isShownColour(bc)) _paintBar('bc-bar', bc);
  } catch (e) {
    // Colour queries may fail outside an editable selection.
  }
}

// The toolbar shows the selection's state once for the selection changes that come together:
// a step of the page's own changes the selection several times, and the engine reports each
// change, while the state of a selection over many lines takes as long as its lines to read.
let toolbarUpdateQueued = false;

function _updateToolbarSoon() {
  if (toolbarUpdateQueued) return;
  toolbarUpdateQueued = true;
  setTimeout(() => {
    toolbarUpdateQueued = false;
    updateToolbarState();
  }, 0);
}

function fmtCmd(evt, command) {
  if (evt) evt.preventDefault();
  if (command === 'insertUnorderedList' || command === 'insertOrderedList') {
    _listButton(command === 'insertOrderedList' ? 'OL' : 'UL');
    return;
  }
  restoreEditorRange();
  _engineCommandSettled(command);
  updateToolbarState();
}

// ---------------------------------------------------------------------------------------------
// Lines of text
// ---------------------------------------------------------------------------------------------

// The browser's list and block commands act on lines: the text between two line breaks, or
// between a line break and a block's edge. A line break inside an inline element makes a line
// end inside that element.

function _indexIn(node) {
  if (_knownIndexes) return _knownIndex(node);
  return Array.prototype.indexOf.call(node.parentNode.childNodes, node);
}

// While the lines of a selection are read nothing in the document changes, so the index of each
// node once found is kept, and a later sibling's is counted from the nearest known one before
// it: reading the lines of a block that holds many line breaks then costs as much as its nodes,
// not as their square.
let _knownIndexes = null;

function _knownIndex(node) {
  let steps = 0;
  let at = -1;
  for (let n = node; n; n = n.previousSibling, steps++) {
    const known = _knownIndexes.get(n);
    if (known !== undefined) {
      at = known + steps;
      break;
    }
  }
  if (at < 0) at = steps - 1;
  _knownIndexes.set(node, at);
  return at;
}

// Runs the reading with the indexes kept, forgetting them afterwards.
function _withKnownIndexes(read) {
  if (_knownIndexes) return read();
  _knownIndexes = new Map();
  try {
    return read();
  } finally {
    _knownIndexes = null;
  }
}

// Where the line that holds the place begins (forward: ends), as a place between nodes: reached
// going back (on) over inline content up to a line break, a block or a block's edge. br: the line
// break there, null at a block or an edge.
function _lineEdge(node, offset, forward) {
  let parent = node;
  let index = offset;
  if (node.nodeType !== Node.ELEMENT_NODE) {
    parent = node.parentNode;
    index = _indexIn(node) + (forward ? 1 : 0);
  }
  for (;;) {
    const kids = parent.childNodes;
    if (forward ? index < kids.length : index > 0) {
      const n = kids[forward ? index : index - 1];
      if (n.nodeName === 'BR') return { node: parent, offset: index, br: n };
      if (_isBlock(n)) return { node: parent, offset: index, br: null };
      if (n.nodeType === Node.ELEMENT_NODE && (n.querySelector('br') || _holdsBlock(n))) {
        parent = n;
        index = forward ? 0 : n.childNodes.length;
      } else {
        index += forward ? 1 : -1;
      }
      continue;
    }
    if (parent === editor || _isBlock(parent)) return { node: parent, offset: index, br: null };
    index = _indexIn(parent) + (forward ? 1 : 0);
    parent = parent.parentNode;
  }
}

// The line that holds the place: its extent, the line breaks before and after it (null at a
// block's edge), and the block (or the editor's root) it stands in. The extent is a static range:
// the engine moves every live range at each change of the document, so that a restyle of many
// lines holding one each would take as long as the lines times the changes.
function _lineAt(node, offset) {
  const start = _lineEdge(node, offset, false);
  const end = _lineEdge(node, offset, true);
  const range = new StaticRange({
    startContainer: start.node, startOffset: start.offset,
    endContainer: end.node, endOffset: end.offset,
  });
  let block = start.node;
  while (block !== editor && !_isBlock(block)) block = block.parentNode;
  return { range, before: start.br, br: end.br, block };
}

const _SHOWN_ELEMENTS = 'img, hr, input, select, textarea, button, embed, object, video, audio, ' +
  'iframe, svg, canvas';

// The one live range the questions about a line's extent are asked of, set to that extent (from
// its start container on, so that the new ends are never compared with the old ones elsewhere).
const _askedRange = document.createRange();
function _asked(range) {
  if (range !== _askedRange) {
    _askedRange.selectNodeContents(range.startContainer);
    _askedRange.setEnd(range.endContainer, range.endOffset);
    _askedRange.setStart(range.startContainer, range.startOffset);
  }
  return _askedRange;
}

// Whether the range (live or static) holds something that shows: text other than white space
// that collapses, or an element such as an image (or, with breaks, a line break).
function _rangeShows(range, breaks) {
  if (range.collapsed) return false;
  const r = _asked(range);
  if (/[^ \t\n\r\f]/.test(r.toString())) return true;
  const frag = r.cloneContents();
  return frag.querySelector(breaks ? 'br, ' + _SHOWN_ELEMENTS : _SHOWN_ELEMENTS) !== null;
}

// A line that shows: one with content, or an empty one that its line break ends.
function _lineShows(line) {
  return line.br !== null || _rangeShows(line.range, false);
}

// Whether the node is one that a tree walker over elements and text shows.
function _isShownNode(n) {
  return n.nodeType === Node.ELEMENT_NODE || n.nodeType === Node.TEXT_NODE;
}

// The first element or text node in document order that stands at the place between nodes or
// after it, in the editor; null when there is none.
function _nodeFrom(container, offset) {
  let n = container.childNodes[offset] || null;
  for (let c = container; !n && c !== editor; c = c.parentNode) n = c.nextSibling;
  while (n && !_isShownNode(n)) {
    let next = n.nextSibling;
    for (let c = n.parentNode; !next && c !== editor; c = c.parentNode) next = c.nextSibling;
    n = next;
  }
  return n;
}

// The lines the selection reaches, in order, as the browser's commands take them: a selection
// that ends at the very start of a line leaves that line out.
function _selectedLines(range) {
  return _withKnownIndexes(() => _readSelectedLines(range));
}

function _readSelectedLines(range) {
  const first = _lineAt(range.startContainer, range.startOffset);
  const last = range.collapsed ? first : _lineAt(range.endContainer, range.endOffset);
  const reached = (line) => {
    const r = _asked(line.range);
    if (r.comparePoint(range.startContainer, range.startOffset) > 0) return false;
    if (range.collapsed) return r.comparePoint(range.startContainer, range.startOffset) === 0;
    const end = r.comparePoint(range.endContainer, range.endOffset);
    if (end < 0) return false;
    // A line that shows and that the selection goes on past is reached whole; only the line the
    // selection ends in is looked at up to the end, so that no line reads the text after it.
    if (end > 0) return true;
    const head = new StaticRange({
      startContainer: r.startContainer, startOffset: r.startOffset,
      endContainer: range.endContainer, endOffset: range.endOffset,
    });
    return _rangeShows(head, true);
  };
  const sameStart = (a, b) =>
    a.range.startContainer === b.range.startContainer &&
    a.range.startOffset === b.range.startOffset;
  // The nodes from the first line's start to the last one's end in document order, each line's
  // looked at once: a node that stands before the end of the line being read belongs to it (as
  // does the node at that end, when the end is the place just before it). No node is compared
  // with places in other blocks, which costs as much as the blocks before it in a long note.
  const lines = [];
  const stop = _nodeFrom(last.range.endContainer, last.range.endOffset);
  const walker = document.createTreeWalker(editor, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  let n = _nodeFrom(first.range.startContainer, first.range.startOffset);
  if (n) walker.currentNode = n;
  let lineEnd = null;
  let endIsBefore = false;
  let inLine = false;
  for (; n && n !== stop; n = walker.nextNode()) {
    if (n === lineEnd) {
      inLine = false;
      if (endIsBefore) continue;
    }
    if (n.firstChild || inLine) continue;
    const line = _lineAt(n.parentNode, _indexIn(n));
    const end = line.range.endContainer.childNodes[line.range.endOffset];
    endIsBefore = !!end && _isShownNode(end);
    lineEnd = endIsBefore ? end : _nodeFrom(line.range.endContainer, line.range.endOffset);
    inLine = lineEnd !== n; // an empty line that its own line break or block ends is over
    // A line between the first and the last is reached whole.
    const edge = sameStart(line, first) || sameStart(line, last);
    if (_lineShows(line) && (!edge || reached(line))) lines.push(line);
  }
  if (lines.length === 0 && _lineShows(first) && reached(first)) lines.push(first);
  return lines;
}

// Whether the line break stands inside an annotation below its block.
function _breakInAnnotation(br, block) {
  for (let n = br.parentNode; n && n !== block; n = n.parentNode) {
    if (n.nodeType === Node.ELEMENT_NODE && _isAnnotation(n)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------------------------

// The list buttons. The browser's own list commands copy an inline element that holds a line
// break whole into the items on both sides of the break, leave an item standing straight in
// another, swap the lines of a nested item, drop a mark that is an item's whole text, and write
// the look of a table's header cell into the marks there as inline style; so the page builds the
// lists itself, in one step of its own, over the lines the selection reaches:
// - When every one of them stands in an item of a list of the button's kind, they leave the
//   list, which is split around them: into paragraphs (the lists nested in their items come
//   along), or, from a list nested in an item or standing in a table cell, as lines of that item
//   or cell.
// - Otherwise each line of a paragraph, heading or other block becomes an item of a list of
//   that kind (a paragraph or heading that holds other lines too is split around the list; in a
//   quote, a cell or the editor's root the list stands where the lines were); the lines of an
//   item of a list of the other kind go into a list of this kind at that place (the item whole
//   when they are all of its lines, with the lists nested in it), and lines already in a list of
//   this kind stay. A new list joins a list of its kind right before or after it.
// A line break inside an annotation keeps both of its lines in one item, so that the annotation
// keeps its one span; a tag's piece on another line is a further passage of the tag.
function _listButton(kind) {
  restoreEditorRange();
  const range = _currentRange();
  if (range && editor.isContentEditable && !sourceMode) {
    let changed = false;
    _pageEdit(() => {
      changed = _listLines(range, kind);
    });
    if (changed) {
      editorEditPending = true;
      _restartChangeTimer();
    }
  }
  updateToolbarState();
}

function _isListElement(n) {
  return !!n && (n.nodeName === 'UL' || n.nodeName === 'OL');
}

// The list item a line's block stands for: the item itself, or the item that holds the
// paragraph or heading (other programs keep an item's text in paragraphs); null outside a list.
function _lineItem(block) {
  if (block === editor) return null;
  if (block.tagName === 'LI') return _isListElement(block.parentNode) ? block : null;
  const holder = _styleHolder(block);
  return holder && holder.tagName === 'LI' ? holder : null;
}

// Builds, switches or takes away the lists of the selected lines (see _listButton); true when
// anything changed. The selection stays on the same text.
function _listLines(range, kind) {
  const lines = _selectedLines(range);
  if (lines.length === 0) return range.collapsed && _listEmptyLine(range, kind);
  const [sc, so] = _placeInTextBelow(range.startContainer, range.startOffset, false);
  const [ec, eo] = _placeInTextBelow(range.endContainer, range.endOffset, true);
  const runs = _lineRuns(lines);
  const off = runs.every((run) => {
    const item = _lineItem(run.block);
    return !!item && item.parentNode.nodeName === kind;
  });
  const made = []; // each new list with its first item
  const leaving = new Set(off ? runs.map((run) => _lineItem(run.block)) : []);
  let changed = false;
  // The last run first, so that the places of those before it stay as they are.
  for (const run of runs.reverse()) {
    const item = _lineItem(run.block);
    if (off) {
      _listOffRun(run, item, leaving);
      changed = true;
    } else if (!item) {
      const loose = _looseItem(run.block);
      const built = loose ? _listLooseItem(loose, kind) : _listRun(run, kind);
      if (built) made.push(built);
    } else if (item.parentNode.nodeName !== kind) {
      made.push(_switchRun(run, item, kind));
    }
  }
  // In the order of the document, so that each item moves once.
  for (let k = made.length - 1; k >= 0; k--) {
    if (made[k][0].isConnected) _joinListNeighbours(made[k][0]);
  }
  if (!changed && made.length === 0) return false;
  let back = _rangeAt({ sc, so, ec, eo });
  if (!_inEditor(back) && made.length > 0) {
    // The caret stood on an empty line, which is an item now.
    back = document.createRange();
    back.setStart(made[made.length - 1][1], 0);
  }
  if (_inEditor(back)) _setRange(back);
  return true;
}

// A list item that stands outside any list (as a paste or another program left it); null for
// any other block.
function _looseItem(block) {
  return block !== editor && block.tagName === 'LI' && !_isListElement(block.parentNode)
    ? block : null;
}

// The loose item becomes a list of its own: a new list of the kind takes its place and the item
// (all its lines, with whatever it holds) goes into it. Gives the list and the item.
function _listLooseItem(item, kind) {
  const list = document.createElement(kind);
  item.parentNode.insertBefore(list, item);
  list.appendChild(item);
  return [list, item];
}

// A place between nodes (a selection of everything stands between the editor's blocks), moved
// into the first text after it (isEnd: the last text before it) below the node next to it, so
// that it stays valid while the blocks around that text change.
function _placeInTextBelow(node, offset, isEnd) {
  const [n, o] = _placeInText(node, offset);
  if (n.nodeType !== Node.ELEMENT_NODE) return [n, o];
  const beside = n.childNodes[isEnd ? o - 1 : o];
  if (!beside || beside.nodeType !== Node.ELEMENT_NODE) return [n, o];
  const walker = document.createTreeWalker(beside, NodeFilter.SHOW_TEXT);
  let text = walker.nextNode();
  if (isEnd) {
    for (let t = text; t; t = walker.nextNode()) text = t;
  }
  return text ? [text, isEnd ? text.length : 0] : [n, o];
}

// Takes a run out of its block as _restyleRun does: the inline elements at its edges are split
// (a piece of a tag is a further passage, one of an annotation is no mark), the line break before
// it goes unless the line before is empty, and the one that ends it goes unless the run's last
// line is empty (that break then belongs to the run). Gives the run's nodes in the block, those
// before and after them, and the node the run ends before.
function _takeRunNodes(run) {
  const block = run.block;
  const lastShows = _rangeShows(run.last.range, false);
  const before = run.first.before;
  const dropBefore =
    before && _rangeShows(_lineAt(before.parentNode, _indexIn(before)).range, false);
  const after = run.last.br;
  let endNode = run.last.range.endContainer;
  let endOffset = run.last.range.endOffset;
  if (after && !lastShows) {
    endNode = after.parentNode;
    endOffset = _indexIn(after) + 1;
  }
  const endAt = _cutToBlock(block, endNode, endOffset);
  const next = block.childNodes[endAt] || null;
  const startAt =
    _cutToBlock(block, run.first.range.startContainer, run.first.range.startOffset);
  const kids = Array.from(block.childNodes);
  const group = kids.slice(startAt, next ? kids.indexOf(next) : kids.length);
  if (dropBefore && block.contains(before)) _dropBreak(before, block);
  if (after && lastShows && block.contains(after)) _dropBreak(after, block);
  const all = Array.from(block.childNodes);
  const inBlock = group.filter((n) => n.parentNode === block);
  const headNodes = inBlock.length > 0 ? all.slice(0, all.indexOf(inBlock[0]))
    : all.slice(0, next && next.parentNode === block ? all.indexOf(next) : all.length);
  const tailNodes = inBlock.length > 0 ? all.slice(all.indexOf(inBlock[inBlock.length - 1]) + 1)
    : all.slice(headNodes.length);
  return { group: inBlock, headNodes, tailNodes, next: tailNodes[0] || null };
}

// Moves each line break among the run's nodes up to the block, splitting the inline elements
// around it (the piece after it is a further passage of a tag, a copy without the id of any other
// element); a line break inside an annotation stays, so that the annotation stays whole. Gives
// the block's nodes from the first of them up to next (the node after them, or null).
function _liftLineBreaks(block, group, next) {
  if (group.length === 0) return [];
  const at = _indexIn(group[0]);
  const breaks = [];
  for (const n of group) {
    if (n.nodeType !== Node.ELEMENT_NODE) continue;
    for (const br of n.querySelectorAll('br')) {
      if (!_breakInAnnotation(br, block)) breaks.push(br);
    }
  }
  for (const br of breaks) {
    while (br.parentNode !== block) {
      const parent = br.parentNode;
      const outer = parent.parentNode;
      const rest = [];
      for (let n = br.nextSibling; n; n = n.nextSibling) rest.push(n);
      outer.insertBefore(br, parent.nextSibling);
      if (rest.length > 0) {
        const piece = _splitPiece(parent);
        outer.insertBefore(piece, br.nextSibling);
        for (const n of rest) piece.appendChild(n);
      }
      if (!parent.firstChild && !parent.id) outer.removeChild(parent);
    }
  }
  const kids = Array.from(block.childNodes);
  return kids.slice(at, next ? kids.indexOf(next) : kids.length);
}

// Each line of a run in a block outside any list becomes an item of a new list of the kind,
// which takes the run's place; gives the list and its first item.
function _listRun(run, kind) {
  const block = run.block;
  const { group, headNodes, tailNodes, next } = _takeRunNodes(run);
  const nodes = _liftLineBreaks(block, group, next);
  if (nodes.length === 0) return null;
  // Every element is put into the document before anything moves into it, so that the history
  // can replay each move.
  const list = document.createElement(kind);
  block.insertBefore(list, nodes[0]);
  let line = [];
  const addItem = (br) => {
    const li = document.createElement('li');
    const shows = _nodesShow(line);
    list.appendChild(li);
    for (const n of line) li.appendChild(n);
    // An empty line keeps its line break, which gives the item its height.
    if (br && !shows) li.appendChild(br);
    else if (br) br.parentNode.removeChild(br);
    line = [];
  };
  for (const n of nodes) {
    if (n.nodeName === 'BR') addItem(n);
    else line.push(n);
  }
  if (line.length > 0) {
    if (_nodesShow(line) || !list.lastChild) addItem(null);
    else for (const n of line) list.lastChild.appendChild(n);
  }
  const up = block.parentNode;
  if (block !== editor && /^(P|H[1-6]|DIV)$/.test(block.tagName)) {
    const head = _nodesShow(headNodes);
    const tail = _nodesShow(tailNodes);
    // What is left of the block beside the list goes with it when it shows nothing, but a mark
    // there (a tag's first span emptied of its text) stays, in the item next to it.
    const marked = (n) => n.nodeType === Node.ELEMENT_NODE &&
      (n.matches(_MARKED_SELECTOR) || n.querySelector(_MARKED_SELECTOR) !== null);
    const keptHead = head ? [] : headNodes.filter(marked);
    const keptTail = tail ? [] : tailNodes.filter(marked);
    const start = list.firstChild.firstChild;
    for (const n of keptHead) list.firstChild.insertBefore(n, start);
    for (const n of keptTail) list.lastChild.appendChild(n);
    _splitBlockAround(block, list, headNodes.filter((n) => !keptHead.includes(n)),
      tailNodes.filter((n) => !keptTail.includes(n)), head, tail);
    // A list made in a paragraph or heading that stands in another one leaves that too: the
    // body's reload would not keep it there.
    if (up && /^(P|H[1-6])$/.test(up.nodeName) && list.parentNode === up) _leaveHolder(up, list);
  }
  return [list, list.firstChild];
}

// Takes the run's lines out of their item and the item's list, which is split there: the items
// before them and those after them (with the item's lines after the run) stand in two lists,
// whichever part is the smaller one in a copy of the list. Gives the item itself when the run is all of its lines (the item leaves the list
// whole, with the lists nested in it), otherwise the run's nodes together with the lists nested
// right after them; and the place the run left, as the parent and the node it stood before.
function _cutItemRun(run, item) {
  const list = item.parentNode;
  let whole = null;
  let nodes = null;
  let restItem = null;
  let tailMoved = [];
  if (run.block !== item) {
    // A paragraph in the item: the item goes whole.
    whole = item;
  } else {
    const { group, headNodes, tailNodes } = _takeRunNodes(run);
    const head = _nodesShow(headNodes);
    const tailText = tailNodes.some((n) => !_isBlock(n) && _nodesShow([n]));
    if (!head && !tailText) {
      whole = item;
    } else {
      nodes = tailText ? group : group.concat(tailNodes);
      _removeNodes(nodes);
      if (!head) {
        restItem = item;
      } else if (tailText) {
        restItem = _withoutId(item);
        tailMoved = tailNodes;
      }
    }
  }
  const stays = !whole && restItem !== item; // the item keeps its lines before the run
  // Whichever part of the list is the smaller one moves: the one reached first going both ways.
  let ahead = item.nextSibling;
  let back = item.previousSibling;
  while (ahead && back) {
    ahead = ahead.nextSibling;
    back = back.previousSibling;
  }
  const moveFollowing = !ahead;
  const following = [];
  const preceding = [];
  if (moveFollowing) {
    for (let n = item.nextSibling; n; n = n.nextSibling) following.push(n);
  } else {
    for (let n = list.firstChild; n !== item; n = n.nextSibling) preceding.push(n);
    if (stays) preceding.push(item);
  }
  const parent = list.parentNode;
  let ref = list.nextSibling;
  if (whole) list.removeChild(whole);
  if (!moveFollowing) {
    // The items before the place move into a copy of the list before it.
    const headList = _withoutId(list);
    parent.insertBefore(headList, list);
    for (const n of preceding) headList.appendChild(n);
    if (restItem && restItem !== item) list.insertBefore(restItem, list.firstChild);
    for (const n of tailMoved) restItem.appendChild(n);
    if (!_holdsItem(headList)) parent.removeChild(headList);
    if (_holdsItem(list)) return { item: whole, nodes, parent, ref: list };
    parent.removeChild(list);
    return { item: whole, nodes, parent, ref };
  }
  const after = following.some((n) => n.nodeType === Node.ELEMENT_NODE) || !!restItem;
  if (after) {
    const restList = _withoutId(list);
    parent.insertBefore(restList, ref);
    if (restItem) restList.appendChild(restItem);
    for (const n of tailMoved) restItem.appendChild(n);
    for (const n of following) restList.appendChild(n);
    ref = restList;
  } else {
    _removeNodes(following);
  }
  if (!_holdsItem(list)) parent.removeChild(list);
  return { item: whole, nodes, parent, ref };
}

function _holdsItem(list) {
  for (let n = list.firstElementChild; n; n = n.nextElementSibling) {
    if (n.tagName === 'LI') return true;
  }
  return false;
}

// The lines of an item of a list of the other kind go into a new list of the kind at the item's
// place; gives that list and the item.
function _switchRun(run, item, kind) {
  const cut = _cutItemRun(run, item);
  const list = document.createElement(kind);
  cut.parent.insertBefore(list, cut.ref);
  const li = cut.item || document.createElement('li');
  list.appendChild(li);
  if (!cut.item) {
    for (const n of cut.nodes) li.appendChild(n);
  }
  return [list, li];
}

// A run of lines leaves its item's list. From a list nested in an item that stays, or standing
// in a table cell, the lines stand in that item or cell, each set off from the text before and
// after it by a line break. Otherwise they go into a paragraph, and the lists nested in the item
// after them stand where the list was (a nested item whose item leaves too leaves its
// paragraph in that item, which takes it along).
function _listOffRun(run, item, leaving) {
  const around = item.parentNode.parentNode;
  const asLines = run.block === item && (around.nodeName === 'TD' || around.nodeName === 'TH' ||
    (around.nodeName === 'LI' && !leaving.has(around)));
  const cut = _cutItemRun(run, item);
  const nodes = cut.item ? Array.from(cut.item.childNodes) : cut.nodes;
  const { parent, ref } = cut;
  if (nodes.length === 0) return;
  if (!asLines) {
    let para = null;
    for (const n of nodes) {
      if (_isBlock(n)) {
        para = null;
        parent.insertBefore(n, ref);
      } else if (!para && _isBlank(n)) {
        parent.insertBefore(n, ref);
      } else {
        if (!para) {
          para = document.createElement('p');
          parent.insertBefore(para, ref);
        }
        para.appendChild(n);
      }
    }
    return;
  }
  const prev = _skipBlank(ref ? ref.previousSibling : parent.lastChild, false);
  const next = _skipBlank(ref, true);
  const inline = (n) => !_isBlock(n) && n.nodeName !== 'BR';
  if (prev && inline(prev)) parent.insertBefore(document.createElement('br'), ref);
  for (const n of nodes) parent.insertBefore(n, ref);
  if (next && inline(nodes[nodes.length - 1])) {
    parent.insertBefore(document.createElement('br'), ref);
  }
}

// A caret on an empty line (an empty note, an empty paragraph) gets an empty item to type in;
// true when it did.
function _listEmptyLine(range, kind) {
  const line = _lineAt(range.startContainer, range.startOffset);
  const block = line.block;
  if (_rangeShows(line.range, true) || _lineItem(block)) return false;
  // A caret between the blocks of the editor's root stands on no line.
  if (block === editor && Array.from(editor.children).some(_isBlock)) return false;
  const list = document.createElement(kind);
  const li = document.createElement('li');
  if (block !== editor && /^(P|H[1-6]|DIV)$/.test(block.tagName)) {
    block.parentNode.insertBefore(list, block);
    list.appendChild(li);
    // What the block holds shows nothing, but may be a mark: it goes with the line.
    while (block.firstChild) li.appendChild(block.firstChild);
    block.parentNode.removeChild(block);
  } else {
    const at = _cutToBlock(block, line.range.startContainer, line.range.startOffset);
    block.insertBefore(list, block.childNodes[at] || null);
    list.appendChild(li);
  }
  li.appendChild(document.createElement('br'));
  _joinListNeighbours(list);
  const r = document.createRange();
  r.setStart(li, 0);
  r.collapse(true);
  _setRange(r);
  return true;
}

// The node, or the first after it (forward) or before it that is no blank text.
function _skipBlank(n, forward) {
  while (n && _isBlank(n)) n = forward ? n.nextSibling : n.previousSibling;
  return n;
}

// The list takes the items of a list of its kind right before or after it.
function _joinListNeighbours(list) {
  let into = list;
  const prev = _skipBlank(list.previousSibling, false);
  if (prev && prev.nodeName === list.nodeName) {
    while (list.firstChild) prev.appendChild(list.firstChild);
    list.parentNode.removeChild(list);
    into = prev;
  }
  const next = _skipBlank(into.nextSibling, true);
  if (next && next.nodeName === into.nodeName) {
    while (next.firstChild) into.appendChild(next.firstChild);
    next.parentNode.removeChild(next);
  }
}

// ---------------------------------------------------------------------------------------------
// Paragraph styles
// ---------------------------------------------------------------------------------------------

const _BLOCK_STYLES = new Set(['p', 'h1', 'h2', 'h3', 'blockquote']);
// Blocks that are themselves a paragraph style: a line in one is restyled by splitting it.
const _STYLE_BLOCKS = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE', 'DIV']);

// The paragraph-style menu. The browser's own command copies an inline element that holds a line
// break whole into the new block (its text and a mark's id twice), nests the new block in the
// paragraph, heading or list it came from, and joins several paragraphs into one; so the page
// restyles the lines itself, in one step of its own. Each run of selected lines in one block
// becomes a block of the style: a paragraph, heading or quote that holds only that run changes
// its kind (keeping its other attributes), one that holds more is split around it, a list item's
// run leaves the list at that place, and in a table cell (or any other block) the run is wrapped
// in place. A run already in a block of the style stays as it is.
function applyBlockFormat(tag) {
  restoreEditorRange();
  const range = _currentRange();
  if (range && _BLOCK_STYLES.has(tag) && editor.isContentEditable && !sourceMode) {
    let changed = false;
    // The selection is put back once the step is in the history: the engine takes as long as
    // the square of the lines a selection covers in one block to show it, and marking the step
    // in the history would show it twice.
    const hooks = {};
    _pageEdit(() => {
      changed = _restyleLines(_caretOnShownLine(range), tag, hooks);
    }, hooks);
    const back = _rangeAt(hooks.afterPlace);
    if (_inEditor(back)) _setRange(back);
    if (changed) {
      editorEditPending = true;
      _restartChangeTimer();
    }
  }
  updateToolbarState();
}

// A caret after the line break that ends its block (an empty block's placeholder, or the break
// after the block's last line, before a block inside it) stands on no line of its own: it shows
// at the end of the line that the break ends, and that line is the one restyled.
function _caretOnShownLine(range) {
  if (!range.collapsed) return range;
  const line = _lineAt(range.startContainer, range.startOffset);
  if (!line.before || _lineShows(line)) return range;
  const r = document.createRange();
  r.setStart(line.before.parentNode, _indexIn(line.before));
  r.collapse(true);
  return r;
}

// A place given by an element and an offset, moved into the text node there when there is one,
// so that it stays valid while the nodes around it move to other parents.
function _placeInText(node, offset) {
  if (node.nodeType !== Node.ELEMENT_NODE) return [node, offset];
  const next = node.childNodes[offset];
  if (next && next.nodeType === Node.TEXT_NODE) return [next, 0];
  const prev = offset > 0 ? node.childNodes[offset - 1] : null;
  if (prev && prev.nodeType === Node.TEXT_NODE) return [prev, prev.length];
  return [node, offset];
}

// The runs of selected lines, each in one block and one after the other there.
function _lineRuns(lines) {
  const runs = [];
  for (const line of lines) {
    const run = runs[runs.length - 1];
    if (run && run.block === line.block && line.before && run.last.br === line.before) {
      run.last = line;
    } else {
      runs.push({ block: line.block, first: line, last: line });
    }
  }
  return runs;
}

// The second piece of an inline element that a line's edge splits: a tag's is a further passage,
// an annotation's is no mark (null: its nodes stand without it), any other element's a copy
// without the id.
function _linePiece(el) {
  return _isAnnotation(el) ? null : _splitPiece(el);
}

// Splits the inline elements between the place and the block at the place; gives the place's
// index among the block's children.
function _cutToBlock(block, node, offset) {
  while (node !== block) {
    const parent = node.parentNode;
    const at = _indexIn(node);
    if (offset > 0 && offset < node.childNodes.length) {
      const piece = _linePiece(node);
      const rest = Array.from(node.childNodes).slice(offset);
      if (piece) {
        parent.insertBefore(piece, node.nextSibling);
        for (const n of rest) piece.appendChild(n);
      } else {
        const ref = node.nextSibling;
        for (const n of rest) parent.insertBefore(n, ref);
      }
    }
    offset = offset === 0 ? at : at + 1;
    node = parent;
  }
  return offset;
}

function _nodesShow(nodes) {
  if (nodes.length === 0) return false;
  _askedRange.selectNodeContents(nodes[0].parentNode);
  _askedRange.setEndAfter(nodes[nodes.length - 1]);
  _askedRange.setStartBefore(nodes[0]);
  return _rangeShows(_askedRange, true);
}

// Removes the line break and the inline elements below the block that it leaves empty (a mark
// stays, so that its record does).
function _dropBreak(br, block) {
  let node = br;
  while (node !== block && node.parentNode) {
    const parent = node.parentNode;
    parent.removeChild(node);
    if (parent === block || parent.firstChild || parent.id || parent.hasAttribute('data-hash')) {
      break;
    }
    node = parent;
  }
}

function _copyAttributes(from, to, withId) {
  for (const a of Array.from(from.attributes)) {
    if (withId || a.name !== 'id') to.setAttribute(a.name, a.value);
  }
}

function _withoutId(el) {
  const copy = el.cloneNode(false);
  copy.removeAttribute('id');
  return copy;
}

// The list item or quote that a block of a paragraph style stands in: other programs keep the
// text of list items and quotes in paragraphs, and such a line's style is the item's or quote's.
// A paragraph or heading that holds the block is one too: a block of the style made there would
// stand in it, which the body's reload does not keep.
function _styleHolder(block) {
  if (block === editor || !_STYLE_BLOCKS.has(block.tagName)) return null;
  const up = block.parentNode;
  if (up.nodeName === 'BLOCKQUOTE' && block.tagName !== 'BLOCKQUOTE') return up;
  if (up.nodeName === 'LI' && ['UL', 'OL'].includes(up.parentNode.nodeName)) return up;
  if (/^(P|H[1-6])$/.test(up.nodeName)) return up;
  return null;
}

function _removeNodes(nodes) {
  for (const n of nodes) n.parentNode.removeChild(n);
}

// Puts the new block, which holds the run, in place of the run's nodes in the block (a
// paragraph, heading or quote) they stood in, with the nodes before and after them: the block is
// split around it, the part after it going into a copy without the id.
function _splitBlockAround(block, made, headNodes, tailNodes, head, tail) {
  if (!head) {
    _removeNodes(headNodes);
    block.parentNode.insertBefore(made, block);
    if (!tail) block.parentNode.removeChild(block);
    return;
  }
  block.parentNode.insertBefore(made, block.nextSibling);
  if (tail) {
    const rest = _withoutId(block);
    block.parentNode.insertBefore(rest, made.nextSibling);
    for (const n of tailNodes) rest.appendChild(n);
  } else {
    _removeNodes(tailNodes);
  }
}

// The same for a list item: the new block leaves the list, which is split there.
function _splitListAround(item, made, headNodes, tailNodes, head, tail) {
  const list = item.parentNode;
  const following = [];
  for (let n = item.nextSibling; n; n = n.nextSibling) following.push(n);
  let restItem = null;
  if (!head) {
    _removeNodes(headNodes);
    if (tail) restItem = item;
  } else if (tail) {
    restItem = _withoutId(item);
    for (const n of tailNodes) restItem.appendChild(n);
  } else {
    _removeNodes(tailNodes);
  }
  list.parentNode.insertBefore(made, list.nextSibling);
  if (restItem || following.some((n) => n.nodeType === Node.ELEMENT_NODE)) {
    const restList = _withoutId(list);
    list.parentNode.insertBefore(restList, made.nextSibling);
    if (restItem) restList.appendChild(restItem);
    for (const n of following) restList.appendChild(n);
  } else {
    for (const n of following) list.removeChild(n);
  }
  if (!head && item.parentNode === list) list.removeChild(item);
  if (!list.querySelector('li')) list.parentNode.removeChild(list);
}

// Takes the new block out of the list item or quote it was made in, splitting that around it.
function _leaveHolder(holder, made) {
  const all = Array.from(holder.childNodes);
  const at = all.indexOf(made);
  const headNodes = all.slice(0, at);
  const tailNodes = all.slice(at + 1);
  const split = holder.tagName === 'LI' ? _splitListAround : _splitBlockAround;
  split(holder, made, headNodes, tailNodes, _nodesShow(headNodes), _nodesShow(tailNodes));
}

// Restyles one run of lines; false when it already has the style. A run in a paragraph that a
// list item or quote holds leaves that item or quote.
function _restyleRun(run, tag) {
  const block = run.block;
  const holder = _styleHolder(block);
  const upper = tag.toUpperCase();
  if (holder ? holder.tagName === 'BLOCKQUOTE' && upper === 'BLOCKQUOTE'
    : block !== editor && block.tagName === upper && _STYLE_BLOCKS.has(block.tagName)) {
    return false;
  }
  const lastShows = _rangeShows(run.last.range, false);
  const before = run.first.before;
  // The line break that ends the line before the run goes, unless that line is empty (the break
  // is all there is of it); the one that ends the run goes too, unless it ends an empty line.
  const dropBefore =
    before && _rangeShows(_lineAt(before.parentNode, _indexIn(before)).range, false);
  const after = run.last.br;
  const endRange = run.last.range;
  const startRange = run.first.range;
  let endNode = endRange.endContainer;
  let endOffset = endRange.endOffset;
  if (after && !lastShows) {
    endNode = after.parentNode;
    endOffset = _indexIn(after) + 1;
  }
  const endAt = _cutToBlock(block, endNode, endOffset);
  const next = block.childNodes[endAt] || null;
  const startAt = _cutToBlock(block, startRange.startContainer, startRange.startOffset);
  const kids = Array.from(block.childNodes);
  const stop = next ? kids.indexOf(next) : kids.length;
  const group = kids.slice(startAt, stop);
  if (dropBefore && block.contains(before)) _dropBreak(before, block);
  if (after && lastShows && block.contains(after)) _dropBreak(after, block);
  const all = Array.from(block.childNodes);
  const headNodes = group.length > 0 && group[0].parentNode === block
    ? all.slice(0, all.indexOf(group[0])) : [];
  const lastOfGroup = group.length > 0 ? group[group.length - 1] : null;
  const tailNodes = lastOfGroup && lastOfGroup.parentNode === block
    ? all.slice(all.indexOf(lastOfGroup) + 1) : [];
  const head = _nodesShow(headNodes);
  const tail = _nodesShow(tailNodes);
  const made = document.createElement(tag);
  if (block === editor || !(_STYLE_BLOCKS.has(block.tagName) || block.tagName === 'LI') ||
      (block.tagName === 'LI' && !['UL', 'OL'].includes(block.parentNode.nodeName))) {
    block.insertBefore(made, group[0] || next);
    for (const n of group) made.appendChild(n);
    return true;
  }
  if (block.tagName === 'LI') {
    for (const n of group) made.appendChild(n);
    _splitListAround(block, made, headNodes, tailNodes, head, tail);
    return true;
  }
  if (!head && !tail) {
    _copyAttributes(block, made, true);
    block.parentNode.replaceChild(made, block);
    for (const n of all) made.appendChild(n);
  } else {
    _copyAttributes(block, made, false);
    _splitBlockAround(block, made, headNodes, tailNodes, head, tail);
    for (const n of group) made.appendChild(n);
  }
  if (holder) _leaveHolder(holder, made);
  return true;
}

// A caret where nothing stands yet (an empty note, an empty block without a line break) gets an
// empty block of the style to type in; true when it did.
function _styleEmptyLine(range, tag) {
  const line = _lineAt(range.startContainer, range.startOffset);
  const block = line.block;
  if (_rangeShows(line.range, true)) return false;
  if (block !== editor && block.tagName === tag.toUpperCase() && _STYLE_BLOCKS.has(block.tagName)) {
    return false;
  }
  const made = document.createElement(tag);
  if (_showsNothing(block)) {
    _copyAttributes(block, made, true);
    block.parentNode.replaceChild(made, block);
    // What the block holds shows nothing, but may be a mark: it stays in the new block.
    for (const n of Array.from(block.childNodes)) {
      if (n.nodeType === Node.ELEMENT_NODE) made.appendChild(n);
    }
    made.appendChild(document.createElement('br'));
  } else {
    made.appendChild(document.createElement('br'));
    const at = _cutToBlock(block, line.range.startContainer, line.range.startOffset);
    block.insertBefore(made, block.childNodes[at] || null);
  }
  const r = document.createRange();
  r.setStart(made, 0);
  r.collapse(true);
  _setRange(r);
  return true;
}

// Whether the block is a paragraph, heading or other block of a style that shows nothing at all
// (no text, no line break, no image): at most empty inline elements, which a new block of a
// style takes the place of whole rather than standing inside it.
function _showsNothing(block) {
  if (block === editor || !_STYLE_BLOCKS.has(block.tagName)) return false;
  const r = document.createRange();
  r.selectNodeContents(block);
  return !_rangeShows(r, true) && !block.querySelector(_BLOCK_SELECTOR);
}

// Restyles the selected lines; true when anything changed. The selection stays on the same text:
// with hooks, its place is left in hooks.afterPlace for the caller to set.
function _restyleLines(range, tag, hooks = null) {
  const lines = _selectedLines(range);
  if (lines.length === 0) return range.collapsed && _styleEmptyLine(range, tag);
  const [sc, so] = _placeInText(range.startContainer, range.startOffset);
  const [ec, eo] = _placeInText(range.endContainer, range.endOffset);
  const beside = [_placeBeside(sc, so), _placeBeside(ec, eo)];
  let changed = false;
  // The last run first, so that the places of those before it stay as they are.
  for (const run of _lineRuns(lines).reverse()) {
    if (_restyleRun(run, tag)) changed = true;
  }
  if (!changed) return false;
  let back = _rangeAt({ sc, so, ec, eo });
  if (!_inEditor(back) && beside[0] && beside[1]) {
    // A place between nodes of a block that the new block took the place of (an empty line's
    // line break): the same place among the same nodes.
    const [s, e] = beside.map((b) => [b.node.parentNode, _indexIn(b.node) + (b.after ? 1 : 0)]);
    if (s[0] && e[0]) back = _rangeAt({ sc: s[0], so: s[1], ec: e[0], eo: e[1] });
  }
  if (!_inEditor(back)) return true;
  if (hooks) {
    hooks.afterPlace = {
      sc: back.startContainer, so: back.startOffset, ec: back.endContainer, eo: back.endOffset,
    };
  } else {
    _setRange(back);
  }
  return true;
}

// A place between nodes, told by the node after it (or, at the end, the one before it); null in
// a text node or an empty element.
function _placeBeside(node, offset) {
  if (node.nodeType !== Node.ELEMENT_NODE) return null;
  if (offset < node.childNodes.length) return { node: node.childNodes[offset], after: false };
  return offset > 0 ? { node: node.childNodes[offset - 1], after: true } : null;
}

function applyFontSize(size) {
  if (!size) return;
  restoreEditorRange();
  const range = _currentRange();
  if (!range || range.collapsed) {
    sizeSelect.value = '';
    return;
  }
  const make = () => {
    const span = document.createElement('span');
    span.style.fontSize = size;
    return span;
  };
  sizeSelect.value = '';
  // Inside one block one span takes the selection; across blocks each selected run gets its
  // own, in place.
  const single = make();
  const spans = _pageEdit(() => (_wrapInSpan(range, single)
    ? [single] : _unwrapBlankRuns(_wrapRangeRuns(_shrinkRange(range), make))));
  if (spans.length === 0) return;
  try {
    const last = spans[spans.length - 1];
    const r = document.createRange();
    r.setStart(spans[0], 0);
    r.setEnd(last, last.childNodes.length);
    const sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
  } catch (e) {
    // The selection is a convenience only.
  }
  _reportNow();
}

// White space between blocks (the source view leaves a line break between every two) is never
// shown, so a size for it means nothing: such spans are taken away again, their white space
// stays. Gives the spans left.
function _unwrapBlankRuns(spans) {
  const beside = (n) => !n || _isBlock(n) || _holdsBlock(n);
  return spans.filter((span) => {
    const blank = Array.from(span.childNodes).every(_isBlank);
    if (!blank || !beside(span.previousSibling) || !beside(span.nextSibling)) return true;
    _unwrap(span);
    return false;
  });
}
