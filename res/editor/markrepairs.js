// ---------------------------------------------------------------------------------------------
// Pasted copies of marks
// ---------------------------------------------------------------------------------------------

const _PASTE_INPUTS = new Set(['insertFromPaste', 'insertFromDrop']);
const _MARKED_SELECTOR = '[id], [data-hash]';

// What the paste and input listeners note before the browser's edit, for the step that
// settles it afterwards: one object, so that the notes the listeners share stand in one place.
const repairState = {
  // The marked elements before a paste, so that the pasted ones can be told apart afterwards.
  marksBeforePaste: null,
  // The inline elements (below their block) that hold a block, noted before a paste so that only
  // those the paste filled are mended.
  inlineHoldersBeforePaste: null,
  // The marked elements before a new paragraph, each with its id, so that the halves the browser
  // made can be told apart afterwards.
  marksBeforeSplit: null,
  // The same, before a paste inside a mark.
  marksBeforePasteSplit: null,
  // The input the browser is about to make and the tags' names by tag id before it: the edit may
  // take away a tag's first span, which holds its name, and leave its other passages.
  tagsBeforeEdit: null,
  // The tags' names when a paste began: the page may delete the selection itself before the paste
  // input comes.
  tagsAtPaste: null,
  // The deletion's hooks until its paste has come (see the paste's join below).
  pasteJoin: null,
  // The marks a paste may split or take away, found again after it (see below).
  pasteMarks: null,
  // The marks and styles of a line an edit moves into a table cell (see below).
  marksIntoCell: null,
  // The clipboard's declarations and the styles before the paste.
  pasteLook: null,
  // The styles before an edit the page leaves to the browser (see below).
  lookBeforeEdit: null,
};

// A body never holds two elements with one id: a pasted copy of an annotation's span gives the
// span up (its text stays), a pasted copy of a tag becomes a tag of its own under a new id, and
// any other pasted element whose id is taken loses the id. True when the tag list changed.
function _settlePastedMarks(before) {
  const pasted = Array.from(editor.querySelectorAll(_MARKED_SELECTOR)).filter(
    (el) => !before.has(el));
  if (pasted.length === 0) return false;
  const counts = new Map();
  for (const el of editor.querySelectorAll('[id]')) counts.set(el.id, (counts.get(el.id) || 0) + 1);
  // Each pasted first span of a tag whose id is taken starts a tag of its own, also when the
  // clipboard held two copies of one span.
  const firsts = new Map(); // a pasted first span: the tag id it was copied with, its id now
  let renamed = false;
  for (const el of pasted) {
    const id = el.getAttribute('id');
    const hash = el.getAttribute('data-hash');
    if (id === null || (counts.get(id) || 0) < 2) {
      if (id !== null && hash === id) firsts.set(el, [hash, id]);
      continue;
    }
    counts.set(id, counts.get(id) - 1);
    if (hash !== null) {
      const fresh = _makeTagId();
      el.setAttribute('id', fresh);
      el.setAttribute('data-hash', fresh);
      firsts.set(el, [hash, fresh]);
      renamed = true;
    } else if (el.classList.contains('dm-annot')) {
      _unwrap(el);
    } else {
      el.removeAttribute('id');
    }
  }
  if (!renamed) return false;
  // The other pasted passages of a copied tag belong to the pasted first span before them (those
  // before the first one, to that one).
  const current = new Map();
  for (const [old, id] of firsts.values()) {
    if (!current.has(old)) current.set(old, id);
  }
  for (const el of pasted) {
    const first = firsts.get(el);
    const hash = el.getAttribute('data-hash');
    if (first) {
      current.set(first[0], first[1]);
    } else if (hash !== null && !el.hasAttribute('id') && current.has(hash)) {
      el.setAttribute('data-hash', current.get(hash));
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Pasted blocks inside inline elements
// ---------------------------------------------------------------------------------------------

function _inlineBlockHolders() {
  const found = new Set();
  for (const b of editor.querySelectorAll(_BLOCK_SELECTOR)) {
    for (let n = b.parentNode; n && n !== editor && !_isBlock(n); n = n.parentNode) found.add(n);
  }
  return found;
}

// A piece of the inline element split off after a block: a tag's further passage carries only
// the tag's hash and colour, an annotation's text stands without a span (null), any other
// element is copied without its id.
function _splitOffPiece(el) {
  if (_isAnnotation(el)) return null;
  const piece = el.cloneNode(false);
  if (el.hasAttribute('data-hash')) {
    for (const a of Array.from(piece.attributes)) {
      if (a.name !== 'data-hash' && a.name !== 'data-colour') piece.removeAttribute(a.name);
    }
  } else {
    piece.removeAttribute('id');
  }
  return piece;
}

// Empties the inline element and gives what it held as a list of blocks and inline pieces in
// their order: the element itself holds the first piece, copies of it (see _splitOffPiece) the
// others; inline elements within it that hold blocks are taken apart the same way.
function _flattenInline(el) {
  const kids = Array.from(el.childNodes);
  for (const k of kids) el.removeChild(k);
  const out = [];
  let used = false;
  let open = false; // an inline piece is being filled
  let piece = null; // that piece, null for one without a span
  const add = (n) => {
    if (_isBlock(n)) {
      open = false;
      out.push(n);
      return;
    }
    if (!open) {
      if (n.nodeType === Node.TEXT_NODE && n.data.trim() === '') return;
      piece = used ? _splitOffPiece(el) : el;
      used = true;
      open = true;
      if (piece) out.push(piece);
    }
    if (piece) piece.appendChild(n);
    else out.push(n);
  };
  for (const k of kids) {
    if (k.nodeType === Node.ELEMENT_NODE && !_isBlock(k) && _holdsBlock(k)) {
      for (const n of _flattenInline(k)) add(n);
    } else {
      add(k);
    }
  }
  return out;
}

// Takes the blocks out of the outermost inline element that holds them. A paragraph or heading
// holding the element (or a list item, for pasted list items) is split around the blocks; any
// other block, and the editor's root, takes them as they are.
function _liftBlocksOut(top) {
  const container = top.parentNode;
  const next = top.nextSibling;
  const items = _flattenInline(top);
  const split = container !== editor && (_SPLIT_BLOCKS.has(container.tagName) ||
    (container.tagName === 'LI' && items.some((n) => n.nodeName === 'LI')));
  if (!split) {
    for (const n of items) container.insertBefore(n, next);
    if (!items.includes(top) && top.parentNode) top.parentNode.removeChild(top);
    return;
  }
  const all = Array.from(container.childNodes);
  const at = all.indexOf(top);
  _regroup(container, all.slice(0, at).concat(items, all.slice(at + 1)));
}

// Puts the nodes, in their order, in place of the block: those that may stand beside it (list
// items for a list item, any block for another) as they are, the runs between them in the block
// itself (the first) and in copies of it without its id.
function _regroup(container, seq) {
  const standsAlone = (n) => (container.tagName === 'LI' ? n.nodeName === 'LI' : _isBlock(n));
  for (const n of Array.from(container.childNodes)) container.removeChild(n);
  const parent = container.parentNode;
  const after = container.nextSibling;
  parent.removeChild(container);
  let used = false;
  let group = null;
  for (const n of seq) {
    if (standsAlone(n)) {
      group = null;
      parent.insertBefore(n, after);
      continue;
    }
    if (!group) {
      if (n.nodeType === Node.TEXT_NODE && n.data.trim() === '') continue;
      group = used ? container.cloneNode(false) : container;
      if (used) group.removeAttribute('id');
      used = true;
      parent.insertBefore(group, after);
    }
    group.appendChild(n);
  }
}

// The browser pastes lines into a table cell as cells of their own inside it, which a table
// cannot hold (the parser moves them out of it): they become lines of the cell, the first joining
// what stands before it and the last what stands after. True when there were any.
function _mendNestedCells() {
  const nested = Array.from(editor.querySelectorAll('td td, td th, th td, th th')).filter(
    (c) => c.parentNode.nodeName !== 'TR');
  const set = new Set(nested);
  const breaks = nested.filter((c) => set.has(c.previousSibling));
  for (const c of breaks) c.parentNode.insertBefore(document.createElement('br'), c);
  for (const c of nested) _unwrap(c);
  return nested.length > 0;
}

// Lines pasted into a list item may come as list items inside it, which the parser would move
// out of it: the item is split around them. True when there were any.
function _mendNestedItems() {
  const outer = new Set();
  for (const li of editor.querySelectorAll('li > li')) outer.add(li.parentNode);
  for (const li of outer) {
    if (li.isConnected) _regroup(li, Array.from(li.childNodes));
  }
  return outer.size > 0;
}

// After a paste: the inline elements it made hold blocks are taken apart, and cells it put into
// a cell become lines of that cell; the caret stays.
function _liftPastedBlocks(before) {
  const caret = _selectionPlace();
  const tops = new Set();
  for (const el of _inlineBlockHolders()) {
    if (!before.has(el)) tops.add(_inlineTop(el));
  }
  let changed = false;
  for (const top of tops) {
    if (!top || !top.isConnected || !editor.contains(top) || !_holdsBlock(top)) continue;
    _liftBlocksOut(top);
    changed = true;
  }
  if (_mendNestedCells()) changed = true;
  if (_mendNestedItems()) changed = true;
  const range = _rangeAt(caret);
  if (changed && _inEditor(range)) _setRange(range);
}

// ---------------------------------------------------------------------------------------------
// Marks split by a new paragraph
// ---------------------------------------------------------------------------------------------

// Whether an end of the selection lies inside a mark: only then can a new paragraph split one.
function _caretInMark() {
  const r = _rangeCopy();
  if (!r || !_inEditor(r)) return false;
  return [r.startContainer, r.endContainer].some((n) => {
    const el = n.nodeType === Node.ELEMENT_NODE ? n : n.parentElement;
    const mark = el ? el.closest(_MARK_SELECTOR) : null;
    return !!mark && editor.contains(mark);
  });
}

function _marksWithIds() {
  return new Map(Array.from(editor.querySelectorAll(_MARK_SELECTOR), (el) => [el, el.id]));
}

// The browser's new paragraph inside a mark makes a second half with the mark's attributes (the
// id only on one of the halves, which need not be the first). A tag's second half becomes a
// further span of the tag (no id, no name); an annotation keeps its one span in the first block,
// so its second half is no mark (a span left without attributes goes, its content stays). True
// when the tag list changed.
function _settleSplitMarks(before) {
  const caret = _selectionPlace();
  let tags = false;
  for (const el of editor.querySelectorAll(_MARK_SELECTOR)) {
    // Only the halves: elements the split made, or whose id it took.
    if (before.has(el) && before.get(el) === el.id) continue;
    const hash = el.getAttribute('data-hash');
    if (hash !== null) {
      const canonical = _inEditorById(hash);
      if (canonical && canonical !== el && canonical.getAttribute('data-hash') === hash) {
        if (el.hasAttribute('data-tag')) tags = true;
        if (el.getAttribute('id') === hash) el.removeAttribute('id');
        el.removeAttribute('data-tag');
      }
      continue;
    }
    const id = el.getAttribute('id');
    if (id && _inEditorById(id) === el) continue;
    el.removeAttribute('id');
    el.classList.remove('dm-annot');
    if (el.getAttribute('class') === '') el.removeAttribute('class');
    if (el.tagName === 'SPAN' && el.attributes.length === 0) _unwrap(el);
  }
  // The caret stays where the new paragraph put it, also when its span went.
  const range = _rangeAt(caret);
  if (_inEditor(range)) _setRange(range);
  return tags;
}

// Enter in an empty list item takes the item out of its list, and the block the browser puts in
// its place leaves out a mark the item held (an annotation of a line break alone). The marks of
// such an item before the new paragraph, so that copies of them go back into that block.
let marksOfEmptyItem = null;

function _emptyItemMarks() {
  const r = _rangeCopy();
  if (!r || !r.collapsed || !_inEditor(r)) return null;
  const at = r.startContainer.nodeType === Node.ELEMENT_NODE ? r.startContainer
    : r.startContainer.parentElement;
  const item = at ? at.closest('li') : null;
  if (!item || !editor.contains(item) || item.textContent.trim() !== '' || _holdsBlock(item)) {
    return null;
  }
  const marks = Array.from(item.querySelectorAll(_MARK_SELECTOR));
  return marks.length > 0 ? marks : null;
}

// After the new paragraph: the marks of the emptied item that are gone stand again in the empty
// block the caret is in, the caret inside them. True when a tag's first span came back.
function _restoreEmptyItemMarks(marks) {
  const r = _rangeCopy();
  if (!r || !_inEditor(r)) return false;
  const block = _blockOf(r.startContainer);
  const lost = marks.filter((el) => !el.isConnected);
  if (!block || lost.length === 0 || block.textContent.trim() !== '' || _holdsBlock(block) ||
      block.querySelector(_MARK_SELECTOR)) {
    return false;
  }
  // The copies, not the marks themselves: the browser's undo puts back the item that holds them.
  const outer = lost.filter((el) => !lost.some((o) => o !== el && o.contains(el)))
    .map((el) => el.cloneNode(true));
  const last = outer[outer.length - 1];
  if (!last.querySelector('br')) {
    for (const br of block.querySelectorAll('br')) last.appendChild(br);
  }
  block.replaceChildren(...outer);
  if (!block.querySelector('br')) last.appendChild(document.createElement('br'));
  const caret = document.createRange();
  caret.setStart(outer[0], 0);
  caret.collapse(true);
  _setRange(caret);
  return outer.some((el) => el.matches('[data-tag]') || el.querySelector('[data-tag]'));
}

// ---------------------------------------------------------------------------------------------
// Marks kept whole by the browser's edits
// ---------------------------------------------------------------------------------------------

function _tagNames() {
  const names = new Map();
  for (const el of editor.querySelectorAll('[data-hash][data-tag]')) {
    const hash = el.getAttribute('data-hash');
    if (!names.has(hash)) names.set(hash, el.getAttribute('data-tag'));
  }
  return names;
}

// What gives each mark its one identity again after an edit of the browser's own, as changes to
// make (none when every mark is sound); each change answers whether the tag list changed.
// - A tag whose first span went while other passages stayed: the first of those takes the
//   tag's id and name. A copy of the first span (a list or a block built over it) is a further
//   passage of the tag.
// - An annotation's span that the edit cut in pieces, or copied: the piece that holds the id
//   stays the annotation (the first, when several do); the others are no mark.
// - A list built inside a paragraph or a heading stands after it instead, so that the body loads
//   back as it is; what the paragraph held after the list follows in a paragraph of its own.
function _markIdentityFixes(names) {
  const fixes = [];
  const byTag = new Map();
  for (const el of editor.querySelectorAll('[data-hash]')) {
    const hash = el.getAttribute('data-hash');
    if (!byTag.has(hash)) byTag.set(hash, []);
    byTag.get(hash).push(el);
  }
  for (const [hash, spans] of byTag) {
    const holder = spans.find((el) => el.id === hash && el.hasAttribute('data-tag')) ||
      spans.find((el) => el.id === hash) || null;
    const named = spans.find((el) => el.hasAttribute('data-tag'));
    const name = holder && holder.hasAttribute('data-tag') ? holder.getAttribute('data-tag')
      : names.has(hash) ? names.get(hash) : named ? named.getAttribute('data-tag') : null;
    if (name === null) continue;
    const first = holder || spans[0];
    if (first.id !== hash || !first.hasAttribute('data-tag')) {
      // The id may stand on another element already (one that is no passage of the tag).
      const taken = _inEditorById(hash);
      if (taken && taken !== first && !spans.includes(taken)) continue;
      fixes.push(() => {
        if (first.id !== hash) first.setAttribute('id', hash);
        if (!first.hasAttribute('data-tag')) first.setAttribute('data-tag', name);
        return true;
      });
    }
    for (const el of spans) {
      if (el === first || (el.id !== hash && !el.hasAttribute('data-tag'))) continue;
      fixes.push(() => {
        if (el.id === hash) el.removeAttribute('id');
        el.removeAttribute('data-tag');
        return true;
      });
    }
  }
  const annotations = new Set();
  for (const el of editor.querySelectorAll('.dm-annot')) {
    const id = el.getAttribute('id');
    if (el.hasAttribute('data-hash') || (id && !annotations.has(id))) {
      if (id) annotations.add(id);
      continue;
    }
    fixes.push(() => {
      el.removeAttribute('id');
      el.classList.remove('dm-annot');
      if (el.getAttribute('class') === '') el.removeAttribute('class');
      if (el.tagName === 'SPAN' && el.attributes.length === 0) _unwrap(el);
      return false;
    });
  }
  const holders = ['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6'];
  for (const list of editor.querySelectorAll(holders.map((h) => `${h} > ul, ${h} > ol`).join())) {
    fixes.push(() => {
      const para = list.parentNode;
      if (!para || !holders.includes(para.nodeName.toLowerCase())) return false;
      const rest = [];
      for (let n = list.nextSibling; n; n = n.nextSibling) rest.push(n);
      para.parentNode.insertBefore(list, para.nextSibling);
      if (rest.some((n) => !_isBlank(n) && !(n.nodeName === 'BR' && n === rest[rest.length - 1]))) {
        const tail = para.cloneNode(false);
        tail.removeAttribute('id');
        para.parentNode.insertBefore(tail, list.nextSibling);
        for (const n of rest) tail.appendChild(n);
      } else {
        for (const n of rest) para.removeChild(n);
      }
      if (Array.from(para.childNodes).every((n) => _isBlank(n) || n.nodeName === 'BR')) {
        para.parentNode.removeChild(para);
      }
      return false;
    });
  }
  return fixes;
}

// A link that an edit of the browser's own put inside another link (a join that moves a line
// starting with a link to the end of a link's text puts it there) would not load back: the outer
// link gives way around it instead, so that each keeps its own address and text. What the outer
// link held besides the inner one stays in it, each run of that beside the inner link (or the
// marks around it) in a copy of it without its id; a run that shows no text (the line break the
// join left) stands without a link. The selection stays where it was.
function _splitNestedLinks() {
  const caret = _selectionPlace();
  const shows = (n) => /\S/.test(n.textContent) ||
    (n.nodeType === Node.ELEMENT_NODE && (n.matches('img') || n.querySelector('img') !== null));
  for (let inner = editor.querySelector('a a'); inner; inner = editor.querySelector('a a')) {
    const outer = inner.parentNode.closest('a');
    const kids = Array.from(outer.childNodes);
    for (const k of kids) outer.parentNode.insertBefore(k, outer);
    outer.remove();
    let used = false;
    const wrap = (run) => {
      if (!run.some(shows)) return;
      const link = used ? _splitOffPiece(outer) : outer;
      used = true;
      run[0].parentNode.insertBefore(link, run[0]);
      for (const n of run) link.appendChild(n);
    };
    const rewrap = (nodes) => {
      let run = [];
      for (const n of nodes) {
        if (n !== inner && !n.contains(inner)) {
          run.push(n);
          continue;
        }
        wrap(run);
        run = [];
        if (n !== inner) rewrap(Array.from(n.childNodes));
      }
      wrap(run);
    };
    rewrap(kids);
  }
  const range = _rangeAt(caret);
  if (_inEditor(range)) _setRange(range);
}

// Makes the changes _markIdentityFixes finds, the selection kept where it was. True when the tag
// list changed.
function _settleMarkIdentity(names, fixes = _markIdentityFixes(names)) {
  if (fixes.length === 0) return false;
  const caret = _selectionPlace();
  let tags = false;
  for (const fix of fixes) tags = fix() || tags;
  const range = _rangeAt(caret);
  if (_inEditor(range)) _setRange(range);
  return tags;
}

// Runs one of the browser's commands at the selection, its marks settled in the same step, and
// blocks it puts inside an inline element (the look kept at the caret) taken out again.
function _engineCommandSettled(command, value = null) {
  const names = _tagNames();
  repairState.tagsBeforeEdit = null;
  const holders = _inlineBlockHolders();
  try {
    document.execCommand(command, false, value);
  } finally {
    _settleAfterEdit(names, holders);
  }
}

// After an edit of the browser's own: settles the marks in a step of the page's that is undone
// and redone together with the edit. With holders (the inline elements that held a block before
// it), blocks the edit put inside an inline element are taken out of it (a list button in a list
// item that is all one bold run wraps the new list in the run). first, when given, completes the
// edit before that, in the same step. An empty style attribute (the browser's bold, or a colour,
// taken off a span again leaves one) goes. With look (see _noteLookForEdit), the look the edit
// wrote as inline style goes too, and so do the look its typing wrapped the typed text in, the
// blocks it emptied and what it left of the tables it covered (see _typingWrappers,
// _emptiedBlocks, _hollowTableParts). A link the edit put inside a link stands beside it instead.
function _settleAfterEdit(names, holders = null, first = null, look = null) {
  const dropped = _droppedIntoCell();
  const fixes = _markIdentityFixes(names);
  const lift =
    holders !== null && Array.from(_inlineBlockHolders()).some((el) => !holders.has(el));
  const loose = _looseRootLines();
  const bare = Array.from(editor.querySelectorAll('[style=""]'));
  const restyled = look ? _restyledSince(look) : [];
  const wrappers = _typingWrappers(look);
  const emptied = _emptiedBlocks(look);
  const hollow = _hollowTableParts(look);
  const nested = editor.querySelector('a a') !== null;
  if (fixes.length === 0 && loose.length === 0 && !lift && !first && bare.length === 0 &&
      dropped.length === 0 && restyled.length === 0 && wrappers.length === 0 &&
      emptied.length === 0 && hollow.length === 0 && !nested) {
    return;
  }
  const hooks = { chain: true, chainHtml: getCleanHTML(), tags: true };
  const settle = () => {
    if (first) first();
    for (const el of bare) el.removeAttribute('style');
    // The marks come back before the identity fixes: which span is a tag's first depends on them.
    const restored = _restoreMarksIntoCell(dropped);
    const now = restored ? _markIdentityFixes(names) : fixes;
    if (lift) _liftPastedBlocks(holders);
    _wrapLooseLines(lift ? _looseRootLines() : loose);
    // After the lines are wrapped: a span the look leaves bare goes, its content stays. Marks
    // brought back take their text out of the elements the edit styled, into copies of them.
    const styled = restored && look ? _restyledSince(look) : restyled;
    if (styled.length > 0) _dropPastedLook(look, styled);
    _dropTypingWrappers(look, wrappers);
    _dropEmptiedBlocks(emptied);
    _dropHollowTableParts(hollow);
    if (nested) _splitNestedLinks();
    return (now.length > 0 && _settleMarkIdentity(names, now)) || restored;
  };
  if (_pageEdit(settle, hooks)) notifyTagsUpdated();
}

// Whether the caret stands in text loose in the editor's root (typed into an empty note).
function _typedLoose() {
  const sel = window.getSelection();
  return sel.rangeCount > 0 && editor.contains(sel.anchorNode) && !_blockOf(sel.anchorNode);
}

// The lines of text and inline elements an edit left loose in the editor's root (the browser's
// removal of a list there, or its join of a list item with what follows, gives up the
// paragraph): each line's nodes and the line break that ends it.
function _looseRootLines() {
  const lines = [];
  const only = editor.childNodes.length === 1;
  for (let n = editor.firstChild; n; n = n.nextSibling) {
    const line = _looseLine(n);
    if (!line) {
      // A line break standing alone between blocks (deleting a table leaves one) is an empty
      // line.
      if (n.nodeName === 'BR' && !only) lines.push({ nodes: [n], br: null });
      continue;
    }
    n = line.nodes[line.nodes.length - 1];
    const shown = line.nodes.some((m) => m.nodeType === Node.ELEMENT_NODE ||
      (m.nodeType === Node.TEXT_NODE && !/^\s*$/.test(m.data)));
    if (!shown) continue;
    lines.push(line);
    if (line.br) n = line.br;
  }
  return lines;
}

// Puts each loose line into a paragraph of its own (into the empty one an edit left right
// before it, if any); the line break that ended it goes.
function _wrapLooseLines(lines) {
  // Moving the nodes would put a caret inside them at the paragraph's edge: it stays in them.
  const sel = window.getSelection();
  const r = sel.rangeCount > 0 ? sel.getRangeAt(0) : null;
  const kept = r && r.startContainer !== editor && r.endContainer !== editor &&
    editor.contains(r.startContainer) && editor.contains(r.endContainer)
    ? [r.startContainer, r.startOffset, r.endContainer, r.endOffset] : null;
  for (const line of lines) {
    const left = line.nodes[0].previousSibling;
    const p = left && left.nodeName === 'P' && !left.firstChild ? left : document.createElement('p');
    if (p !== left) editor.insertBefore(p, line.nodes[0]);
    for (const n of line.nodes) p.appendChild(n);
    if (line.br) line.br.remove();
  }
  if (lines.length === 0) return;
  if (!kept) {
    // A caret between blocks next to what became an empty line goes into it.
    const at = r && r.collapsed && r.startContainer === editor ? r.startOffset : -1;
    const near = at < 0 ? [] : [editor.childNodes[at - 1], editor.childNodes[at]];
    const empty = near.find((n) => lines.some((line) => line.nodes[0].parentNode === n &&
      line.nodes.length === 1 && line.nodes[0].nodeName === 'BR'));
    if (empty) {
      const range = document.createRange();
      range.setStart(empty, 0);
      range.collapse(true);
      _setRange(range);
    }
    return;
  }
  try {
    const range = document.createRange();
    range.setStart(kept[0], kept[1]);
    range.setEnd(kept[2], kept[3]);
    sel.removeAllRanges();
    sel.addRange(range);
  } catch (e) {
    // Ignored: the caret stays where the move left it.
  }
}

// ---------------------------------------------------------------------------------------------
// Joining blocks that hold marks
// ---------------------------------------------------------------------------------------------

// A deletion (or text typed over a selection, or a cut) that crosses the boundary of two blocks
// joins them. The browser's join re-creates the moved text and may leave a mark's span out of it, so
// the mark (and, at the next save, an annotation's record) would be lost although its text is
// still there; where the blocks look different (a paragraph and a quote) it keeps the moved
// text's look in inline style, the quote's colours copied into the paragraph or the paragraph's
// white into the quote. Where either block holds a mark, or their looks differ, the page joins
// the blocks itself, and the joined text takes the look of the block it joins.
const _JOIN_DELETES = new Set([
  'deleteContent', 'deleteContentBackward', 'deleteContentForward', 'deleteWordBackward',
  'deleteWordForward', 'deleteSoftLineBackward', 'deleteSoftLineForward',
  'deleteHardLineBackward', 'deleteHardLineForward', 'deleteByCut',
]);
// Inputs that replace a selection: typing, and a new paragraph or line.
const _REPLACING_INPUTS = new Set(['insertText', 'insertParagraph', 'insertLineBreak']);
const _MARK_SELECTOR = '[data-hash], .dm-annot, [id^="ann_"]';
const _VOID_TAGS = new Set(['BR', 'IMG', 'HR', 'INPUT', 'WBR', 'AREA', 'EMBED', 'COL']);

function _blockOf(node) {
  for (let n = node; n && n !== editor; n = n.parentNode) {
    if (_isBlock(n)) return n;
  }
  return null;
}

function _cellOf(block) {
  const cell = block.closest('td, th');
  return cell && editor.contains(cell) ? cell : null;
}

// The range an input would delete when it joins two blocks of which one holds a mark; null when
// the browser may do it.
function _markedJoinRange(e) {
  const typed = _REPLACING_INPUTS.has(e.inputType) &&
    (e.inputType !== 'insertText' || (typeof e.data === 'string' && e.data !== ''));
  if (!typed && !_JOIN_DELETES.has(e.inputType)) return null;
  let range = null;
  try {
    const sel = window.getSelection();
    if (sel.rangeCount > 0 && !sel.isCollapsed) {
      range = sel.getRangeAt(0).cloneRange();
    } else if (!typed) {
      const targets = e.getTargetRanges();
      if (targets.length !== 1) return null;
      range = document.createRange();
      range.setStart(targets[0].startContainer, targets[0].startOffset);
      range.setEnd(targets[0].endContainer, targets[0].endOffset);
    }
  } catch (err) {
    return null;
  }
  return _markedJoin(range, true);
}

// Whether the input is a deletion at the start of a block right after a table, where nothing is
// deleted or joined: the browser's step changes nothing there but re-creates the block's content,
// and leaves out a mark's span that ends the block; a heading or a quote it re-creates as a
// paragraph that keeps the block's look in inline style. The page keeps such a block as it is.
function _joinsNothing(e) {
  if (!_JOIN_DELETES.has(e.inputType) || !window.getSelection().isCollapsed) return false;
  let range = null;
  try {
    const targets = e.getTargetRanges();
    if (targets.length !== 1) return false;
    range = document.createRange();
    range.setStart(targets[0].startContainer, targets[0].startOffset);
    range.setEnd(targets[0].endContainer, targets[0].endOffset);
  } catch (err) {
    return false;
  }
  if (range.collapsed || !_inEditor(range)) return false;
  const before = range.startContainer.childNodes[range.startOffset - 1];
  // White space between the table and the block (as the source view leaves it) shows nothing.
  if (!before || before.nodeName !== 'TABLE' || !/^[ \t\n\r]*$/.test(range.toString())) {
    return false;
  }
  const block = _blockOf(range.endContainer);
  if (!block || block.closest('table')) return false;
  // The browser's step turns a block with text that looks other than a paragraph beside the
  // table (a heading, a quote) into one.
  const restyled = block.textContent.trim() !== '' &&
    _blockLook(block) !== _blockLook(range.startContainer);
  if (!restyled && !block.querySelector(_MARK_SELECTOR)) return false;
  return !range.cloneContents().querySelector('img, hr, input, embed');
}

// The range when deleting it joins two blocks that the page joins itself: one holds a mark, or
// the two look different (the browser would write the look of the moved text into the body as
// inline style); null otherwise. With loose, either side may also be a line of text loose in the
// editor's root, or in a table cell that holds blocks too.
function _markedJoin(range, loose) {
  if (!range || range.collapsed || !_inEditor(range)) return null;
  range = _endInNextBlock(range);
  const first = _blockOf(range.startContainer);
  const second = _blockOf(range.endContainer);
  if (loose && (_looseIn(first) || _looseIn(second))) {
    return _markedLooseJoin(range, first, second);
  }
  if (!first || !second || first === second || _holdsBlock(first) || _holdsBlock(second)) {
    return null;
  }
  if (_cellOf(first) !== _cellOf(second)) return null;
  // A mark that holds the blocks themselves is left to the browser.
  if (first.closest(_MARK_SELECTOR) || second.closest(_MARK_SELECTOR)) return null;
  if (!first.querySelector(_MARK_SELECTOR) && !second.querySelector(_MARK_SELECTOR) &&
      !_looksDiffer(first, second)) {
    return null;
  }
  return range;
}

// A selection that ends between blocks (a table selected whole, as a Delete before it selects it,
// ends right after it) ends at the start of the block that follows: the browser's deletion joins
// that block as it would from there.
function _endInNextBlock(range) {
  const end = range.endContainer;
  if (end !== editor && !_isBlock(end)) return range;
  const next = end.childNodes[range.endOffset];
  if (range.endOffset === 0 || !_isBlock(next) || _holdsBlock(next)) return range;
  const moved = range.cloneRange();
  moved.setEnd(next, 0);
  return moved;
}

// The text look a block gives what it holds: the inherited font and colour, and the background
// shown behind it (its own or that of the nearest block around it that has one).
function _blockLook(block) {
  const cs = getComputedStyle(block);
  let background = 'transparent';
  for (let n = block; n && n.nodeType === Node.ELEMENT_NODE; n = n.parentNode) {
    const bg = getComputedStyle(n).backgroundColor;
    if (_isShownColour(bg)) {
      background = bg;
      break;
    }
    if (n === editor) break;
  }
  return [cs.color, cs.fontStyle, cs.fontWeight, cs.fontSize, cs.fontFamily,
    cs.textDecorationLine, background].join('|');
}

// Whether text moved from one block into the other would look different there (a paragraph
// joined with a quote), so that the browser's join would keep its look in inline style.
function _looksDiffer(first, second) {
  return _blockLook(first) !== _blockLook(second);
}

// Where text whose nearest block is the given one (null: the editor's root) stands loose beside
// blocks: the editor's root, or a table cell or list item that holds blocks; null when it stands
// in a block.
function _looseIn(block) {
  if (!block) return editor;
  return /^(TD|TH|LI)$/.test(block.nodeName) && _holdsBlock(block) ? block : null;
}

// The root or the table cell within which a join may move text: a list item's loose line joins
// the blocks around it in the item's cell, or the root.
function _joinScope(container) {
  return container.nodeName === 'LI' ? _cellOf(container) || editor : container;
}

// The line of inline nodes loose in the container (the editor's root, or a table cell) that holds
// the node, between blocks and line breaks: its nodes and the line break that ends it (null when
// none does).
function _looseLine(node, container = editor) {
  if (!node || node === container || !container.contains(node)) return null;
  let top = node;
  while (top.parentNode !== container) top = top.parentNode;
  const inline = (n) => !!n && !_isBlock(n) && !_holdsBlock(n) && n.nodeName !== 'BR';
  if (!inline(top)) return null;
  const nodes = [top];
  while (inline(nodes[0].previousSibling)) nodes.unshift(nodes[0].previousSibling);
  for (let n = top.nextSibling; inline(n); n = n.nextSibling) nodes.push(n);
  const next = nodes[nodes.length - 1].nextSibling;
  return { nodes, br: next && next.nodeName === 'BR' ? next : null };
}

function _lineHoldsMark(line) {
  return line.nodes.some((n) => n.nodeType === Node.ELEMENT_NODE &&
    (n.matches(_MARK_SELECTOR) || n.querySelector(_MARK_SELECTOR) !== null));
}

// A join where a side is loose in the editor's root, a table cell or a list item (the other a
// block in the same root or cell, or loose too): the range when either side holds a mark or the
// two look different (a loose line looks as what holds it), with the sides for _joinLines.
function _markedLooseJoin(range, firstBlock, secondBlock) {
  // An end may lie in the container itself, between its children (the browser's join from the
  // end of a block into a list item's first line ends there): its side is the line of the child
  // beside it, and at says where in that line the end lies.
  const ends = [[firstBlock, range.startContainer, range.startOffset, -1],
    [secondBlock, range.endContainer, range.endOffset, 0]];
  const sides = ends.map(
    ([block, node, offset, beside]) => {
      const container = _looseIn(block);
      if (!container) {
        const ok = !_holdsBlock(block) && !block.closest(_MARK_SELECTOR);
        const holder = _cellOf(block) || editor;
        return ok ? { block, container: holder, marked: block.querySelector(_MARK_SELECTOR) !== null }
          : null;
      }
      if (node === container) {
        const child = container.childNodes[offset + beside];
        const line = _looseLine(child, container);
        const at = line ? line.nodes.indexOf(child) - beside : -1;
        return line && { line, container, marked: _lineHoldsMark(line), at };
      }
      const line = _looseLine(node, container);
      return line && { line, container, marked: _lineHoldsMark(line) };
    });
  if (!sides[0] || !sides[1] ||
      _joinScope(sides[0].container) !== _joinScope(sides[1].container)) {
    return null;
  }
  const looks = sides.map((side) => _blockLook(side.block || side.container));
  if (!(sides[0].marked || sides[1].marked) && looks[0] === looks[1]) return null;
  if (sides[0].line && sides[1].line && sides[0].line.nodes[0] === sides[1].line.nodes[0]) {
    return null;
  }
  range.looseSides = sides;
  return range;
}

// The page's join of two blocks (see _joinBlocks) where either side may be a line loose in the
// editor's root or in a table cell: such a line stands in a block of its own while the blocks are
// joined, and its nodes go back to the root or the cell after. The line break that ended a loose
// second line goes with it.
function _joinLines(range, input, text) {
  const sides = range.looseSides;
  if (!sides) {
    _joinBlocks(range, input, text);
    return;
  }
  const place = { sc: range.startContainer, so: range.startOffset, ec: range.endContainer,
    eo: range.endOffset };
  const holders = sides.map((side) => {
    if (!side.line) return null;
    const holder = document.createElement('div');
    side.container.insertBefore(holder, side.line.nodes[0]);
    for (const n of side.line.nodes) holder.appendChild(n);
    return holder;
  });
  if (sides[1].line && sides[1].line.br && input !== 'insertParagraph') sides[1].line.br.remove();
  if (sides[0].at !== undefined) {
    place.sc = holders[0];
    place.so = sides[0].at;
  }
  if (sides[1].at !== undefined) {
    place.ec = holders[1];
    place.eo = sides[1].at;
  }
  const joined = _rangeAt(place);
  _joinBlocks(joined, input, text);
  // The end of the second block ended the line: what stands loose after it keeps its own line.
  if (holders[0] && holders[0].isConnected && !sides[1].line && input !== 'insertParagraph') {
    let next = holders[0].nextSibling;
    while (next && next.nodeType === Node.TEXT_NODE && /^[ \t\n\r]*$/.test(next.data)) {
      next = next.nextSibling;
    }
    if (next && !_isBlock(next) && !_holdsBlock(next) && next.nodeName !== 'BR') {
      holders[0].after(document.createElement('br'));
    }
  }
  for (const holder of holders) {
    if (!holder || !holder.isConnected) continue;
    // The caret's place without the holder: before the node it stood before, or after the last.
    const caret = _selectionPlace();
    const container = holder.parentNode;
    let at = null;
    if (caret && caret.sc === holder) {
      const ref = holder.childNodes[caret.so] || null;
      at = { ref, after: ref ? null : holder.lastChild };
    }
    _unwrap(holder);
    if (at) {
      const r = document.createRange();
      if (at.ref) r.setStartBefore(at.ref);
      else if (at.after) r.setStartAfter(at.after);
      else r.setStart(container, 0);
      r.collapse(true);
      _setRange(r);
    } else if (caret) {
      const r = _rangeAt(caret);
      if (_inEditor(r)) _setRange(r);
    }
  }
}

// A paste over a selection that joins two blocks holding a mark. The browser's paste would join
// them as its deletion does, and its insertion of markup drops a mark that ends the block after
// the caret. So the page deletes the selection first, leaving the blocks apart; the browser
// pastes at the end of the first; and then the page joins the block the paste ends in with the
// second. Undoing the paste undoes the page's two steps with it, and redoing the deletion redoes
// the paste and the join, so the user never meets the steps between.

function _joinForPaste(e) {
  repairState.pasteJoin = null;
  if (e.defaultPrevented || !editor.isContentEditable || sourceMode) return;
  const types = e.clipboardData ? Array.from(e.clipboardData.types || []) : [];
  if (types.length === 0) return;
  let range = null;
  try {
    const sel = window.getSelection();
    if (sel.rangeCount > 0 && !sel.isCollapsed) range = sel.getRangeAt(0).cloneRange();
  } catch (err) {
    return;
  }
  const join = _markedJoin(range);
  if (!join) return;
  const hooks = {
    pasted: false, deletedHtml: '', deletedClean: '', second: _blockOf(join.endContainer),
    space: null,
  };
  _pageEdit(() => {
    hooks.space = _deleteApart(join);
  }, hooks);
  _awaitPasteAfterDeletion(hooks);
}

// The page's deletion (kept in the history under the hooks) waits for the browser's paste.
function _awaitPasteAfterDeletion(hooks) {
  const last = pageDone[pageDone.length - 1];
  if (last && last.hooks === hooks) {
    hooks.deletedHtml = editor.innerHTML;
    hooks.deletedClean = getCleanHTML();
    repairState.pasteJoin = hooks;
  }
  editorEditPending = true;
  _restartChangeTimer();
}

// Deletes the range's content across two blocks and removes the inline elements it left empty;
// gives the two blocks and where the deletion began.
function _deleteAcross(range) {
  const first = _blockOf(range.startContainer);
  const second = _blockOf(range.endContainer);
  const startNode = range.startContainer;
  const startOffset = range.startOffset;
  const endNode = range.endContainer;
  range.deleteContents();
  _pruneEmpty(endNode, second);
  _pruneEmpty(startNode, first);
  return { first, second, startNode, startOffset };
}

// Deletes the range's content but keeps the two blocks it reaches across; the caret stays at
// the end of what is left of the first. Gives the place of the space it showed there (see
// _showEndSpace), null when none.
function _deleteApart(range) {
  const { first, startNode, startOffset } = _deleteAcross(range);
  if (startNode.isConnected && first.contains(startNode)) {
    range.setStart(startNode, Math.min(startOffset, _nodeLength(startNode)));
  } else {
    range.setStart(first, first.childNodes.length);
  }
  range.collapse(true);
  if (!first.firstChild) {
    first.appendChild(document.createElement('br'));
    range.setStart(first, 0);
    range.collapse(true);
  }
  _setRange(range);
  return _showEndSpace(range, first);
}

// A space that ends what the deletion left of a block is not shown, so the browser's paste at
// the caret after it drops it, or pastes into the element before it (the space's place and the
// end of that element are one place on the screen). Until the paste has come it stands as a
// no-break space, which is shown; gives its place, null when the caret follows no such space.
function _showEndSpace(caret, block) {
  const node = caret.startContainer;
  const at = caret.startOffset;
  if (node.nodeType !== Node.TEXT_NODE || at === 0 || !/[ \t\n\r]/.test(node.data[at - 1])) {
    return null;
  }
  if (/^pre/.test(getComputedStyle(node.parentElement).whiteSpace)) return null;
  const rest = document.createRange();
  rest.setStart(node, at);
  rest.setEnd(block, block.childNodes.length);
  if (rest.toString() !== '' || rest.cloneContents().querySelector('img')) return null;
  node.replaceData(at - 1, 1, '\u00a0');
  // The replacement moved the caret before the space.
  caret.setStart(node, at);
  caret.collapse(true);
  _setRange(caret);
  return { node, offset: at - 1 };
}

// The space _showEndSpace made a no-break one is an ordinary space again once text follows it
// in its block (as it did before the deletion); text typed after it would give it back too.
function _restoreEndSpace(space) {
  if (!space || !space.node.isConnected || space.node.data[space.offset] !== '\u00a0') return;
  const block = _blockOf(space.node);
  if (!block) return;
  const rest = document.createRange();
  rest.setStart(space.node, space.offset + 1);
  rest.setEnd(block, block.childNodes.length);
  const next = rest.toString();
  if (next === '' || /^\s/.test(next)) return;
  // The replacement would move a caret right after the space before it.
  const caret = _selectionPlace();
  space.node.replaceData(space.offset, 1, ' ');
  const r = _rangeAt(caret);
  if (_inEditor(r)) _setRange(r);
}

// The browser's paste after the page's deletion has come: the block it ends in is joined with
// the second block of the deletion, when nothing but a line break stands between them.
function _joinAfterPaste() {
  const hooks = repairState.pasteJoin;
  repairState.pasteJoin = null;
  const last = pageDone[pageDone.length - 1];
  if (!hooks || !last || last.hooks !== hooks || editor.innerHTML === hooks.deletedHtml) return;
  hooks.pasted = true;
  // A deletion inside one block leaves no second block to join.
  if (hooks.second) _joinPastedBlock(hooks.second);
  _restoreEndSpace(hooks.space);
}

// The block the paste ends in, joined with the second block of the deletion.
function _joinPastedBlock(second) {
  const caret = _rangeCopy();
  if (!caret || !second.isConnected || !editor.contains(second)) return;
  const first = _blockOf(caret.endContainer);
  if (!first || first === second || first.contains(second) || second.contains(first) ||
      _holdsBlock(first) || _cellOf(first) !== _cellOf(second)) {
    return;
  }
  const range = document.createRange();
  try {
    range.setStart(caret.endContainer, caret.endOffset);
    range.setEnd(second, 0);
  } catch (err) {
    return;
  }
  // Only empty elements (the ends of those holding the caret and the second block among them)
  // and line breaks may stand between.
  const between = range.cloneContents().querySelectorAll('*');
  const kept = Array.from(between).some(
    (el) => el.tagName === 'TABLE' || (el.tagName !== 'BR' && _VOID_TAGS.has(el.tagName)));
  if (range.collapsed || range.toString() !== '' || kept) return;
  _joinBlocks(range, 'insertFromPaste', '');
}

// A paste of markup at a collapsed caret lets the browser re-create the text after the caret, and
// it may leave a mark's span out of it (one that ends the block, or stands right before the
// caret). So the page notes the marks of the caret's block before the paste, each by its text and
// by how far it stands from the block's start (before the caret) or end (after it), and in the
// paste's own step wraps the text of any whose span is gone in a copy of the span again.

function _noteMarksForPaste(e) {
  repairState.pasteMarks = null;
  if (e.defaultPrevented || !editor.isContentEditable || sourceMode) return;
  const caret = _rangeCopy();
  if (!caret || !caret.collapsed || !_inEditor(caret)) return;
  const block = _blockOf(caret.startContainer);
  if (!block) return;
  const notes = [];
  for (const el of block.querySelectorAll(_MARK_SELECTOR)) {
    // A mark within another comes back with the outer one.
    const outer = el.parentElement.closest(_MARK_SELECTOR);
    if (el.contains(caret.startContainer) || (outer && block.contains(outer))) continue;
    const text = el.textContent;
    if (text === '') continue;
    const span = document.createRange();
    span.selectNode(el);
    const after = span.compareBoundaryPoints(Range.START_TO_START, caret) >= 0;
    const rest = document.createRange();
    if (after) {
      rest.setStartAfter(el);
      rest.setEnd(block, block.childNodes.length);
    } else {
      rest.setStart(block, 0);
      rest.setEndBefore(el);
    }
    notes.push({ el, text, after, distance: rest.toString().length, block });
  }
  if (notes.length > 0) repairState.pasteMarks = notes;
}

// The text nodes' place for a count of characters from the block's start: at a boundary of two
// nodes, the end of the first for an end and the start of the second for a start.
function _textPlace(block, count, isEnd) {
  const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
  let last = null;
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (count < n.data.length || (isEnd && count === n.data.length)) {
      return { node: n, offset: count };
    }
    count -= n.data.length;
    last = n;
  }
  return count === 0 && last ? { node: last, offset: last.data.length } : null;
}

// Wraps the text of the block from character start on (text, the mark's noted text unless given)
// in a copy of the mark's element, where that text is still the mark's; the copy, or null when
// the text there is no longer the mark's.
function _rewrapMarkText(block, start, note, text = note.text) {
  if (start < 0) return null;
  const from = _textPlace(block, start, false);
  const to = _textPlace(block, start + text.length, true);
  if (!from || !to) return null;
  const range = document.createRange();
  try {
    range.setStart(from.node, from.offset);
    range.setEnd(to.node, to.offset);
  } catch (err) {
    return null;
  }
  if (range.toString() !== text) return null;
  const copy = note.el.cloneNode(false);
  const moved = range.extractContents();
  range.insertNode(copy);
  copy.appendChild(moved);
  return copy;
}

// In the paste's step: the noted marks whose span the browser dropped get it back around their
// text, where that text still stands; the caret stays where the paste left it.
function _restorePastedOverMarks() {
  const notes = repairState.pasteMarks;
  repairState.pasteMarks = null;
  if (!notes) return;
  const caret = _rangeCopy();
  const caretBlock = caret ? _blockOf(caret.endContainer) : null;
  for (const note of notes) {
    if (note.el.isConnected && editor.contains(note.el)) continue;
    const block = note.after ? caretBlock : note.block;
    if (!block || !block.isConnected || !editor.contains(block)) continue;
    const total = block.textContent.length;
    const start = note.after ? total - note.distance - note.text.length : note.distance;
    _rewrapMarkText(block, start, note);
  }
  if (caret && caret.startContainer.isConnected) _setRange(caret);
}

// The browser undid a step of its own in the editor: when that was the paste after a deletion
// of the page's, the deletion is undone with it.
function _undoChained() {
  const entry = pageDone[pageDone.length - 1];
  if (!entry || !entry.hooks || !entry.hooks.pasted) return;
  // Without display state, which showing tags may have changed since.
  if (!_sameMarkup(getCleanHTML(), entry.hooks.deletedClean)) return;
  _historyCommand('undo');
  _undoPageEdit();
}

// Removes the node and the ancestors below the block that the deletion left without content.
function _pruneEmpty(node, block) {
  while (node && node !== block && block.contains(node)) {
    const empty = node.nodeType === Node.TEXT_NODE
      ? node.data === ''
      : node.nodeType === Node.ELEMENT_NODE && !node.firstChild && !_VOID_TAGS.has(node.tagName);
    if (!empty) return;
    const parent = node.parentNode;
    parent.removeChild(node);
    node = parent;
  }
}

// Deletes the range's content, moves what is left of the second block to the end of the first,
// removes the second block (and what it leaves empty) and puts what the input inserts at the
// join: its text, or a line break. A new paragraph keeps both blocks, the caret at the second.
function _joinBlocks(range, input, text) {
  _fromEmptyLineEnd(range);
  const { first, second, startNode, startOffset } = _deleteAcross(range);
  if (input === 'insertParagraph') {
    for (const block of [first, second]) {
      if (!block.firstChild) block.appendChild(document.createElement('br'));
    }
    range.setStart(second, 0);
    range.collapse(true);
    _setRange(range);
    return;
  }
  let moved = Array.from(second.childNodes);
  // A second block that holds only its place holder (an empty line's line break) adds nothing.
  const holder = moved.filter((n) => n.nodeName === 'BR').length === 1 && moved.every(
    (n) => n.nodeName === 'BR' || (n.nodeType === Node.TEXT_NODE && n.data === ''));
  if (holder) moved = [];
  const hasContent = moved.some((n) => n.nodeType !== Node.TEXT_NODE || n.data !== '');
  if (hasContent && first.lastChild && first.lastChild.nodeName === 'BR') {
    // The first block's closing line break (its place holder when empty) would now show.
    first.removeChild(first.lastChild);
  }
  const join = first.childNodes.length;
  for (const n of moved) first.appendChild(n);
  let gone = second;
  while (gone !== editor && !gone.contains(first)) {
    const parent = gone.parentNode;
    parent.removeChild(gone);
    if (parent === editor || parent.querySelector('*') || parent.textContent.trim() !== '') break;
    gone = parent;
  }
  // The caret goes where the deletion began, or to the join when that place is gone.
  if (startNode === first) {
    range.setStart(first, Math.min(startOffset, join));
  } else if (startNode.isConnected && first.contains(startNode)) {
    range.setStart(startNode, Math.min(startOffset, _nodeLength(startNode)));
  } else {
    range.setStart(first, join);
  }
  range.collapse(true);
  if (text) {
    const at = range.startContainer;
    if (at.nodeType === Node.TEXT_NODE) {
      at.insertData(range.startOffset, text);
      range.setStart(at, range.startOffset + text.length);
    } else {
      const t = document.createTextNode(text);
      range.insertNode(t);
      range.setStartAfter(t);
    }
    range.collapse(true);
  } else if (input === 'insertLineBreak') {
    const br = document.createElement('br');
    range.insertNode(br);
    range.setStartAfter(br);
    range.collapse(true);
    // A line break that ends its block needs a second one for the new line to show.
    const rest = document.createRange();
    rest.setStartAfter(br);
    rest.setEnd(first, first.childNodes.length);
    if (rest.toString() === '' && !rest.cloneContents().querySelector('br, img')) {
      first.appendChild(document.createElement('br'));
    }
  }
  if (!first.firstChild) first.appendChild(document.createElement('br'));
  _setRange(range);
}

// A deletion that begins on the empty line that ends a block (after the line break that closes
// the line before it, before the one that holds the empty line's place) deletes nothing of that
// block: what follows moves up into the empty line, as in the browser's own join, and the place
// holder goes as the closing line break of any block does.
function _fromEmptyLineEnd(range) {
  const first = _blockOf(range.startContainer);
  const last = first ? first.lastChild : null;
  if (!last || last.nodeName !== 'BR') return;
  let before = last.previousSibling;
  while (before && before.nodeType === Node.TEXT_NODE && before.data === '') {
    before = before.previousSibling;
  }
  if (!before || before.nodeName !== 'BR') return;
  const at = document.createRange();
  at.setStartBefore(last);
  if (at.compareBoundaryPoints(Range.START_TO_START, range) === 0) range.setStartAfter(last);
}

// ---------------------------------------------------------------------------------------------
// Marks moved into a table cell
// ---------------------------------------------------------------------------------------------

// Text typed over (or a deletion of) a selection from a table cell to a block after the table is
// the browser's to do: it empties what the selection took of the table and moves the rest of the
// block's line into the cell, and a mark at the start of the moved text loses its span; of a mark
// within another it may keep the outer span and drop the inner one, and a size the user gave the
// text may go with it. So the page notes the marks of that line before, and the spans of a style
// the user gave its text, each by the text of it that stays and how far it stands from the line's
// end; in the step that settles the edit, the text of any whose span went gets the span back, and
// text that lost its style gets a span of it again (see _settleAfterEdit).

function _noteMarksIntoCell(e) {
  repairState.marksIntoCell = null;
  if (!_REPLACING_INPUTS.has(e.inputType) && !_JOIN_DELETES.has(e.inputType)) return;
  const range = _rangeCopy();
  if (!range || range.collapsed || !_inEditor(range)) return;
  const first = _blockOf(range.startContainer);
  const second = _blockOf(range.endContainer);
  if (!first || !second || first === second || !_cellOf(first) || _cellOf(second)) return;
  // The line ends at the next line break or block after the selection, or with the block.
  const lineEnd = document.createRange();
  lineEnd.selectNodeContents(second);
  let lineBreak = null;
  const walker = document.createTreeWalker(second, NodeFilter.SHOW_ELEMENT);
  for (let el = walker.nextNode(); el; el = walker.nextNode()) {
    if ((el.nodeName === 'BR' || _isBlock(el)) &&
        range.comparePoint(el, 0) > 0) {
      lineEnd.setEndBefore(el);
      if (el.nodeName === 'BR') lineBreak = el;
      break;
    }
  }
  // White space that ends the line shows nowhere; the browser may leave it out of the moved text.
  const moved = document.createRange();
  moved.setStart(range.endContainer, range.endOffset);
  moved.setEnd(lineEnd.endContainer, lineEnd.endOffset);
  const trail = /[ \t\n\r]*$/.exec(moved.toString())[0].length;
  const notes = [];
  for (const el of second.querySelectorAll(_MARK_SELECTOR + ', ' + _LOOK_SPANS)) {
    const look = !el.matches(_MARK_SELECTOR);
    if (look && _lookOf(el) === null) continue;
    const kept = document.createRange();
    kept.selectNodeContents(el);
    if (kept.compareBoundaryPoints(Range.END_TO_END, range) <= 0) continue;
    if (_holdsLastBreakOnly(el, lineBreak)) {
      // A mark within another comes back with the outer one's copy.
      const outer = el.parentElement.closest(_MARK_SELECTOR);
      if (!look && !(outer && second.contains(outer))) {
        notes.push({ el, text: '', distance: 0, lastBreak: el.cloneNode(true) });
      }
      continue;
    }
    if (kept.compareBoundaryPoints(Range.END_TO_END, lineEnd) > 0) {
      // A style that goes on past the line stays the browser's.
      if (look) continue;
      // A tag that goes on past the line keeps its span there; its text in the line, which
      // leaves the span, becomes a further passage of it.
      if (el.hasAttribute('data-hash')) {
        kept.setEnd(lineEnd.endContainer, lineEnd.endOffset);
        if (kept.compareBoundaryPoints(Range.END_TO_START, range) < 0) {
          kept.setStart(range.endContainer, range.endOffset);
        }
        const text = kept.toString();
        if (text !== '') {
          notes.push({ el: _splitPiece(el), text, distance: 0, trail, passage: true });
        }
      }
      continue;
    }
    if (kept.compareBoundaryPoints(Range.END_TO_START, range) < 0) {
      kept.setStart(range.endContainer, range.endOffset);
    }
    const text = kept.toString();
    if (text === '') continue;
    const rest = document.createRange();
    rest.setStartAfter(el);
    rest.setEnd(lineEnd.endContainer, lineEnd.endOffset);
    notes.push({
      el, text, distance: rest.toString().length, trail, look: look ? _lookOf(el) : null,
    });
  }
  if (notes.length > 0) repairState.marksIntoCell = notes;
}

// The spans that give their text a style of the user's (a size chosen in the size box, a colour).
const _LOOK_SPANS = 'span[style]';

// The declarations of the span's own style, or null when it has none or is more than a span of
// style (a mark, a span with other attributes).
function _lookOf(el) {
  if (el.tagName !== 'SPAN' || el.attributes.length !== 1) return null;
  const decls = _declarations(el.style);
  return decls.length > 0 ? decls : null;
}

// Whether the text from the offset in the block on stands in spans that hold each of the
// declarations (true when the block holds no text there).
function _textHasLook(block, start, decls) {
  const at = start >= 0 ? _textPlace(block, start, false) : null;
  if (!at) return true;
  const held = new Set();
  for (let n = at.node.parentElement; n && n !== block && block.contains(n); n = n.parentElement) {
    if (n.hasAttribute('style')) for (const decl of _declarations(n.style)) held.add(decl);
  }
  return decls.every((decl) => held.has(decl));
}

// Whether the mark stands in the editor after all: an element of its id, or a span of its tag
// around the text from the offset in the block on.
function _markStands(block, start, el) {
  if (el.id) return editor.querySelector('#' + CSS.escape(el.id)) !== null;
  return el.hasAttribute('data-hash') && _textInTag(block, start, el.getAttribute('data-hash'));
}

// Where the noted text starts in the block (the one the caret ends in after the edit), and what
// of it the block holds: without the white space that ended the line when the text is not found
// with it and the block no longer ends with it.
function _cellNotePlace(block, note) {
  let { text, distance } = note;
  const all = block.textContent;
  const at = all.length - distance - text.length;
  const found = at >= 0 && all.slice(at, at + text.length) === text;
  if (!found && note.trail > 0 && !/[ \t\n\r]$/.test(all)) {
    text = text.slice(0, Math.max(0, text.length - Math.max(0, note.trail - distance)));
    distance = Math.max(0, distance - note.trail);
  }
  return { start: text === '' ? -1 : all.length - distance - text.length, text };
}

// Whether the mark holds nothing but the line break that ends the moved line (what a line break
// typed at a mark's end leaves once its text is deleted): the browser drops it with the line,
// or with the block, although none of it was selected.
function _holdsLastBreakOnly(el, lineBreak) {
  if (!lineBreak || !el.contains(lineBreak) || el.textContent !== '') return false;
  return el.querySelectorAll('br').length === 1 && !el.querySelector(_SHOWN_ELEMENTS);
}

// The noted marks whose span the edit took away, and the noted styles the text lost.
function _droppedIntoCell() {
  const notes = repairState.marksIntoCell;
  repairState.marksIntoCell = null;
  if (!notes) return [];
  const caret = _rangeCopy();
  const block = caret ? _blockOf(caret.endContainer) : null;
  return notes.filter((n) => {
    if (!n.look) return !n.el.isConnected || !editor.contains(n.el);
    return !!block && !_textHasLook(block, _cellNotePlace(block, n).start, n.look);
  });
}

// A mark that held only the line break ending its block ends the cell again: around the line
// break that ends the cell, or (copy: the mark as it was) with its line break after the cell's
// content.
function _endCellWithMark(cell, copy) {
  let last = cell.lastChild;
  while (last && last.nodeType === Node.ELEMENT_NODE && last.lastChild && !_isBlock(last)) {
    last = last.lastChild;
  }
  if (last && last.nodeName === 'BR') {
    const span = copy.cloneNode(false);
    last.parentNode.replaceChild(span, last);
    span.appendChild(last);
  } else {
    cell.appendChild(copy);
  }
}

// Whether the text from the offset in the block on stands in a span of the tag already.
function _textInTag(block, start, hash) {
  const at = start >= 0 ? _textPlace(block, start, false) : null;
  const holder = at ? at.node.parentElement.closest('[data-hash]') : null;
  return !!holder && block.contains(holder) && holder.getAttribute('data-hash') === hash;
}

// Gives each dropped mark's text, where it ends the caret's cell as far from its end as the mark
// stood from the end of its line, a copy of the mark's span again (and text that lost a noted
// style a span of it, a mark within it inside); true when any came back.
function _restoreMarksIntoCell(dropped) {
  if (dropped.length === 0) return false;
  const caret = _rangeCopy();
  const block = caret ? _blockOf(caret.endContainer) : null;
  if (!block || !_cellOf(block)) return false;
  let restored = false;
  for (const note of dropped) {
    if (note.lastBreak) {
      _endCellWithMark(block, note.lastBreak);
      restored = true;
      continue;
    }
    const { start, text } = _cellNotePlace(block, note);
    if (start < 0) continue;
    if (note.passage && _textInTag(block, start, note.el.getAttribute('data-hash'))) continue;
    if (note.look && _textHasLook(block, start, note.look)) continue;
    // The browser may have made the mark anew (a mark within another whose outer span went).
    if (!note.look && !note.passage && _markStands(block, start, note.el)) continue;
    const copy = _rewrapMarkText(block, start, note, text);
    if (!copy) continue;
    if (note.look) {
      // A piece of the same style the browser left around part of the text goes inside it.
      for (const inner of Array.from(copy.querySelectorAll(_LOOK_SPANS))) {
        if (inner.getAttribute('style') === copy.getAttribute('style') &&
            inner.attributes.length === 1) {
          _unwrap(inner);
        }
      }
    }
    // An element the text was taken out of stays behind empty.
    for (const n of [copy.previousSibling, copy.nextSibling]) {
      if (n && n.nodeType === Node.ELEMENT_NODE && !_VOID_TAGS.has(n.tagName) &&
          n.textContent === '' && !n.querySelector('br, img')) {
        n.remove();
      }
    }
    restored = true;
  }
  if (caret && caret.startContainer.isConnected) _setRange(caret);
  return restored;
}

// What a paste over a selection from the start of a block into a list item leaves in the list
// beside its items (the browser puts it where the block stood, which is in the list once the
// block has gone): each run of such text, inline elements and blocks joins the item after it at
// its start, where the caret stood, or else the item before it at its end, or else an item of
// its own. The caret stays where it was in the moved nodes. True when anything moved.
function _mendLooseInLists() {
  const isBlank = (n) => !!n && n.nodeType === Node.TEXT_NODE && /^\s*$/.test(n.data);
  const isLoose = (n) => !!n && (n.nodeType === Node.ELEMENT_NODE
    ? !['LI', 'UL', 'OL'].includes(n.nodeName) : n.nodeType === Node.TEXT_NODE && !isBlank(n));
  const runs = [];
  for (const list of editor.querySelectorAll('ul, ol')) {
    for (let n = list.firstChild; n; n = n.nextSibling) {
      if (!isLoose(n)) continue;
      const run = [n];
      for (let next = n.nextSibling; isLoose(next) || (isBlank(next) && isLoose(next.nextSibling));
        next = next.nextSibling) {
        run.push(next);
      }
      runs.push({ list, run });
      n = run[run.length - 1];
    }
  }
  if (runs.length === 0) return false;
  const caret = _selectionPlace();
  // A caret placed by its offset in the list itself stays after what it stood after.
  let caretAfter = null;
  for (const { list, run } of runs) {
    if (caret && caret.sc === list && caret.so > 0 && run.includes(list.childNodes[caret.so - 1])) {
      caretAfter = list.childNodes[caret.so - 1];
    }
  }
  for (const { list, run } of runs) {
    const sibling = (n, forward) => {
      let s = forward ? n.nextSibling : n.previousSibling;
      while (isBlank(s)) s = forward ? s.nextSibling : s.previousSibling;
      return s;
    };
    const next = sibling(run[run.length - 1], true);
    const prev = sibling(run[0], false);
    if (next && next.nodeName === 'LI') {
      const ref = next.firstChild;
      for (const n of run) next.insertBefore(n, ref);
      // A caret placed by its offset in the item stays before what it stood before.
      if (caret && caret.sc === next) caret.so += run.length;
      if (caret && caret.ec === next) caret.eo += run.length;
    } else if (prev && prev.nodeName === 'LI') {
      for (const n of run) prev.appendChild(n);
    } else {
      const li = document.createElement('li');
      list.insertBefore(li, run[0]);
      for (const n of run) li.appendChild(n);
    }
  }
  const r = document.createRange();
  try {
    if (caretAfter) {
      r.setStartAfter(caretAfter);
      r.collapse(true);
      _setRange(r);
    } else if (caret) {
      const again = _rangeAt(caret);
      if (_inEditor(again)) _setRange(again);
    }
  } catch (e) {
    // The caret is a convenience only.
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The look pasted markup carries
// ---------------------------------------------------------------------------------------------

// The browser's paste keeps the look the pasted text had where it was copied (or, for markup
// without a look of its own, the look of plain text in the editor) by writing it onto the pasted
// elements as inline style: the editor's colour and size in a quote, a heading or a header cell.
// Pasted text takes the look of where it lands instead: a declaration the paste wrote that the
// clipboard's markup did not hold goes, and so does one that only repeats the editor's plain look
// (a copy out of the page itself holds that look as computed style), and so does any of the
// markup's own but the look of its characters. What the markup chose for them (a size in
// points, a highlight, a colour), and what the body held before, stay; a size in pixels the
// markup chose that is one the body held in points (a copy out of the page holds its sizes in
// pixels) is written in those points again, and so is one that is a size the size menu offers
// (the body need not hold it any more: the copy was cut, or made in another note).
// What of the markup's own style pasted text keeps: the look of its characters. Its layout (a
// copy's display, float, alignment) and its font family are the block's it lands in.
const _PASTED_LOOK = new Set([
  'color', 'background-color', 'font-size', 'font-style', 'font-weight', 'text-decoration-line',
  'text-decoration-style', 'text-decoration-color', 'vertical-align',
]);

// The declarations ("property:value") of the markup's inline styles.
function _markupDeclarations(html) {
  const found = new Set();
  if (!html) return found;
  const tpl = _inertDoc.createElement('template');
  tpl.innerHTML = html;
  for (const el of tpl.content.querySelectorAll('[style]')) {
    for (const decl of _declarations(el.style)) found.add(decl);
  }
  return found;
}

function _declarations(style) {
  const out = [];
  for (let i = 0; i < style.length; i++) {
    const prop = style[i];
    out.push(prop + ':' + style.getPropertyValue(prop));
  }
  return out;
}

function _notePasteLook(e) {
  repairState.pasteLook = null;
  if (e.defaultPrevented || !editor.isContentEditable || sourceMode || !e.clipboardData) return;
  repairState.pasteLook = _lookBeforePaste(e.clipboardData.getData('text/html'));
}

// The styles of the body before a paste of the markup: each element's, and every declaration
// any of them holds (the paste may re-create an element, with its style, as a new one).
function _lookBeforePaste(html) {
  const styled = new Map();
  const body = new Set();
  for (const el of editor.querySelectorAll('[style]')) {
    styled.set(el, el.getAttribute('style'));
    for (const decl of _declarations(el.style)) body.add(decl);
  }
  return { clip: _markupDeclarations(html), styled, body };
}

// The editor's plain look: each property's computed value at its root, the background the one
// shown behind it.
function _plainLook() {
  const cs = getComputedStyle(editor);
  let background = 'rgba(0, 0, 0, 0)';
  for (let n = editor; n && n.nodeType === Node.ELEMENT_NODE; n = n.parentNode) {
    const bg = getComputedStyle(n).backgroundColor;
    if (_isShownColour(bg)) {
      background = bg;
      break;
    }
  }
  return (prop, value) => {
    if (value === 'initial' || value === 'inherit') return true;
    if (prop === 'background-color') return value === background || !_isShownColour(value);
    return cs.getPropertyValue(prop) === value;
  };
}

// The elements whose style is not what it was when the look was noted (those made since too).
function _restyledSince(look) {
  return Array.from(editor.querySelectorAll('[style]')).filter(
    (el) => look.styled.get(el) !== el.getAttribute('style'));
}

// A deletion, or text typed over a selection, that moves text from one block or table cell into
// another (a selection out of a cell into the block after its table) makes the browser keep the
// moved or typed text's look in inline style: the colours, font and size it had where it was, in
// its new place. The page joins blocks itself where it can (see _markedJoin); for the rest, the
// styles before the edit are noted here (null when the edit stays in one text node), and the step
// that settles the edit takes off what it wrote (see _dropPastedLook): the text takes the look of
// where it lands, as typed text would. A style the same text held before stays.

function _noteLookForEdit(e) {
  repairState.lookBeforeEdit = null;
  if (!_JOIN_DELETES.has(e.inputType) && !_REPLACING_INPUTS.has(e.inputType)) return;
  const sel = window.getSelection();
  let range = sel.rangeCount > 0 && !sel.isCollapsed ? sel.getRangeAt(0).cloneRange() : null;
  if (sel.isCollapsed) {
    if (e.inputType === 'insertText') return;
    let targets = [];
    try {
      targets = e.getTargetRanges();
    } catch (err) {
      targets = [];
    }
    const t = targets.length === 1 ? targets[0] : null;
    if (t && t.startContainer === t.endContainer && t.startContainer.nodeType === Node.TEXT_NODE) {
      return;
    }
    if (t) {
      range = document.createRange();
      range.setStart(t.startContainer, t.startOffset);
      range.setEnd(t.endContainer, t.endOffset);
    }
  }
  const typed = e.inputType === 'insertText' && typeof e.data === 'string' ? e.data : '';
  repairState.lookBeforeEdit = _lookBeforeTyping(range && _inEditor(range) ? range : null, typed);
}

// The styles before an edit that types or moves text over the range (see _dropPastedLook): the
// size the typed text keeps (that of the text the selection began in) is one the user chose.
// With the range, what a style the edit writes is checked against: the styles of the text the
// range begins in, and each style with the texts that held it in the blocks the range begins
// and ends in (the text moved is theirs); the elements the browser may wrap typed text in, the
// line breaks, and the blocks the range reaches into that hold anything (see _settleAfterEdit).
function _lookBeforeTyping(range = null, text = '') {
  const look = Object.assign(_lookBeforePaste(''), { typed: true, near: null });
  if (!range) return look;
  const startBlock = _blockOf(range.startContainer);
  const endBlock = _blockOf(range.endContainer);
  look.start = new Set();
  for (let n = range.startContainer; n && n !== startBlock && n !== editor; n = n.parentNode) {
    if (n.nodeType === Node.ELEMENT_NODE && n.hasAttribute('style')) {
      for (const decl of _declarations(n.style)) look.start.add(decl);
    }
  }
  look.near = new Map();
  for (const [el] of look.styled) {
    const near = range.intersectsNode(el) || (startBlock && startBlock.contains(el)) ||
      (endBlock && endBlock.contains(el));
    if (!near) continue;
    for (const decl of _declarations(el.style)) {
      if (!look.near.has(decl)) look.near.set(decl, []);
      look.near.get(decl).push({ tag: el.tagName, text: el.textContent });
    }
  }
  look.text = text;
  if (text !== '') {
    look.wrappers = new Set(editor.querySelectorAll(_TYPING_WRAPPERS));
    look.breaks = new Set(editor.querySelectorAll('br'));
    look.chosen = _chosenLook(_startText(range));
  }
  look.blocks = Array.from(editor.querySelectorAll(_EMPTIED_BLOCKS)).filter(
    (el) => range.intersectsNode(el) && !_emptyBlock(el));
  look.tableParts = Array.from(editor.querySelectorAll(_TABLE_PARTS)).filter(
    (el) => range.intersectsNode(el) && el.querySelector(el.tagName === 'TR' ? 'td, th' : 'tr'));
  look.wholeTables = new Set(look.tableParts.filter(
    (el) => el.tagName === 'TABLE' && !_hollowTable(el) && _coversContent(range, el)));
  return look;
}

// Whether the range holds everything the element shows: each of its texts but the white space
// around it, and each image or other element of its own that stands for content.
function _coversContent(range, el) {
  const within = (node, offset) => range.comparePoint(node, offset) === 0;
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    const start = t.data.search(/\S/);
    if (start < 0) continue;
    if (!within(t, start) || !within(t, t.data.trimEnd().length)) return false;
  }
  for (const v of el.querySelectorAll(_SHOWN_VOIDS)) {
    const at = Array.prototype.indexOf.call(v.parentNode.childNodes, v);
    if (!within(v.parentNode, at) || !within(v.parentNode, at + 1)) return false;
  }
  return true;
}

// Whether an edit that wrote the declaration onto the element (one it restyled or made) keeps
// it: after an edit over a range (see _lookBeforeTyping), when the text the range began in held
// it, which typed text keeps, or when an element of the same kind held it near the range over
// the element's text, or over text the element now holds (the moved text's own style, on the
// element the browser made anew for it, a piece of it or its pieces together); without a range,
// when any element of the body held it before.
function _heldBefore(look, decl, el) {
  if (!look.near) return look.body.has(decl);
  if (look.start.has(decl)) return true;
  const held = look.near.get(decl);
  const own = el.textContent;
  return !!held && held.some((h) => h.tag === el.tagName &&
    (h.text.includes(own) || (h.text !== '' && own.includes(h.text))));
}

// The text the range begins in: its start's text node, or the first text the range holds.
function _startText(range) {
  if (range.startContainer.nodeType === Node.TEXT_NODE) return range.startContainer;
  const walker = document.createTreeWalker(range.commonAncestorContainer, NodeFilter.SHOW_TEXT);
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    if (t.data !== '' && range.intersectsNode(t)) return t;
  }
  return null;
}

// What of the text's look its own markup chose, beside the look of the block it stands in: the
// names of bold, italic, face, colour, size, underline and strike.
function _chosenLook(text) {
  const chosen = new Set();
  const holder = text ? text.parentElement : null;
  if (!holder || !editor.contains(holder)) return chosen;
  const block = _blockOf(text) || editor;
  const own = getComputedStyle(holder);
  const base = getComputedStyle(block);
  const sides = { bold: 'fontWeight', italic: 'fontStyle', face: 'fontFamily', color: 'color',
    size: 'fontSize' };
  for (const name in sides) {
    if (own[sides[name]] !== base[sides[name]]) chosen.add(name);
  }
  for (let n = holder; n && n !== block; n = n.parentElement) {
    const line = getComputedStyle(n).textDecorationLine;
    if (/underline/.test(line)) chosen.add('underline');
    if (/line-through/.test(line)) chosen.add('strike');
  }
  return chosen;
}

// The browser's typing over a selection keeps the look of the text the selection began in by
// wrapping the typed text in elements of that look; where the selection began in a heading (or
// any block of a look of its own) and the text lands elsewhere (a selection into a table), that
// is the heading's look, its bold and its font face, which the typed text then carries in the
// body. What the text's own markup chose stays; the rest goes, and the typed text takes the look
// of where it lands.
const _TYPING_WRAPPERS = 'b, strong, i, em, u, s, strike, font';
const _WRAPPER_LOOKS = { B: 'bold', STRONG: 'bold', I: 'italic', EM: 'italic', U: 'underline',
  S: 'strike', STRIKE: 'strike' };
const _FONT_LOOKS = { face: 'face', color: 'color', size: 'size' };

// The elements the typing made around its text, at the caret (see _lookBeforeTyping).
function _typingWrappers(look) {
  if (!look || !look.wrappers || look.text === '') return [];
  const sel = window.getSelection();
  if (sel.rangeCount === 0) return [];
  const out = [];
  for (const el of editor.querySelectorAll(_TYPING_WRAPPERS)) {
    if (look.wrappers.has(el) || el.textContent !== look.text) continue;
    const around = document.createRange();
    around.selectNode(el);
    if (around.comparePoint(sel.focusNode, sel.focusOffset) !== 0) continue;
    const copied = el.tagName === 'FONT'
      ? Object.keys(_FONT_LOOKS).some((a) => el.hasAttribute(a) && !look.chosen.has(_FONT_LOOKS[a]))
      : !look.chosen.has(_WRAPPER_LOOKS[el.tagName]);
    if (copied) out.push(el);
  }
  return out;
}

// Takes the look the typing copied off its text (see _typingWrappers): an element of that look
// goes, its content stays; a font element keeps what was chosen. A line break the edit put right
// before the typed text at the start of its block (the place holder of the block it emptied)
// goes too: the typed text is the block's first line. A caret in the typed text stays at its
// end.
function _dropTypingWrappers(look, wrappers) {
  const sel = window.getSelection();
  const focus = sel.rangeCount > 0 ? sel.focusNode : null;
  const holder = wrappers.find((el) => focus && el.contains(focus));
  let end = holder || null;
  while (end && end.lastChild) end = end.lastChild;
  for (const el of wrappers) {
    if (!el.isConnected) continue;
    if (el.tagName === 'FONT') {
      for (const a in _FONT_LOOKS) {
        if (!look.chosen.has(_FONT_LOOKS[a])) el.removeAttribute(a);
      }
      if (el.attributes.length > 0) continue;
    }
    const first = el.firstChild;
    _unwrap(el);
    const br = first ? _placeHolderBefore(first, look) : null;
    if (br) br.remove();
  }
  if (end && end.nodeType === Node.TEXT_NODE && end.isConnected) {
    const caret = document.createRange();
    caret.setStart(end, end.length);
    caret.collapse(true);
    _setRange(caret);
  }
}

// The line break the edit made right before the node, when nothing shows before it in its block.
function _placeHolderBefore(node, look) {
  const blank = (n) => n && n.nodeType === Node.TEXT_NODE && n.data === '';
  let br = node.previousSibling;
  while (blank(br)) br = br.previousSibling;
  if (!br || br.nodeName !== 'BR' || look.breaks.has(br) || !_isBlock(br.parentNode)) return null;
  let before = br.previousSibling;
  while (blank(before)) before = before.previousSibling;
  return before ? null : br;
}

// The blocks of lines that an edit over a range may leave empty: the browser's typing over a
// selection from a heading into a table cell empties the heading but leaves it, without even a
// line break, and puts the typed text elsewhere.
const _EMPTIED_BLOCKS = 'p, div, h1, h2, h3, h4, h5, h6, blockquote';

function _emptyBlock(el) {
  return !el.firstElementChild && /^[ \t\n\r]*$/.test(el.textContent);
}

// The blocks the edit emptied (see _lookBeforeTyping) but the one the caret stands in.
function _emptiedBlocks(look) {
  if (!look || !look.blocks) return [];
  const sel = window.getSelection();
  const caret = sel.rangeCount > 0 ? sel.focusNode : null;
  return look.blocks.filter((el) => el.isConnected && editor.contains(el) && _emptyBlock(el) &&
    !(caret && el.contains(caret)));
}

// An emptied block goes (unless the settling step filled it again, with the lines the edit left
// loose after it); one that was all its container held keeps a line break instead, so that the
// container keeps its empty line.
function _dropEmptiedBlocks(blocks) {
  for (const el of blocks) {
    if (!el.isConnected || !_emptyBlock(el)) continue;
    const parent = el.parentNode;
    const alone = Array.from(parent.childNodes).every((n) => n === el ||
      (n.nodeType === Node.TEXT_NODE && /^[ \t\n\r]*$/.test(n.data)));
    if (!alone) {
      el.remove();
    } else if (parent === editor || !_isBlock(parent)) {
      el.replaceChildren(document.createElement('br'));
    } else {
      parent.replaceChildren(document.createElement('br'));
    }
  }
}

// What an edit over a range leaves of the tables it reached into: the browser's typing over a
// selection that covers a table whole empties its cells but keeps the table, and one over a whole
// header row takes the row but leaves its section, without a row. A table the selection covered
// whole and whose cells the edit emptied goes, as a deletion of the same selection takes it;
// a row left without a cell, a section left without a row and a table left without either go
// too. The part that holds the caret stays (the typed text went into it).
const _TABLE_PARTS = 'table, thead, tbody, tfoot, tr';
const _SHOWN_VOIDS = 'img, hr, input, embed, video, audio, iframe, object, canvas, svg';

function _hollowTable(table) {
  return /^[ \t\n\r]*$/.test(table.textContent) && !table.querySelector(_SHOWN_VOIDS);
}

// The parts of tables the edit left hollow (see _lookBeforeTyping), innermost first; a section
// or a table counts as hollow too when the parts that go are all it holds.
function _hollowTableParts(look) {
  if (!look || !look.tableParts) return [];
  const sel = window.getSelection();
  const caret = sel.rangeCount > 0 ? sel.focusNode : null;
  const going = new Set();
  const hollow = (el) => {
    if (el.tagName === 'TR') return !el.querySelector('td, th');
    const rows = Array.from(el.querySelectorAll('tr')).filter((tr) => !going.has(tr));
    if (el.tagName !== 'TABLE') return rows.length === 0;
    return rows.length === 0 || (look.wholeTables.has(el) && _hollowTable(el));
  };
  for (const el of look.tableParts.slice().reverse()) {
    if (el.isConnected && editor.contains(el) && !(caret && el.contains(caret)) && hollow(el)) {
      going.add(el);
    }
  }
  return Array.from(going);
}

// Takes the hollow parts away (see _hollowTableParts); a block the table was all of keeps a line
// break, so that it keeps its empty line.
function _dropHollowTableParts(parts) {
  for (const el of parts) {
    if (!el.isConnected) continue;
    const parent = el.parentNode;
    el.remove();
    if (el.tagName !== 'TABLE' || parent === editor || !_isBlock(parent)) continue;
    if (/^[ \t\n\r]*$/.test(parent.textContent) && !parent.firstElementChild) {
      parent.replaceChildren(document.createElement('br'));
    }
  }
}

// The declaration of a font size in pixels as the page writes sizes, in points
// ("font-size:12pt"); null for any other.
function _sizeInPoints(prop, value) {
  const m = prop === 'font-size' ? /^(\d+(?:\.\d+)?)px$/.exec(value) : null;
  return m ? prop + ':' + Number((parseFloat(m[1]) * 0.75).toFixed(3)) + 'pt' : null;
}

// Whether the size declaration ("font-size:14pt") is one the size menu offers: a size in pixels
// that is one of those in points was chosen for the text (no block's own look is one of them),
// wherever the copy was made.
function _offeredSize(decl) {
  return Array.from(sizeSelect.options).some(
    (o) => o.value !== '' && 'font-size:' + o.value === decl);
}

// The sizes in em the page's stylesheet gives the editor's blocks (its headings, its header
// cells): a copy out of the page holds a block's size so, relative to the text around it. Such a
// size is the look of the block the copy came from, never one chosen for the text (the size menu
// writes points).
let _blockEmSizes = null;
function _blockEmSize(prop, value) {
  if (prop !== 'font-size' || !/em$/.test(value)) return false;
  if (!_blockEmSizes) {
    _blockEmSizes = new Set();
    const visit = (rules) => {
      for (const rule of rules) {
        if (rule.cssRules) visit(rule.cssRules);
        const size = rule.style ? rule.style.getPropertyValue('font-size') : '';
        if (/em$/.test(size) && /#editor\b/.test(rule.selectorText || '')) _blockEmSizes.add(size);
      }
    };
    for (const sheet of document.styleSheets) {
      let rules = null;
      try {
        rules = sheet.cssRules;
      } catch (err) {
        rules = null;
      }
      if (rules) visit(rules);
    }
  }
  return _blockEmSizes.has(value);
}

// Takes the look the paste wrote off the elements the paste made or restyled (all of them when
// elements is given); a span (or font element) left without attributes goes, its content stays.
// True when anything changed.
function _dropPastedLook(look, elements = null) {
  if (!look) return false;
  const plain = _plainLook();
  const list = elements || Array.from(editor.querySelectorAll('[style]')).filter(
    (el) => look.styled.get(el) !== el.getAttribute('style'));
  let changed = false;
  for (const el of list) {
    if (!el.isConnected || !el.hasAttribute('style')) continue;
    const old = look.styled.get(el);
    const kept = new Set();
    if (old !== undefined) {
      const probe = _inertDoc.createElement('span');
      probe.setAttribute('style', old);
      for (const decl of _declarations(probe.style)) kept.add(decl);
    }
    for (const decl of _declarations(el.style)) {
      if (kept.has(decl) || _heldBefore(look, decl, el)) continue;
      const at = decl.indexOf(':');
      const prop = decl.slice(0, at);
      const value = decl.slice(at + 1);
      const points = _sizeInPoints(prop, value);
      const chosen = look.typed || look.clip.has(decl);
      const known = points && (kept.has(points) || look.body.has(points) || _offeredSize(points));
      if (known && chosen) {
        el.style.setProperty(prop, points.slice(at + 1));
        changed = true;
        continue;
      }
      const blockLook = plain(prop, value) || _blockEmSize(prop, value);
      if (look.clip.has(decl) && _PASTED_LOOK.has(prop) && !blockLook) continue;
      el.style.removeProperty(prop);
      changed = true;
    }
    if (el.style.length === 0) el.removeAttribute('style');
    if ((el.tagName === 'SPAN' || el.tagName === 'FONT') && el.attributes.length === 0) {
      _unwrap(el);
    }
  }
  return changed;
}

// ---------------------------------------------------------------------------------------------
// Markup pasted inside a link or a mark
// ---------------------------------------------------------------------------------------------

// The browser's paste of markup at a caret inside a link splits the link there, and every mark
// inside it with it, so the mark's text after the caret leaves the mark; in a table cell it even
// puts the rest of the cell, and a second copy of the link, inside the link. Pasted text belongs
// inside the marks at the caret, as typed text would be: markup of inline elements only is
// inserted there by the page itself, in one step of its own (in a table cell, pasted paragraphs
// and lines of plain text become lines there, as the cell's lines are). A pasted link inside a
// link gives up its element (its text stays), so that no link holds another. Inline markup that
// holds marks of its own goes in the same way at any caret (the browser's paste into a heading or
// a header cell drops a pasted tag's span). Markup with anything else (paragraphs outside a cell,
// which split the block as a new paragraph does, lists, tables, images, embedded content) is left
// to the browser.
const _PASTED_INLINE = new Set([
  'A', 'B', 'BIG', 'BR', 'CODE', 'DEL', 'EM', 'FONT', 'I', 'INS', 'MARK', 'S', 'SMALL', 'SPAN',
  'STRIKE', 'STRONG', 'SUB', 'SUP', 'U',
]);
const _PASTED_ATTRS = new Set([
  'href', 'title', 'style', 'color', 'face', 'size', 'class', 'id', 'data-hash', 'data-colour',
  'data-tag',
]);

// The inline content of the markup, ready to insert (links unwrapped when inLink); null when the
// markup holds anything else, or nothing to show.
function _inlinePaste(html, inLink, inCell) {
  const tpl = _inertDoc.createElement('template');
  tpl.innerHTML = html;
  const frag = tpl.content;
  const walker = _inertDoc.createTreeWalker(frag, NodeFilter.SHOW_COMMENT);
  const comments = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) comments.push(n);
  for (const n of comments) n.remove();
  for (const el of Array.from(frag.querySelectorAll('meta'))) el.remove();
  if (!(inCell ? _blocksToLines(frag) : !Array.from(frag.childNodes).some(_isBlock))) return null;
  for (const el of frag.querySelectorAll('*')) {
    if (!_PASTED_INLINE.has(el.tagName)) return null;
    for (const a of Array.from(el.attributes)) {
      const unsafe = a.name === 'href' && /^\s*(javascript|vbscript|data):/i.test(a.value);
      if (!_PASTED_ATTRS.has(a.name) || unsafe) el.removeAttribute(a.name);
    }
  }
  // A copy wraps its spaces in spans of nothing, which the browser's paste leaves out too.
  for (const el of Array.from(frag.querySelectorAll('span, font'))) {
    if (el.attributes.length === 0) _unwrap(el);
  }
  if (inLink) {
    for (const a of Array.from(frag.querySelectorAll('a'))) _unwrap(a);
  }
  if (frag.textContent === '' && !frag.querySelector('br')) return null;
  return frag;
}

// Paragraphs of the markup (pasted into a table cell) become lines: each one's content in its
// place, a line break between two lines. False when the markup holds other blocks (a list, a
// table) or blocks within blocks.
function _blocksToLines(frag) {
  const kids = Array.from(frag.childNodes);
  if (!kids.some(_isBlock)) return true;
  const lines = [];
  let run = null;
  for (const n of kids) {
    if (_isBlock(n)) {
      if (!_LINE_BLOCKS.has(n.tagName) || n.querySelector(_BLOCK_SELECTOR)) return false;
      lines.push(Array.from(n.childNodes));
      run = null;
    } else if (run || !(n.nodeType === Node.TEXT_NODE && /^\s*$/.test(n.data))) {
      if (!run) {
        run = [];
        lines.push(run);
      }
      run.push(n);
    }
  }
  frag.replaceChildren();
  lines.forEach((line, i) => {
    if (i > 0) frag.appendChild(_inertDoc.createElement('br'));
    for (const n of line) frag.appendChild(n);
  });
  return true;
}
const _LINE_BLOCKS = new Set(['P', 'DIV', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6']);

// Lines of plain text as markup: the text of each, a line break between two.
function _linesMarkup(text) {
  const box = _inertDoc.createElement('div');
  text.replace(/\r\n?/g, '\n').split('\n').forEach((line, i) => {
    if (i > 0) box.appendChild(_inertDoc.createElement('br'));
    box.appendChild(_inertDoc.createTextNode(line));
  });
  return box.innerHTML;
}

function _pasteInsideMarks(e) {
  if (e.defaultPrevented || !editor.isContentEditable || sourceMode || !e.clipboardData) return;
  let html = e.clipboardData.getData('text/html');
  const plain = e.clipboardData.getData('text/plain');
  // Lines of plain text the browser pastes into a cell beside the marks, not in them.
  const lines = !html && /[\r\n]/.test(plain);
  if (!html && !lines) return;
  let caret = _rangeCopy();
  if (!caret || !caret.collapsed || !_inEditor(caret)) return;
  // Not inside the mark the caret stands at the edge of.
  caret = _pastePlaceBesideMark(caret);
  let marked = false;
  let inLink = false;
  for (let n = caret.startContainer; n && n !== editor && !_isBlock(n); n = n.parentNode) {
    if (n.nodeType !== Node.ELEMENT_NODE) continue;
    if (n.tagName === 'A') inLink = true;
    if (n.tagName === 'A' || n.matches(_MARK_SELECTOR)) marked = true;
  }
  const block = _blockOf(caret.startContainer);
  const inCell = !!block && !!_cellOf(block);
  if (lines && (!inCell || !marked)) return;
  if (lines) html = _linesMarkup(plain);
  const inert = _inlinePaste(html, inLink, inCell && marked);
  if (!inert || !(marked || inert.querySelector(_MARK_SELECTOR))) return;
  e.preventDefault();
  repairState.pasteLook = null;
  pasteAtMarkEdge = null;
  const look = _lookBeforePaste(html);
  const names = _tagNames();
  _editWithTags(() => {
    const before = new Set(editor.querySelectorAll(_MARKED_SELECTOR));
    const frag = document.importNode(inert, true);
    const added = Array.from(frag.querySelectorAll('[style]'));
    // The range then holds what was inserted, and follows the changes below.
    const range = caret.cloneRange();
    range.insertNode(frag);
    // Only the look the markup chose stays (see _dropPastedLook).
    _dropPastedLook(look, added);
    let tags = _settlePastedMarks(before);
    _dropOrphanPassages(before, names);
    if (_settleMarkIdentity(names)) tags = true;
    range.collapse(false);
    if (block) {
      _setRange(range);
    } else {
      // Pasted at a caret loose in the editor's root (a note emptied of its blocks): what was
      // pasted stands in a paragraph, as typed text does, the caret after it.
      const [node, offset] = _placeInTextBelow(range.endContainer, range.endOffset, true);
      const r = document.createRange();
      r.setStart(node, offset);
      r.collapse(true);
      _setRange(r);
      _wrapLooseLines(_looseRootLines());
    }
    return tags;
  });
  editorEditPending = true;
  _restartChangeTimer();
}
