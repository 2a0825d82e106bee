// ---------------------------------------------------------------------------------------------
// Text typed or pasted at the edge of a mark
// ---------------------------------------------------------------------------------------------

// The browser puts a caret at the start of a block into the mark that starts it, and a caret
// after a mark into its end, so that what is typed or pasted there would join the mark: an
// annotation would then hold words its note never spoke of, and a paragraph pasted before it
// would take it over. Text typed or pasted at a mark's first character stays before the mark;
// after an annotation's last character it stays after the annotation (a tag grows at its end,
// as formatting does).

// True when the element holds text between its start and the place (or between the place and
// its end, for after).
function _markTextBeside(el, node, offset, after) {
  if (node.nodeType === Node.TEXT_NODE) {
    if (after ? offset < node.length : offset > 0) return true;
  } else {
    // The child at the place stands in for it.
    const child = node.childNodes[after ? offset : offset - 1];
    if (!child) {
      if (node === el) return false;
    } else if (child.textContent !== '') {
      return true;
    } else {
      node = child;
    }
  }
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  walker.currentNode = node;
  for (let t = after ? walker.nextNode() : walker.previousNode(); t;
    t = after ? walker.nextNode() : walker.previousNode()) {
    if (after && node.nodeType === Node.ELEMENT_NODE && node.contains(t)) continue;
    if (t.length > 0) return true;
  }
  return false;
}

// The place at the caret as deep as it goes into the elements after it (forward) or before it.
function _deepPlace(node, offset, forward) {
  for (;;) {
    if (node.nodeType !== Node.ELEMENT_NODE) return [node, offset];
    const child = node.childNodes[forward ? offset : offset - 1];
    if (!child || _isBlock(child) || (child.nodeType === Node.ELEMENT_NODE &&
        _VOID_TAGS.has(child.tagName))) {
      return [node, offset];
    }
    node = child;
    offset = forward ? 0 : _nodeLength(node);
  }
}

// The marks the collapsed caret stands at the edge of, each as { el, atStart }: the outermost
// mark whose first character it stands before, and the outermost annotation whose last
// character it stands after. Marks without text are left out.
function _markEdgesAtCaret(range) {
  if (!range || !range.collapsed || !_inEditor(range)) return [];
  const edges = [];
  for (const atStart of [true, false]) {
    const [node, offset] = _deepPlace(range.startContainer, range.startOffset, atStart);
    let edge = null;
    for (let n = node; n && n !== editor && !_isBlock(n); n = n.parentNode) {
      if (n.nodeType !== Node.ELEMENT_NODE || !n.matches(_MARK_SELECTOR) ||
          n.textContent === '' || (!atStart && !_isAnnotation(n))) {
        continue;
      }
      if (!_markTextBeside(n, node, offset, !atStart)) edge = { el: n, atStart };
    }
    if (edge) edges.push(edge);
  }
  return edges;
}

// The place of the character count in the element's text (the end of the text before it).
function _markTextPlace(el, count) {
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  let last = null;
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    if (count <= t.length) return [t, count];
    count -= t.length;
    last = t;
  }
  return last ? [last, last.length] : [el, el.childNodes.length];
}

// True when the range holds the whole of the node.
function _wholeIn(range, node) {
  const r = document.createRange();
  r.selectNode(node);
  return range.compareBoundaryPoints(Range.START_TO_START, r) <= 0 &&
    range.compareBoundaryPoints(Range.END_TO_END, r) >= 0;
}

// Takes the text the mark gained at its edge out of it, beside it, and puts the caret after that
// text. added is how many characters it gained; before, its text length before. False when the
// mark did not gain them at that edge.
function _moveOutOfMark(edge, before, added) {
  const el = edge.el;
  if (!el.isConnected || added <= 0 || el.textContent.length !== before + added) return false;
  const r = document.createRange();
  if (edge.atStart) {
    r.setStart(el, 0);
    r.setEnd(..._markTextPlace(el, added));
  } else {
    r.setStart(..._markTextPlace(el, before));
    r.setEnd(el, el.childNodes.length);
  }
  // The mark itself is never taken apart: all of its own text stays.
  if (r.toString().length !== added) return false;
  // The marks inside it that the text leaves are cut in two by the move: their copies in what
  // is moved are taken apart (their text stays), as the text leaves them too.
  const cut = Array.from(el.querySelectorAll(_MARK_SELECTOR)).filter(
    (m) => r.intersectsNode(m) && !_wholeIn(r, m));
  for (const m of cut) m.setAttribute('data-edge-cut', '');
  const frag = r.extractContents();
  for (const m of cut) m.removeAttribute('data-edge-cut');
  for (const m of Array.from(frag.querySelectorAll('[data-edge-cut]'))) _unwrap(m);
  const kept = frag.lastChild;
  el.parentNode.insertBefore(frag, edge.atStart ? el : el.nextSibling);
  // Elements the move emptied inside the mark go.
  for (const inner of Array.from(el.querySelectorAll('*')).reverse()) {
    if (!_VOID_TAGS.has(inner.tagName) && inner.childNodes.length === 0) inner.remove();
  }
  if (kept) {
    let text = kept.nodeType === Node.TEXT_NODE ? kept : null;
    if (!text) {
      const walker = document.createTreeWalker(kept, NodeFilter.SHOW_TEXT);
      for (let t = walker.nextNode(); t; t = walker.nextNode()) text = t;
    }
    const caret = document.createRange();
    if (text) {
      caret.setStart(text, text.length);
    } else {
      caret.setStartAfter(kept);
    }
    caret.collapse(true);
    _setRange(caret);
  }
  return true;
}

// Typing at a mark's edge: noted before the browser's insertion, mended after it in a step that
// is undone and redone with it.
let typedAtMarkEdge = null;
// The user's typing the browser is about to insert (not a command of the page's own).
let typingNoted = null;

function _noteTypingAtMarkEdge(e) {
  typedAtMarkEdge = null;
  typingNoted = null;
  if (e.inputType !== 'insertText' || !e.data) return;
  typingNoted = e.data;
  const edges = _markEdgesAtCaret(_rangeCopy());
  if (edges.length > 0) typedAtMarkEdge = { edges: _withLengths(edges), type: e.inputType };
}

function _withLengths(edges) {
  return edges.map((edge) => ({ edge, length: edge.el.textContent.length }));
}

// Each noted mark that gained text at its edge gives it up.
function _moveGainedOutOfMarks(notes) {
  for (const { edge, length } of notes) {
    let el = edge.el;
    // The browser may have made the mark's span anew.
    if (!el.isConnected && el.id) el = _inEditorById(el.id);
    if (el) _moveOutOfMark({ el, atStart: edge.atStart }, length, el.textContent.length - length);
  }
}

function _typedAtMarkEdgeSettled(e) {
  const typed = typedAtMarkEdge;
  typedAtMarkEdge = null;
  const noted = typingNoted;
  typingNoted = null;
  const edges = typed && e.inputType === typed.type && e.data ? typed.edges : null;
  // A step that settles the loose typed text has settled the edit already.
  const sized = edges || noted !== e.data || _typedLoose() ? [] : _typedPixelSizes(e);
  if (!edges && sized.length === 0) return false;
  const hooks = { chain: true, chainHtml: getCleanHTML() };
  _pageEdit(() => {
    if (edges) _moveGainedOutOfMarks(edges);
    if (sized.length > 0) _typedSizesInPoints(sized);
  }, hooks);
  return true;
}

// Typing at a caret where text of a size of its own was deleted (all of a block's text, the
// block left with a line break) keeps that size for the typed text, but the browser writes it as
// it computes it, in pixels ("18.6667px" for 14pt), onto elements it makes around the first typed
// character. The usual typing adds characters to a text node and makes none: only the elements
// between the caret and its block are looked at.
function _typedPixelSizes(e) {
  if (e.inputType !== 'insertText' || !e.data) return [];
  const sel = window.getSelection();
  if (sel.rangeCount === 0 || !sel.isCollapsed || !editor.contains(sel.focusNode)) return [];
  const found = [];
  for (let n = sel.focusNode; n && n !== editor && !_isBlock(n); n = n.parentNode) {
    if (n.nodeType === Node.ELEMENT_NODE && /px$/.test(n.style.fontSize) &&
        n.textContent === e.data) {
      found.push(n);
    }
  }
  return found;
}

// The typed text's size is written in points, as the page writes sizes; a size that is the
// block's own goes (the text takes the block's look).
function _typedSizesInPoints(elements) {
  const caret = _selectionPlace();
  for (const el of elements) {
    const block = _blockOf(el);
    const own = block ? getComputedStyle(block).fontSize : '';
    const points = _sizeInPoints('font-size', el.style.fontSize);
    if (el.style.fontSize === own || !points) el.style.removeProperty('font-size');
    else el.style.setProperty('font-size', points.slice('font-size:'.length));
    if (el.style.length === 0) el.removeAttribute('style');
    if ((el.tagName === 'SPAN' || el.tagName === 'FONT') && el.attributes.length === 0) {
      _unwrap(el);
    }
  }
  const range = _rangeAt(caret);
  if (_inEditor(range)) _setRange(range);
}

// A paste at a mark's edge: noted when the paste begins, mended in the step that settles it.
let pasteAtMarkEdge = null;

function _notePasteAtMarkEdge(e) {
  pasteAtMarkEdge = null;
  if (e.defaultPrevented || !editor.isContentEditable || sourceMode) return;
  const edges = _markEdgesAtCaret(_rangeCopy());
  if (edges.length > 0) pasteAtMarkEdge = _withLengths(edges);
}

// The place beside the mark the paste is to stand at instead of the caret in it; the caret
// itself when there is none.
function _pastePlaceBesideMark(caret) {
  const noted = pasteAtMarkEdge;
  // The mark the browser would paste into: the one the caret stands in.
  const edge = noted && noted.map((n) => n.edge).find((e) => e.el.contains(caret.startContainer));
  if (!edge) return caret;
  const r = document.createRange();
  if (edge.atStart) {
    r.setStartBefore(edge.el);
  } else {
    r.setStartAfter(edge.el);
  }
  r.collapse(true);
  return r;
}

// In the paste's own step: what the browser put into the mark at its edge goes beside it.
function _pastedAtMarkEdgeSettled() {
  const noted = pasteAtMarkEdge;
  pasteAtMarkEdge = null;
  if (!noted) return;
  for (const { edge } of noted) {
    if (edge.atStart) _rewrapMarkAtCaret(edge.el);
  }
  _moveGainedOutOfMarks(noted);
}

// The browser's paste of blocks at a mark's first character makes the text after the caret anew
// without the mark's span: where the mark's text follows the caret, it is wrapped in a copy of
// the span again.
function _rewrapMarkAtCaret(el) {
  if (el.isConnected || (el.id && _inEditorById(el.id))) return;
  const caret = _rangeCopy();
  const block = caret ? _blockOf(caret.endContainer) : null;
  if (!block) return;
  const before = document.createRange();
  before.setStart(block, 0);
  before.setEnd(caret.endContainer, caret.endOffset);
  const text = el.textContent;
  if (_rewrapMarkText(block, before.toString().length, { el, text }) && caret.endContainer.isConnected) {
    _setRange(caret);
  }
}

// The browser's paste of blocks after an annotation's last character makes its text anew
// without its span, as it does the marks before a caret: the annotation is noted with those (see
// _noteMarksForPaste) and wrapped in its span again in the paste's step.
function _noteEdgeMarksForPaste(e) {
  const noted = pasteAtMarkEdge;
  const caret = _rangeCopy();
  if (!noted || e.defaultPrevented || !caret) return;
  const block = _blockOf(caret.startContainer);
  if (!block) return;
  const notes = repairState.pasteMarks || [];
  for (const { edge } of noted) {
    const el = edge.el;
    // A mark the caret stands before is found after the paste at the caret (see
    // _rewrapMarkAtCaret).
    if (edge.atStart || !block.contains(el) || notes.some((n) => n.el === el)) continue;
    const rest = document.createRange();
    rest.setStart(block, 0);
    rest.setEndBefore(el);
    notes.push({ el, text: el.textContent, after: false, distance: rest.toString().length,
      block });
  }
  if (notes.length > 0) repairState.pasteMarks = notes;
}
