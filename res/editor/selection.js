// ---------------------------------------------------------------------------------------------
// Selection preservation
// ---------------------------------------------------------------------------------------------

function _inEditor(range) {
  return !!range && editor.contains(range.startContainer) && editor.contains(range.endContainer);
}

// A range a dialog may act on: in the editor and not collapsed.
function _usable(range) {
  return _inEditor(range) && !range.collapsed;
}

function saveEditorRange() {
  try {
    const sel = window.getSelection();
    if (sel.rangeCount > 0 && editor.contains(sel.anchorNode)) {
      lastEditorRange = sel.getRangeAt(0).cloneRange();
    }
  } catch (e) {
    // Ignored: the previous range stays.
  }
}

function restoreEditorRange() {
  editor.focus();
  if (!_inEditor(lastEditorRange)) return;
  try {
    const sel = window.getSelection();
    // A selection that is there already stays: the engine takes as long as the square of the
    // lines a selection covers in one block to show it anew.
    if (sel.rangeCount === 1 && _sameRange(sel.getRangeAt(0), lastEditorRange)) return;
    sel.removeAllRanges();
    sel.addRange(lastEditorRange.cloneRange());
  } catch (e) {
    // Ignored: the caret stays where focusing put it.
  }
}

function _sameRange(a, b) {
  return a.startContainer === b.startContainer && a.startOffset === b.startOffset &&
    a.endContainer === b.endContainer && a.endOffset === b.endOffset;
}

function _forgetRanges() {
  lastEditorRange = null;
  savedRange = null;
  annotSavedRange = null;
  linkSavedRange = null;
  linkEditAnchor = null;
  tableCtxCell = null;
}

function _currentRange() {
  const sel = window.getSelection();
  if (sel.rangeCount === 0) return null;
  const r = sel.getRangeAt(0);
  return _inEditor(r) ? r : null;
}

