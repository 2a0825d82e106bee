// ---------------------------------------------------------------------------------------------
// Embedded tags
// ---------------------------------------------------------------------------------------------

const tagNameInput = pageEl['inp-tagname'];

function _buildTagSwatches() {
  const box = pageEl['tag-swatches'];
  for (const [name, title, hex] of TAG_COLOURS) {
    const sw = document.createElement('div');
    sw.className = 'tag-swatch';
    sw.dataset.colour = name;
    sw.title = title;
    sw.style.background = hex;
    sw.addEventListener('click', () => selectTagColour(name));
    box.appendChild(sw);
  }
}

function openTagModal() {
  if (!_usable(savedRange)) {
    savedRange = _usable(lastEditorRange) ? lastEditorRange.cloneRange() : null;
  }
  if (!savedRange) {
    window.alert('Please select some text in the note before inserting a tag.');
    return;
  }
  tagNameInput.value = '';
  tagNameInput.style.borderColor = '';
  selectTagColour('yellow');
  pageEl['chk-apply'].checked = false;
  _openOverlay('modal-tag');
  setTimeout(() => tagNameInput.focus(), 250);
}

function selectTagColour(colour) {
  tagSelectedColour = colour;
  pageEl['tag-swatches'].querySelectorAll('.tag-swatch').forEach((sw) => {
    sw.classList.toggle('selected', sw.dataset.colour === colour);
  });
}

function cancelTagModal() {
  _closeOverlay('modal-tag');
  const range = savedRange;
  savedRange = null;
  editor.focus();
  _selectAgain(range);
}

// After a mark's dialog was cancelled the selection is the one the dialog was opened on, so
// that the keys go on where the user was (never at the note's start).
function _selectAgain(range) {
  if (_usable(range)) _setRange(range);
}

// After a mark was made the caret stands right after its passage (its last span), nothing
// selected: the next key neither lands elsewhere nor replaces the marked text.
function _caretAfterMark(span) {
  if (!span || !span.isConnected || !editor.contains(span)) return;
  const r = document.createRange();
  r.setStartAfter(span);
  r.collapse(true);
  _setRange(r);
}

function confirmTagInsert() {
  const name = tagNameInput.value.trim();
  if (!name) {
    tagNameInput.focus();
    tagNameInput.style.borderColor = '#cc0000';
    return;
  }
  tagNameInput.style.borderColor = '';
  if (!_usable(savedRange)) {
    cancelTagModal();
    return;
  }
  const range = savedRange;
  const applyNow = pageEl['chk-apply'].checked;
  _closeOverlay('modal-tag');
  savedRange = null;
  editor.focus();
  _pageEdit(() => {
    const spans = _tagSpans(_createTag(range, name, tagSelectedColour, applyNow));
    _caretAfterMark(spans[spans.length - 1]);
  }, { tags: true });
  notifyTagsUpdated();
  _reportSoon();
}

// How the host last asked each tag to look: the display class of its spans ('' none). A tag
// that byId does not hold looks as `all` says: 'own' its own colour, '' none, null as it looks.
// An undo or a redo brings back spans looking as they looked when they went; they take this
// look again (see _putTagLooks).
const tagLook = { all: null, byId: new Map() };

function _setAllTagLooks(look) {
  tagLook.all = look;
  tagLook.byId.clear();
}

// After an undo or a redo: each tag span looks as its tag was last asked to.
function _putTagLooks() {
  for (const el of editor.querySelectorAll('[data-hash]')) {
    const hash = el.getAttribute('data-hash');
    let look = tagLook.byId.has(hash) ? tagLook.byId.get(hash) : tagLook.all;
    if (look === null) continue;
    if (look === 'own') look = _colourName(el.getAttribute('data-colour') || 'yellow');
    const now = el.getAttribute('class') || '';
    // A fading span ends shown no more by itself.
    if (look === '' && /-fade\b/.test(now)) continue;
    const kept = _classWithoutDisplay(el);
    const cls = [kept, look].filter((c) => c).join(' ');
    if (now === cls) continue;
    if (cls === '') el.removeAttribute('class');
    else el.setAttribute('class', cls);
  }
}

function showTag(id, colour) {
  const spans = _tagSpans(id);
  if (spans.length === 0) return;
  const cls = _colourName(colour);
  tagLook.byId.set(id, cls);
  spans.forEach((el) => { el.className = cls; });
  spans[0].scrollIntoView({ behavior: 'smooth', block: 'center' });
}

function fadeTag(id, colour) {
  const spans = _tagSpans(id);
  if (spans.length === 0) return;
  const cls = _colourName(colour) + '-fade';
  // The fading ends with the tag shown no more.
  tagLook.byId.set(id, '');
  spans.forEach((el) => {
    el.removeAttribute('class');
    void el.offsetWidth; // restarts the animation when the span was fading already
    el.className = cls;
  });
  spans[0].scrollIntoView({ behavior: 'smooth', block: 'center' });
}

function hideTag(id) {
  tagLook.byId.set(id, '');
  _tagSpans(id).forEach((el) => el.removeAttribute('class'));
}

function showAllTags() {
  _setAllTagLooks('own');
  editor.querySelectorAll('[data-hash]').forEach((el) => {
    el.className = _colourName(el.getAttribute('data-colour') || 'yellow');
  });
}

function hideAllTags() {
  _setAllTagLooks('');
  editor.querySelectorAll('[data-hash]').forEach((el) => el.removeAttribute('class'));
}

function _byColour(colour) {
  return Array.from(editor.querySelectorAll('[data-colour]')).filter(
    (el) => el.getAttribute('data-colour') === colour);
}

function showColour(colour) {
  const cls = _colourName(colour);
  _byColour(colour).forEach((el) => {
    el.className = cls;
    tagLook.byId.set(el.getAttribute('data-hash'), cls);
  });
}

function hideColour(colour) {
  _byColour(colour).forEach((el) => {
    el.removeAttribute('class');
    tagLook.byId.set(el.getAttribute('data-hash'), '');
  });
}

function removeTag(id) {
  _pageEdit(() => _tagSpans(id).forEach(_unwrap), { tags: true });
  notifyTagsUpdated();
  _reportSoon();
}

function renameTag(id, newName) {
  const el = _inEditorById(id);
  if (!el || !newName) return;
  _pageEdit(() => el.setAttribute('data-tag', newName), { tags: true });
  notifyTagsUpdated();
  _reportSoon();
}

function recolourTag(id, colour) {
  const spans = _tagSpans(id);
  if (spans.length === 0) return;
  const oldCls = _colourName(spans[0].getAttribute('data-colour') || 'yellow');
  const newCls = _colourName(colour);
  if (tagLook.byId.get(id) === oldCls) tagLook.byId.set(id, newCls);
  _pageEdit(() => spans.forEach((el) => {
    el.setAttribute('data-colour', colour);
    const cls = el.getAttribute('class');
    if (cls === oldCls) el.className = newCls;
    else if (cls === oldCls + '-fade') el.className = newCls + '-fade';
  }), { tags: true });
  notifyTagsUpdated();
  _reportSoon();
}

// ---------------------------------------------------------------------------------------------
// Annotations
// ---------------------------------------------------------------------------------------------

const annotBodyInput = pageEl['inp-annot-body'];

function openAnnotModal() {
  if (!_usable(annotSavedRange)) {
    annotSavedRange = _usable(lastEditorRange) ? lastEditorRange.cloneRange() : null;
  }
  if (!annotSavedRange) {
    window.alert('Please select some text in the note before adding an annotation.');
    return;
  }
  const notice = _spanWrapNotice(annotSavedRange);
  if (notice) {
    annotSavedRange = null;
    window.alert(notice);
    return;
  }
  const text = annotSavedRange.toString().trim();
  const shown = text.length > 80 ? text.substring(0, 80) + '\u2026' : text;
  pageEl['annot-snippet'].textContent = text ? '\u201c' + shown + '\u201d' : '';
  annotBodyInput.value = '';
  _openOverlay('modal-annot');
  setTimeout(() => annotBodyInput.focus(), 250);
}

function cancelAnnotModal() {
  _closeOverlay('modal-annot');
  const range = annotSavedRange;
  annotSavedRange = null;
  editor.focus();
  _selectAgain(range);
}

function confirmAnnotInsert() {
  if (!_usable(annotSavedRange)) {
    cancelAnnotModal();
    return;
  }
  const body = annotBodyInput.value.trim();
  const snippet = annotSavedRange.toString().trim().substring(0, 200);
  const span = document.createElement('span');
  span.setAttribute('id', _makeAnnotId());
  span.setAttribute('class', 'dm-annot');
  const range = annotSavedRange;
  _closeOverlay('modal-annot');
  annotSavedRange = null;
  const created = () => postToHost(
    _withLoad({ type: 'annotationCreated', spanId: span.id, snippet: snippet, body: body }));
  // Undone, the span is gone from the body the host is given at once (and with it the record);
  // redone, the record is made again.
  const hooks = {
    after: (redone) => {
      _reportNow();
      if (redone) created();
    },
  };
  editor.focus();
  if (!_pageEdit(() => {
    const wrapped = _wrapInSpan(range, span);
    if (wrapped) _caretAfterMark(span);
    return wrapped;
  }, hooks)) {
    window.alert(_spanWrapNotice(range) || BLOCK_NOTICE);
    return;
  }
  // The body holding the new span goes first, so a save in between keeps the annotation.
  _reportNow();
  created();
}

function scrollToAnnotation(spanId) {
  const el = _inEditorById(spanId);
  if (!el) return;
  el.scrollIntoView({ behavior: 'smooth', block: 'center' });
  el.classList.remove('dm-annot-flash');
  void el.offsetWidth; // restarts the flash
  el.classList.add('dm-annot-flash');
}

function removeAnnotSpan(spanId) {
  const el = _inEditorById(spanId);
  if (!el) return;
  _unwrap(el);
  // Its record is gone: undo never brings back the span alone.
  _historyBarrier();
  _reportSoon();
}

