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
