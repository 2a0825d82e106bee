// ---------------------------------------------------------------------------------------------
// Colour pickers
// ---------------------------------------------------------------------------------------------

function _buildPicker(pickerId, colors, which) {
  const picker = pageEl[pickerId];
  picker.replaceChildren();
  for (const color of colors) {
    const sw = document.createElement('div');
    sw.className = 'color-swatch';
    if (color === BC_REMOVE) {
      sw.classList.add('remove');
      sw.title = 'Remove highlight';
    } else {
      sw.style.background = color;
      sw.title = color;
    }
    sw.dataset.color = color;
    sw.addEventListener('mousedown', (evt) => applyColorCmd(evt, which, color));
    picker.appendChild(sw);
  }
  picker.addEventListener('mousedown', (evt) => {
    evt.preventDefault();
    evt.stopPropagation();
  });
}

function buildColorPickers() {
  _buildPicker('fc-picker', FC_COLORS, 'fore');
  _buildPicker('bc-picker', BC_COLORS, 'back');
}

function _pickerOf(which) {
  return pageEl[which === 'fore' ? 'fc-picker' : 'bc-picker'];
}

function closeColorPickers() {
  _pickerOf('fore').classList.remove('open');
  _pickerOf('back').classList.remove('open');
}

function colorBtnDown(evt, which) {
  evt.preventDefault();
  evt.stopPropagation();
  saveEditorRange();
  const picker = _pickerOf(which);
  const wasOpen = picker.classList.contains('open');
  closeColorPickers();
  if (!wasOpen) picker.classList.add('open');
}

function applyColorCmd(evt, which, color) {
  evt.preventDefault();
  evt.stopPropagation();
  closeColorPickers();
  restoreEditorRange();
  const names = _tagNames();
  repairState.tagsBeforeEdit = null;
  if (which === 'fore') {
    document.execCommand('foreColor', false, color);
    _paintBar('fc-bar', color);
  } else if (color === BC_REMOVE) {
    document.execCommand('hiliteColor', false, 'transparent');
    _paintBar('bc-bar', null);
  } else {
    document.execCommand('hiliteColor', false, color);
    _paintBar('bc-bar', color);
  }
  _settleAfterEdit(names);
  _reportSoon();
}

// ---------------------------------------------------------------------------------------------
// Link dialog
// ---------------------------------------------------------------------------------------------

const linkUrlInput = pageEl['inp-link-url'];
const linkTextInput = pageEl['inp-link-text'];

function _withScheme(url) {
  if (/^[A-Za-z][A-Za-z0-9+.-]*:\/\//.test(url) || /^(mailto|tel):/i.test(url)) return url;
  return 'https://' + url;
}

function _linkAt(node) {
  if (!node || !editor.contains(node)) return null;
  const el = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
  const a = el ? el.closest('a') : null;
  return a && editor.contains(a) ? a : null;
}

function openLinkModal(evt) {
  if (evt) evt.preventDefault();
  saveEditorRange();
  linkSavedRange = _inEditor(lastEditorRange) ? lastEditorRange.cloneRange() : null;
  const sel = window.getSelection();
  let anchorNode = sel.rangeCount ? sel.anchorNode : null;
  if (!anchorNode || !editor.contains(anchorNode)) {
    anchorNode = linkSavedRange ? linkSavedRange.startContainer : null;
  }
  linkEditAnchor = _linkAt(anchorNode);
  const modal = pageEl['modal-link'];
  const okBtn = pageEl['btn-link-ok'];
  if (linkEditAnchor) {
    linkShownHref = linkEditAnchor.getAttribute('href') || '';
    linkUrlInput.value = linkShownHref;
    linkShownText = linkEditAnchor.textContent;
    linkTextInput.value = linkShownText;
    modal.classList.add('editing');
    okBtn.textContent = 'Update Link';
  } else {
    linkShownHref = '';
    linkShownText = '';
    linkUrlInput.value = '';
    linkTextInput.value = '';
    modal.classList.remove('editing');
    okBtn.textContent = 'Insert Link';
  }
  linkUrlInput.style.borderColor = '';
  _openOverlay('modal-link');
  setTimeout(() => linkUrlInput.focus(), 60);
}

function cancelLinkModal() {
  _closeOverlay('modal-link');
  linkSavedRange = null;
  linkEditAnchor = null;
  editor.focus();
}

// Gives the link the new text, changing its content only where the text changed: what the new
// text has in common with the old at its start and at its end keeps its marks and formatting (an
// annotation there stays), and the text between takes the place of the old text there, in the
// element the old text before it stood in (as typing would), but never in one whose text it
// replaced all of. White space around the old text, which the dialog does not show, goes. A link
// with no text of its own (an image) is replaced.
function _replaceLinkText(a, text) {
  const texts = [];
  const walker = document.createTreeWalker(a, NodeFilter.SHOW_TEXT);
  for (let t = walker.nextNode(); t; t = walker.nextNode()) texts.push(t);
  const old = a.textContent;
  if (texts.length === 0 || old.trim() === '') {
    a.textContent = text;
    return;
  }
  // What shows nothing but a line break or an embedded thing (an image) stays.
  const shows = (el) => el.textContent !== '' || el.matches('br, ' + _SHOWN_VOIDS) ||
    !!el.querySelector('br, ' + _SHOWN_VOIDS);
  const blankBefore = new Set(Array.from(a.querySelectorAll('*')).filter((el) => !shows(el)));
  const lead = old.length - old.trimStart().length;
  const shown = old.trim();
  let same = 0;
  while (same < shown.length && same < text.length && shown[same] === text[same]) same++;
  let tail = 0;
  while (tail < shown.length - same && tail < text.length - same &&
    shown[shown.length - 1 - tail] === text[text.length - 1 - tail]) {
    tail++;
  }
  // The text node and offset of a place in the link's text; a place between two nodes is the
  // end of the first.
  const at = (offset) => {
    let seen = 0;
    for (const t of texts) {
      if (offset <= seen + t.length) return [t, offset - seen];
      seen += t.length;
    }
    const last = texts[texts.length - 1];
    return [last, last.length];
  };
  const replace = (from, to, by) => {
    if (from === to && by === '') return;
    const [startNode, startOffset] = at(from);
    const range = document.createRange();
    range.setStart(startNode, startOffset);
    range.setEnd(...at(to));
    range.deleteContents();
    if (by === '') return;
    // An element whose text was all replaced does not hold the new text: it goes before it.
    let emptied = null;
    for (let n = startNode.parentNode; n && n !== a; n = n.parentNode) {
      if (!shows(n)) emptied = n;
    }
    if (emptied) {
      emptied.before(document.createTextNode(by));
    } else {
      startNode.insertData(startOffset, by);
    }
  };
  // From the end backwards, so that each place is still where the old text put it.
  replace(lead + shown.length, old.length, '');
  replace(lead + same, lead + shown.length - tail, text.slice(same, text.length - tail));
  replace(0, lead, '');
  // Elements the change left without anything to show go (an annotation whose text was all
  // replaced).
  for (const el of a.querySelectorAll('*')) {
    if (!blankBefore.has(el) && !shows(el)) el.remove();
  }
  for (const t of texts) {
    if (t.isConnected && t.length === 0) t.remove();
  }
}

function confirmLinkInsert() {
  let url = linkUrlInput.value.trim();
  const text = linkTextInput.value.trim();
  if (!url) {
    linkUrlInput.style.borderColor = '#cc0000';
    linkUrlInput.focus();
    return;
  }
  linkUrlInput.style.borderColor = '';
  const editing = !!linkEditAnchor && linkEditAnchor.isConnected;
  const keepHref = editing && url === linkShownHref.trim();
  if (!keepHref) url = _withScheme(url);
  _closeOverlay('modal-link');
  // New text may take the place of a tag's first span and leave its other passages.
  const names = _tagNames();
  if (editing) {
    const a = linkEditAnchor;
    const edited = () => {
      if (!keepHref) a.setAttribute('href', url);
      // The link's content (its marks and formatting) changes only where its text was changed.
      if (text && text !== linkShownText.trim()) _replaceLinkText(a, text);
      return _settleMarkIdentity(names);
    };
    _editWithTags(edited);
  } else {
    if (linkSavedRange) lastEditorRange = linkSavedRange;
    restoreEditorRange();
    const range = _currentRange();
    // At a caret the address is the link's text. The page puts it there itself: the browser's
    // link at a caret with nothing shown before it in its block but a link (white space the
    // markup holds before the link) goes inside that link.
    const shown = text || (range && range.collapsed ? url : '');
    if (text && range && _blockOf(range.startContainer) !== _blockOf(range.endContainer)) {
      _insertLinkAcross(range, url, text);
    } else if (shown) {
      const a = document.createElement('a');
      a.setAttribute('href', url);
      a.textContent = shown;
      const inserted = () => {
        if (range) {
          const links = Array.from(editor.querySelectorAll('a')).filter((l) =>
            range.intersectsNode(l));
          range.deleteContents();
          _insertOutsideLinks(range, a);
          // A link whose text the selection took all of goes with it.
          for (const l of links) {
            if (l.isConnected && l.textContent === '' && !l.querySelector('img')) l.remove();
          }
        } else {
          editor.appendChild(a);
        }
        // A link put at a caret loose in the editor's root (an empty note) goes into a paragraph.
        if (!_blockOf(a)) _wrapLooseLines(_looseRootLines());
        try {
          const after = document.createRange();
          after.setStartAfter(a);
          after.collapse(true);
          const sel = window.getSelection();
          sel.removeAllRanges();
          sel.addRange(after);
        } catch (e) {
          // The caret is a convenience only.
        }
        return _settleMarkIdentity(names);
      };
      _editWithTags(inserted);
    } else {
      document.execCommand('createLink', false, url);
      _settleAfterEdit(names);
    }
  }
  linkSavedRange = null;
  linkEditAnchor = null;
  editor.focus();
  _reportSoon();
}

// A link with its own text over a selection across blocks stands where that text typed over the
// selection would: the blocks are joined as typing joins them (by the page where a mark would
// be lost, else by the browser, whose step the link then completes), and across table cells it
// goes into the first cell.
function _insertLinkAcross(range, url, text) {
  // The selection may take a tag's first span and leave its other passages.
  const names = _tagNames();
  const join = _markedJoin(range.cloneRange());
  if (join) {
    const joined = () => {
      _joinLines(join, 'insertText', text);
      _linkTypedText(url, text);
      return _settleMarkIdentity(names);
    };
    if (_pageEdit(joined, { tags: true })) notifyTagsUpdated();
    return;
  }
  // The browser's typing keeps the look of what the selection took (a cell's font and size, in
  // the block after its table) in inline style, or wraps the text in the look of a heading the
  // selection began in, and may leave that heading empty, or a table it covered with emptied
  // cells: the link takes the look of where it stands, and no emptied block or table stays.
  const look = _lookBeforeTyping(_inEditor(range) ? range.cloneRange() : null, text);
  document.execCommand('insertText', false, text);
  // Undone and redone together with the typing it completes.
  const linked = () => {
    const hollow = _hollowTableParts(look);
    _dropTypingWrappers(look, _typingWrappers(look));
    _linkTypedText(url, text);
    _wrapLooseLink();
    _dropPastedLook(look, _restyledSince(look));
    _dropEmptiedBlocks(_emptiedBlocks(look));
    _dropHollowTableParts(hollow);
    return _settleMarkIdentity(names);
  };
  const hooks = { chain: true, chainHtml: getCleanHTML(), tags: true };
  if (_pageEdit(linked, hooks)) notifyTagsUpdated();
}

// Wraps the text just typed before the caret in a link; the caret goes after the link.
function _linkTypedText(url, text) {
  const caret = _rangeCopy();
  if (!caret || !_inEditor(caret)) return;
  let node = caret.startContainer;
  let end = caret.startOffset;
  if (node.nodeType !== Node.TEXT_NODE) {
    node = node.childNodes[end - 1];
    end = node ? _nodeLength(node) : 0;
  }
  const typedText = node && node.nodeType === Node.TEXT_NODE ? node.data.slice(0, end) : '';
  if (!typedText.endsWith(text)) return;
  const typed = document.createRange();
  typed.setStart(node, end - text.length);
  typed.setEnd(node, end);
  const a = document.createElement('a');
  a.setAttribute('href', url);
  typed.surroundContents(a);
  // The browser types on at the end of a link the selection began in.
  if (a.parentElement.closest('a')) {
    const at = document.createRange();
    at.setStartBefore(a);
    at.collapse(true);
    a.remove();
    _insertOutsideLinks(at, a);
  }
  const after = document.createRange();
  after.setStartAfter(a);
  after.collapse(true);
  _setRange(after);
}

// Inserts the new link at the range's start, which may lie in a link (a selection that begins
// in one and ends after it): a link never stands in another, so that one is split there and the
// new link goes between its pieces. An annotation split on the way keeps its span (and id) in
// the piece before; its text in the piece after is plain, as after a new paragraph in it.
function _insertOutsideLinks(range, a) {
  const outer = _linkAt(range.startContainer);
  if (!outer || !outer.parentNode) {
    range.insertNode(a);
    return;
  }
  const r = _splitRangeEnds(range);
  const host = outer.parentNode;
  const plain = [];
  const split = (el, offset) => {
    _splitElementAt(el, offset);
    if (_isAnnotation(el)) plain.push(el.nextSibling);
  };
  const at = _climbToHost(r.startContainer, r.startOffset, true, host, split, []);
  host.insertBefore(a, host.childNodes[at] || null);
  for (const piece of plain) _unwrap(piece);
}

// A selection from a table to the end of the note (past the table's last block), or from a
// paragraph it empties into a table cell, leaves the browser's typing loose in the editor's root:
// the link made of it goes into a paragraph, as typed text does, the caret after it (also where
// the typing kept the look of the selection's text around it, a bold or a size).
function _wrapLooseLink() {
  const caret = _rangeCopy();
  if (!caret || !caret.collapsed || !editor.contains(caret.startContainer)) return;
  if (caret.startContainer !== editor) {
    if (!_blockOf(caret.startContainer)) _wrapLooseLines(_looseRootLines());
    return;
  }
  const a = editor.childNodes[caret.startOffset - 1];
  if (!a || a.nodeName !== 'A') return;
  _wrapLooseLines(_looseRootLines());
  const after = document.createRange();
  after.setStartAfter(a);
  after.collapse(true);
  _setRange(after);
}

function removeLink() {
  _closeOverlay('modal-link');
  const a = linkEditAnchor;
  // The link's content stays as it is, marks and formatting included.
  if (a && a.isConnected && a.parentNode) _pageEdit(() => _unwrap(a));
  linkSavedRange = null;
  linkEditAnchor = null;
  editor.focus();
  _reportSoon();
}

