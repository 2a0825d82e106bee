// ---------------------------------------------------------------------------------------------
// Copies and pastes: what the clipboard carries in and out
// ---------------------------------------------------------------------------------------------

// The browser's copy writes the look the copied text has on the screen onto it as inline style,
// also the look the page gives marks while showing them (a shown tag's background, an
// annotation's flash), which a paste would then keep as a highlight of its own that is no tag.
// While the browser writes the copy, the marks it takes from are without that look; it is put
// back right after.
function _copyWithoutDisplayLook() {
  const range = _rangeCopy();
  if (!range || range.collapsed || !_inEditor(range)) return;
  let root = range.commonAncestorContainer;
  if (root.nodeType !== Node.ELEMENT_NODE) root = root.parentNode;
  const marks = Array.from(root.querySelectorAll('[data-hash][class], .dm-annot-flash'));
  for (let n = root; n && n !== editor; n = n.parentNode) {
    if (n.matches('[data-hash][class], .dm-annot-flash')) marks.push(n);
  }
  const taken = [];
  for (const el of marks) {
    if (!range.intersectsNode(el)) continue;
    const cls = el.getAttribute('class');
    const kept = _classWithoutDisplay(el);
    if (kept === cls) continue;
    taken.push([el, cls, kept]);
    if (kept === null) el.removeAttribute('class');
    else el.setAttribute('class', kept);
  }
  if (taken.length === 0) return;
  // The browser writes the copy after this handler, and a cut deletes after that: the look comes
  // back in the next task (on what the cut took too, so that its undo brings it back shown).
  setTimeout(() => {
    for (const [el, cls, kept] of taken) {
      // A display change made meanwhile stands.
      if (el.getAttribute('class') === kept) el.setAttribute('class', cls);
    }
  }, 0);
}

// A pasted later passage of a tag the note no longer holds (its name is nowhere: the tag was
// removed after the copy) would be a passage of no tag: it comes in as plain text, its look of
// its own kept. names: the tags' names when the paste began.
function _dropOrphanPassages(before, names) {
  const known = new Set(names.keys());
  for (const el of editor.querySelectorAll('[data-hash][data-tag]')) {
    known.add(el.getAttribute('data-hash'));
  }
  for (const el of Array.from(editor.querySelectorAll('[data-hash]'))) {
    if (before.has(el) || known.has(el.getAttribute('data-hash'))) continue;
    for (const name of ['data-hash', 'data-colour', 'id']) el.removeAttribute(name);
    const cls = _classWithoutDisplay(el);
    if (cls === null) el.removeAttribute('class');
    else el.setAttribute('class', cls);
    if (el.tagName === 'SPAN' && el.attributes.length === 0) _unwrap(el);
  }
}

// True when the markup holds a block (a paragraph, a heading, a list, a table).
function _markupHoldsBlocks(html) {
  const tpl = _inertDoc.createElement('template');
  tpl.innerHTML = html;
  return tpl.content.querySelector(_BLOCK_SELECTOR) !== null;
}

// A paste of markup holding blocks over a selection inside one block: the browser's paste would
// put the blocks inside that block (a paragraph in a heading, a table in a paragraph), where a
// paste at a caret splits the block around them. So the page deletes the selection first, in a
// step the paste's undo and redo take with it (as for a paste over two blocks that hold marks,
// see _joinForPaste), and the browser pastes at the caret it leaves.
function _deleteForBlockPaste(e) {
  if (e.defaultPrevented || repairState.pasteJoin || !editor.isContentEditable || sourceMode ||
      !e.clipboardData) {
    return;
  }
  const html = e.clipboardData.getData('text/html');
  const range = _rangeCopy();
  if (!html || !range || range.collapsed || !_inEditor(range)) return;
  const block = _blockOf(range.startContainer);
  if (!block || block !== _blockOf(range.endContainer) || !_markupHoldsBlocks(html)) return;
  const hooks = { pasted: false, deletedHtml: '', deletedClean: '', second: null, space: null };
  _pageEdit(() => {
    const startNode = range.startContainer;
    const endNode = range.endContainer;
    range.deleteContents();
    _pruneEmpty(endNode, block);
    _pruneEmpty(startNode, block);
    if (!range.startContainer.isConnected || !block.contains(range.startContainer)) {
      range.setStart(block, block.childNodes.length);
    }
    range.collapse(true);
    if (!block.firstChild) {
      block.appendChild(document.createElement('br'));
      range.setStart(block, 0);
      range.collapse(true);
    }
    _setRange(range);
  }, hooks);
  _awaitPasteAfterDeletion(hooks);
  // The marks of the block as it is now, for the paste at the caret.
  _noteMarksForPaste(e);
}

// What a word processor's copy leaves in the body: its comments (the fragment's bounds, the
// conditions around a list paragraph's bullet), its empty "o:p" elements, its classes and its
// own style declarations; its list paragraphs carry their bullet (a glyph and a spacer of
// no-break spaces) as text and are paragraphs of a list only by their style. The comments and
// elements in the editor when a paste begins, so that only what it brought is mended.
let officeBeforePaste = null;
const _OFFICE_MARKUP = /class="?Mso|mso-|<o:p|urn:schemas-microsoft-com|<!--\s*StartFragment/i;

function _officeNodes(root) {
  const nodes = new Set();
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_COMMENT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) nodes.add(n);
  for (const el of root.querySelectorAll('[class], [style]')) nodes.add(el);
  for (const el of root.getElementsByTagName('o:p')) nodes.add(el);
  return nodes;
}

function _noteOfficePaste(e) {
  officeBeforePaste = null;
  if (e.defaultPrevented || !editor.isContentEditable || sourceMode || !e.clipboardData) return;
  if (_OFFICE_MARKUP.test(e.clipboardData.getData('text/html'))) {
    officeBeforePaste = _officeNodes(editor);
  }
}

// A list paragraph's bullet: what stands between its condition's comments (and them).
function _takeOfficeBullet(start) {
  let end = start.nextSibling;
  while (end && !(end.nodeType === Node.COMMENT_NODE && /^\s*\[endif\]/.test(end.data))) {
    end = end.nextSibling;
  }
  const r = document.createRange();
  r.setStartBefore(start);
  if (end) r.setEndAfter(end);
  else r.setEndAfter(start);
  const glyph = r.toString().trim();
  r.deleteContents();
  return glyph;
}

// Groups the list paragraphs (each with its bullet's glyph) into lists: neighbours form one
// list, numbered when their glyph is a number or a letter with a stop.
function _officeLists(paras) {
  const done = new Set();
  for (const [para, glyph] of paras) {
    if (done.has(para) || !para.isConnected) continue;
    const ordered = /^[0-9a-z]+[.)]$/i.test(glyph);
    const list = document.createElement(ordered ? 'ol' : 'ul');
    para.parentNode.insertBefore(list, para);
    for (let p = para; p && paras.has(p) && !done.has(p);) {
      done.add(p);
      const next = p.nextElementSibling;
      // Only white space may stand between two paragraphs of one list.
      for (let n = p.nextSibling; n && n !== next; n = n.nextSibling) {
        if (n.nodeType === Node.TEXT_NODE && /\S/.test(n.data)) break;
      }
      const item = document.createElement('li');
      while (p.firstChild) item.appendChild(p.firstChild);
      const style = p.getAttribute('style');
      if (style) item.setAttribute('style', style);
      for (const prop of ['margin-left', 'text-indent', 'margin']) item.style.removeProperty(prop);
      if (item.getAttribute('style') === '') item.removeAttribute('style');
      list.appendChild(item);
      p.remove();
      p = next;
    }
  }
}

// In the paste's own step: the word processor's remains go from what the paste brought.
function _officePasteSettled() {
  const before = officeBeforePaste;
  officeBeforePaste = null;
  if (!before) return;
  const now = _officeNodes(editor);
  const added = Array.from(now).filter((n) => !before.has(n));
  const lists = new Map();
  for (const n of added) {
    if (n.nodeType !== Node.COMMENT_NODE || !n.isConnected) continue;
    if (/^\s*\[if !supportLists\]/.test(n.data)) {
      const para = _blockOf(n);
      const glyph = _takeOfficeBullet(n);
      if (para && /^(P|DIV|H[1-6])$/.test(para.tagName)) lists.set(para, glyph);
    }
  }
  for (const n of added) {
    if (!n.isConnected) continue;
    if (n.nodeType === Node.COMMENT_NODE) {
      n.remove();
      continue;
    }
    if (n.tagName === 'O:P') {
      if (/\S/.test(n.textContent.replace(/\u00a0/g, ' '))) _unwrap(n);
      else n.remove();
      continue;
    }
    const cls = (n.getAttribute('class') || '').split(/\s+/).filter((c) => c && !/^mso/i.test(c));
    if (cls.length === 0) n.removeAttribute('class');
    else if (n.hasAttribute('class')) n.setAttribute('class', cls.join(' '));
    if (n.hasAttribute('style')) {
      // The browser keeps the office's own declarations as written, not as properties.
      const kept = n.getAttribute('style').split(';').filter(
        (d) => d.trim() !== '' && !/^\s*mso-/i.test(d));
      if (kept.length === 0) {
        n.removeAttribute('style');
      } else if (kept.length !== n.getAttribute('style').split(';').length) {
        // Written as the browser writes a style, so that its later edits of it (a colour, an
        // undo) write it the same way.
        n.setAttribute('style', kept.join(';'));
        n.setAttribute('style', n.style.cssText);
        if (n.getAttribute('style') === '') n.removeAttribute('style');
      }
    }
  }
  // The list items take the paragraphs' nodes: the caret stays where it stood among them.
  const caret = _selectionPlace();
  _officeLists(lists);
  const range = _rangeAt(caret);
  if (_inEditor(range)) _setRange(range);
  // Paragraphs the paste left empty (the word processor's empty "o:p" lines) go, and so do the
  // spans it left without text.
  for (const el of Array.from(editor.querySelectorAll('p, span'))) {
    if (before.has(el) || !added.includes(el)) continue;
    if (el.textContent === '' && !el.querySelector('br, img, table')) el.remove();
  }
}

// A paste into an empty heading or paragraph (its text all selected, or a note emptied) puts
// the pasted blocks inside it, which the parser would close it before. In the paste's step the
// first pasted paragraph there takes the block's place in it, as at a caret in its text, and any
// other block stands beside it, the block split around it.
function _liftBlocksOutOfLines() {
  const caret = _selectionPlace();
  const holding = () => Array.from(editor.querySelectorAll('p, h1, h2, h3, h4, h5, h6')).find(
    (el) => Array.from(el.children).some(_isBlock));
  let moved = false;
  for (let line = holding(); line; line = holding()) {
    moved = true;
    const kids = Array.from(line.childNodes);
    const at = kids.findIndex(_isBlock);
    const before = kids.slice(0, at);
    if (kids[at].tagName === 'P' && before.every((n) => _isBlank(n) || n.nodeName === 'BR')) {
      for (const n of before) n.remove();
      _unwrap(kids[at]);
      continue;
    }
    let piece = line;
    const ref = line.nextSibling;
    const place = (n) => line.parentNode.insertBefore(n, ref);
    for (const n of kids.slice(at)) {
      if (_isBlock(n)) {
        place(n);
        piece = null;
      } else {
        if (!piece) {
          piece = line.cloneNode(false);
          piece.removeAttribute('id');
          place(piece);
        }
        piece.appendChild(n);
      }
    }
    for (const el of [line, piece]) {
      if (el && el.isConnected && Array.from(el.childNodes).every(_isBlank)) el.remove();
    }
  }
  if (!moved) return;
  const range = _rangeAt(caret);
  if (_inEditor(range)) _setRange(range);
}
