#pragma once

// The page-side helpers of the gesture runs, installed as window.__props: places carets, tells
// what a gesture may remove, and checks the page's invariants with readers of its own (the
// page's code is what is under test).
inline const char* const PagePropsScript = R"JS(
(function () {
  const BLOCKS = new Set([
    'DIV', 'P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE', 'LI', 'UL', 'OL', 'DL', 'DT',
    'DD', 'TABLE', 'CAPTION', 'COLGROUP', 'COL', 'THEAD', 'TBODY', 'TFOOT', 'TR', 'TD', 'TH',
    'PRE', 'HR', 'ADDRESS', 'ARTICLE', 'SECTION', 'HEADER', 'FOOTER', 'MAIN', 'NAV', 'ASIDE',
    'FIGURE', 'FIGCAPTION',
  ]);
  const BLOCK_SEL = Array.from(BLOCKS).join(',');
  // Where text is never typed: between the rows of a table, the items of a list, the blocks.
  const CONTAINERS = new Set(['UL', 'OL', 'DL', 'TABLE', 'THEAD', 'TBODY', 'TFOOT', 'TR',
    'COLGROUP']);
  const LEAF_SEL = 'p, h1, h2, h3, h4, h5, h6, li, td, th, blockquote, pre, div';
  const MARK_SEL = '[data-hash], .dm-annot, a, b, i, u, strong, em, font, span[style]';
  const ANNOT_SEL = '[id^="ann_"], .dm-annot';
  const inert = document.implementation.createHTMLDocument('');
  const P = {};

  const excerpt = (el) => {
    const html = el.outerHTML || String(el.data);
    return html.length > 140 ? html.slice(0, 140) + '\u2026' : html;
  };
  const textNodes = (root) => {
    const out = [];
    const w = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let n = w.nextNode(); n; n = w.nextNode()) {
      const p = n.parentNode;
      if (/^\s*$/.test(n.data) && (p === editor || CONTAINERS.has(p.nodeName))) continue;
      out.push(n);
    }
    return out;
  };
  const locate = (root, pos) => {
    let off = 0;
    for (const n of textNodes(root)) {
      if (pos <= off + n.length) return [n, pos - off];
      off += n.length;
    }
    return [root, root.childNodes.length];
  };
  const textLength = (root) => textNodes(root).reduce((s, n) => s + n.length, 0);
  // The place's offset in the editor's text.
  const offsetOf = (node, offset) => {
    const r = document.createRange();
    r.setStart(editor, 0);
    r.setEnd(node, offset);
    return r.toString().length;
  };
  const label = (el) => {
    if (el.hasAttribute('data-hash')) return el.hasAttribute('data-tag') ? 'tag' : 'tag-part';
    if (el.classList.contains('dm-annot')) return 'annot';
    return el.nodeName.toLowerCase();
  };
  const where = (node) => {
    const path = [];
    for (let n = node.nodeType === Node.ELEMENT_NODE ? node : node.parentNode;
      n && n !== editor; n = n.parentNode) {
      path.unshift(label(n));
    }
    return path.join('>') || 'root';
  };
  const shown = (s) => JSON.stringify(s.length > 60 ? s.slice(0, 28) + '\u2026' + s.slice(-28) : s);

  P.describe = function () {
    const sel = getSelection();
    if (!sel.rangeCount || !editor.contains(sel.anchorNode)) return 'no selection in the editor';
    const r = sel.getRangeAt(0);
    const all = editor.textContent;
    const s = offsetOf(r.startContainer, r.startOffset);
    if (r.collapsed) {
      return 'caret ' + shown(all.slice(Math.max(0, s - 10), s) + '|' + all.slice(s, s + 10)) +
        ' in ' + where(r.startContainer);
    }
    return 'selection ' + shown(r.toString()) + ' from ' + where(r.startContainer) + ' to ' +
      where(r.endContainer);
  };

  const leafBlocks = () => Array.from(editor.querySelectorAll(LEAF_SEL)).filter(
    (b) => !b.querySelector(LEAF_SEL + ', ul, ol, table'));
  const pick = (list, r) => list[Math.min(list.length - 1, Math.floor(r * list.length))];

  // The text node next to a line break on its side, none when the line is empty.
  const textBeside = (br, before) => {
    const w = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
    const brRange = document.createRange();
    brRange.selectNode(br);
    let found = null;
    for (let n = w.nextNode(); n; n = w.nextNode()) {
      if (n.length === 0) continue;
      const cmp = brRange.comparePoint(n, 0);
      if (before && cmp < 0) found = n;
      if (!before && cmp > 0) return _blockOfProps(n) === _blockOfProps(br) ? n : null;
    }
    return found && _blockOfProps(found) === _blockOfProps(br) ? found : null;
  };
  const _blockOfProps = (node) => {
    for (let n = node; n && n !== editor; n = n.parentNode) {
      if (n.nodeType === Node.ELEMENT_NODE && BLOCKS.has(n.nodeName)) return n;
    }
    return editor;
  };

  // Puts the caret somewhere: kind is any, blockStart, blockEnd, inMark or nearBreak (in the
  // line before or after a line break).
  P.caret = function (kind, r1, r2) {
    editor.focus();
    let place = null;
    if (kind === 'blockStart' || kind === 'blockEnd') {
      const blocks = leafBlocks();
      if (blocks.length > 0) {
        const b = pick(blocks, r1);
        place = kind === 'blockStart' ? locate(b, 0) : locate(b, textLength(b));
      }
    } else if (kind === 'inMark') {
      const marks = Array.from(editor.querySelectorAll(MARK_SEL)).filter(
        (m) => textLength(m) > 0);
      if (marks.length > 0) {
        const m = pick(marks, r1);
        place = locate(m, Math.round(r2 * textLength(m)));
      }
    } else if (kind === 'markStart' || kind === 'annotEnd') {
      // At a mark's first character (inside its span, or before it where the span starts its
      // block) or after an annotation's last one.
      const start = kind === 'markStart';
      const marks = Array.from(editor.querySelectorAll(start ? '[data-hash], .dm-annot'
        : ANNOT_SEL)).filter((m) => textLength(m) > 0);
      if (marks.length > 0) {
        const m = pick(marks, r1);
        place = start ? locate(m, 0) : locate(m, textLength(m));
        const parent = m.parentNode;
        const index = Array.prototype.indexOf.call(parent.childNodes, m);
        if (r2 < 0.5) place = start ? [parent, index] : [parent, index + 1];
      }
    } else if (kind === 'nearBreak') {
      const breaks = Array.from(editor.querySelectorAll('br'));
      if (breaks.length > 0) {
        const br = pick(breaks, r1);
        const before = r2 < 0.5;
        const n = textBeside(br, before);
        const frac = (r2 % 0.5) * 2;
        if (n) place = [n, Math.round(before ? n.length * (0.5 + frac / 2) : n.length * frac / 2)];
      }
    }
    if (!place) place = locate(editor, Math.floor(r1 * (textLength(editor) + 1)));
    // A note without text: the caret stands in an empty block, as a click there puts it (never
    // in the editor's root beside the blocks).
    if (place[0] === editor && leafBlocks().length > 0) place = [pick(leafBlocks(), r2), 0];
    getSelection().collapse(place[0], place[1]);
    return P.describe();
  };

  // Selects the whole text of a block that holds no other block (a paragraph, a heading, an
  // item), for a move by cut and paste; empty when there is none.
  P.selectBlock = function (r1) {
    const blocks = leafBlocks().filter((b) => !b.querySelector(BLOCK_SEL) && textLength(b) > 0 &&
      !b.closest('td, th'));
    if (blocks.length === 0) return '';
    const b = pick(blocks, r1);
    editor.focus();
    const s = locate(b, 0);
    const e = locate(b, textLength(b));
    const r = document.createRange();
    r.setStart(s[0], s[1]);
    r.setEnd(e[0], e[1]);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
    return P.describe();
  };

  // Selects from a place in one block to a place in the next block or the one after (in the
  // same table cell or outside tables), either of which holds a tag or an annotation when any
  // pair does; empty when there is no such pair.
  P.selectAcross = function (r1, r2, r3) {
    const blocks = leafBlocks();
    const cellOf = (b) => b.closest('td, th');
    const marked = (b) => !!b.querySelector('[data-hash], .dm-annot') ||
      !!b.closest('[data-hash], .dm-annot');
    const pairs = [];
    for (let i = 0; i < blocks.length; i++) {
      for (let j = i + 1; j <= i + 2 && j < blocks.length; j++) {
        if (cellOf(blocks[i]) === cellOf(blocks[j])) pairs.push([blocks[i], blocks[j]]);
      }
    }
    const withMarks = pairs.filter(([a, b]) => marked(a) || marked(b));
    const list = withMarks.length > 0 ? withMarks : pairs;
    if (list.length === 0) return '';
    const [a, b] = pick(list, r1);
    editor.focus();
    const s = locate(a, Math.floor(r2 * (textLength(a) + 1)));
    const e = locate(b, Math.floor(r3 * (textLength(b) + 1)));
    getSelection().setBaseAndExtent(s[0], s[1], e[0], e[1]);
    return P.describe();
  };

  P.caretInLink = function (r1) {
    const links = Array.from(editor.querySelectorAll('a')).filter((a) => textLength(a) > 0);
    if (links.length === 0) return '';
    const a = pick(links, r1);
    editor.focus();
    const place = locate(a, Math.max(1, Math.floor(textLength(a) / 2)));
    getSelection().collapse(place[0], place[1]);
    // The link the caret stands in: the innermost one around it.
    const node = place[0].nodeType === Node.ELEMENT_NODE ? place[0] : place[0].parentNode;
    P.caretLink = node.closest('a');
    return P.describe();
  };

  const annots = () => Array.from(editor.querySelectorAll(ANNOT_SEL));
  P.annotIds = () => JSON.stringify(annots().map((el) => el.id).filter((id) => id));

  // The annotations the gesture may remove: those whose text lies in the selection (with the
  // caret only, those short enough for the presses to delete).
  P.removable = function (presses) {
    const sel = getSelection();
    if (!sel.rangeCount) return '[]';
    const r = sel.getRangeAt(0);
    const s = offsetOf(r.startContainer, r.startOffset);
    const e = offsetOf(r.endContainer, r.endOffset);
    return JSON.stringify(annots().filter((el) => {
      if (r.collapsed) return textLength(el) <= presses;
      return s <= offsetOf(el, 0) && offsetOf(el, el.childNodes.length) <= e;
    }).map((el) => el.id));
  };
  P.annotsWithin = (els) => JSON.stringify(
    els.flatMap((el) => Array.from(el.querySelectorAll(ANNOT_SEL))).map((el) => el.id));

  const cells = () => Array.from(editor.querySelectorAll('td, th'));
  P.cellCount = () => cells().length;
  P.cellCentre = function (r1) {
    const list = cells();
    if (list.length === 0) return '';
    const cell = pick(list, r1);
    cell.scrollIntoView({ block: 'center' });
    const b = cell.getBoundingClientRect();
    const x = Math.round(b.left + Math.min(b.width / 2, 30));
    const y = Math.round(b.top + b.height / 2);
    // The cell a press there reaches (a table inside the cell may take it).
    const hit = document.elementFromPoint(x, y);
    P.pressedCell = hit ? hit.closest('td, th') : null;
    return JSON.stringify([x, y, shown(cell.textContent)]);
  };
  // What a table operation of the menu removes, for the cell pressed.
  P.tableRemovable = function (op) {
    const cell = P.pressedCell;
    if (!cell || !cell.isConnected) return '[]';
    const table = cell.closest('table');
    if (op === 'delTable' || (op === 'delRow' && table.rows.length <= 1)) {
      return P.annotsWithin([table]);
    }
    if (op === 'delRow') return P.annotsWithin([cell.parentElement]);
    if (op === 'delCol') {
      const idx = Array.prototype.indexOf.call(cell.parentElement.cells, cell);
      if (table.rows[0] && table.rows[0].cells.length <= 1) return P.annotsWithin([table]);
      return P.annotsWithin(Array.from(table.rows).map((row) => row.cells[idx]).filter(Boolean));
    }
    return '[]';
  };
  // What replacing the text of the link the caret stands in removes.
  P.linkRemovable = function () {
    const a = P.caretLink;
    return a && a.isConnected ? P.annotsWithin([a]) : '[]';
  };

  P.tags = () => JSON.stringify(Array.from(editor.querySelectorAll('[data-tag]')).map(
    (el) => [el.id, el.getAttribute('data-colour') || 'yellow']));

  P.centreOf = function (el) {
    const b = el.getBoundingClientRect();
    return [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)];
  };

  // The stored body with each element's attributes in name order: undo may put an attribute
  // back in another place, which changes nothing the body means.
  P.norm = function (html) {
    const box = inert.createElement('div');
    box.innerHTML = html === undefined ? getCleanHTML() : html;
    for (const el of box.querySelectorAll('*')) {
      const attrs = Array.from(el.attributes).sort((a, b) => (a.name < b.name ? -1 : 1));
      for (const a of attrs) el.removeAttribute(a.name);
      for (const a of attrs) el.setAttribute(a.name, a.value);
    }
    return box.innerHTML;
  };

  // The editor's text without its white space (the browser trades spaces for no-break spaces
  // and drops blank text between blocks, which nobody sees).
  P.letters = () => editor.textContent.replace(/\s+/g, '');

  // What the page posted to the host since the last call, then forgotten: the latest body it
  // reported (attributes in name order) and whether its latest word was that it holds a change
  // not reported yet; null for what it did not post.
  P.drainReports = function () {
    let html = null;
    let pending = null;
    for (const p of __host.posts) {
      const m = JSON.parse(p.json);
      if (m.type === 'contentChanged') html = m.html;
    }
    for (const s of __host.states) pending = JSON.parse(s.json).pending === true;
    __host.posts.length = 0;
    __host.states.length = 0;
    return JSON.stringify({ reported: html === null ? null : P.norm(html), pending });
  };

  // The invariants, each as [name, what is wrong].
  P.check = function () {
    const v = [];
    const ids = new Map();
    for (const el of editor.querySelectorAll('[id]')) {
      if (el.id === '') continue;
      ids.set(el.id, (ids.get(el.id) || []).concat([el]));
    }
    for (const [id, els] of ids) {
      if (els.length > 1) {
        v.push(['no two elements share an id', els.length + ' elements with id "' + id + '": ' +
          els.map(excerpt).join(' ; ')]);
      }
    }
    const hashes = new Map();
    for (const el of editor.querySelectorAll('[data-hash]')) {
      const h = el.getAttribute('data-hash');
      if (!hashes.has(h)) hashes.set(h, []);
      if (el.hasAttribute('data-tag')) hashes.get(h).push(el);
    }
    for (const [h, canon] of hashes) {
      if (canon.length !== 1) {
        v.push(['each tag has exactly one canonical span', 'tag "' + h + '" has ' +
          canon.length + ' spans with data-tag' + (canon.length ? ': ' +
          canon.map(excerpt).join(' ; ') : '')]);
      } else if (canon[0].id !== h) {
        v.push(['each tag has exactly one canonical span', 'the span with data-tag of "' + h +
          '" has id "' + canon[0].id + '"']);
      }
    }
    for (const el of editor.querySelectorAll('[data-tag]:not([data-hash])')) {
      v.push(['each tag has exactly one canonical span', 'data-tag without data-hash: ' +
        excerpt(el)]);
    }
    for (const el of editor.querySelectorAll('.dm-annot')) {
      if (!/^ann_/.test(el.id)) {
        v.push(['no annotation span without its id', excerpt(el)]);
      }
    }
    for (const el of editor.querySelectorAll('*')) {
      if (BLOCKS.has(el.nodeName)) continue;
      const inner = el.querySelector(BLOCK_SEL);
      if (inner) {
        v.push(['no span or inline element holds a block', '<' + el.nodeName.toLowerCase() +
          '> holds <' + inner.nodeName.toLowerCase() + '>: ' + excerpt(el)]);
      }
    }
    // The page shows a tag with a background of its own style sheet; that look never stands in
    // the body as a highlight of an element's own (a copy made while tags were shown).
    const shownColours = new Set(['#f5ffa2', '#ffd080', '#aaffa2', '#a0f0e8', '#9fd1ff',
      '#c8a0ff', '#ff8b8b', '#ffb0d0'].map((hex) => 'rgb(' + [1, 3, 5].map(
      (i) => parseInt(hex.slice(i, i + 2), 16)).join(', ') + ')'));
    for (const el of editor.querySelectorAll('[style]')) {
      if (shownColours.has(el.style.backgroundColor)) {
        v.push(['no tag\'s shown colour stands as a highlight of its own', excerpt(el)]);
      }
    }
    // A paragraph or heading holds text and inline elements only: the parser closes it before a
    // block, so a body holding one there reloads as different blocks (an empty line around it).
    for (const el of editor.querySelectorAll('p, h1, h2, h3, h4, h5, h6')) {
      const inner = el.querySelector(BLOCK_SEL);
      if (inner) {
        v.push(['no block inside a paragraph or heading', '<' + el.nodeName.toLowerCase() +
          '> holds <' + inner.nodeName.toLowerCase() + '>: ' + excerpt(el)]);
      }
    }
    // Text or an element standing in a list beside its items shows without a bullet and
    // belongs to no item (a list right in a list is how a list is indented).
    for (const list of editor.querySelectorAll('ul, ol')) {
      for (const n of list.childNodes) {
        const loose = n.nodeType === Node.TEXT_NODE ? !/^\s*$/.test(n.data)
          : n.nodeType === Node.ELEMENT_NODE && !['LI', 'UL', 'OL'].includes(n.nodeName);
        if (loose) {
          v.push(['nothing but items in a list', (n.nodeType === Node.TEXT_NODE
            ? 'text ' + shown(n.data) : excerpt(n)) + ' in ' + excerpt(list)]);
        }
      }
    }
    const only = editor.childNodes.length === 1;
    for (const n of editor.childNodes) {
      if (n.nodeType === Node.TEXT_NODE && !/^\s*$/.test(n.data)) {
        v.push(['no text or inline element loose in the editor root', 'text ' +
          shown(n.data)]);
      } else if (n.nodeType === Node.ELEMENT_NODE && !BLOCKS.has(n.nodeName) &&
        !(only && n.nodeName === 'BR')) {
        v.push(['no text or inline element loose in the editor root', excerpt(n)]);
      }
    }
    const clean = getCleanHTML();
    const box = inert.createElement('div');
    box.innerHTML = clean;
    const again = box.innerHTML;
    if (again !== clean) {
      let i = 0;
      while (i < clean.length && clean[i] === again[i]) i++;
      v.push(['the cleaned body loads back unchanged', 'stored ' +
        JSON.stringify(clean.slice(Math.max(0, i - 40), i + 30)) + ' loads as ' +
        JSON.stringify(again.slice(Math.max(0, i - 40), i + 30))]);
    }
    // The engine's computed look of plain text in the editor (its font, its size in pixels, its
    // colour and the white behind it) never stands in the body as inline style: text takes the
    // look of the block it stands in. The page's own sizes are in points; a size relative to the
    // text around it (a heading's, copied with its text) is one only where the body held it
    // before.
    const ems = new Set();
    for (const el of box.querySelectorAll('[style]')) {
      if (/em$/.test(el.style.fontSize)) ems.add(el.style.fontSize);
    }
    if (!P.ems) P.ems = new Set(ems);
    for (const el of box.querySelectorAll('[style]')) {
      const s = el.style;
      const look = [];
      if (/px$/.test(s.fontSize) || (/em$/.test(s.fontSize) && !P.ems.has(s.fontSize))) {
        look.push('font-size: ' + s.fontSize);
      }
      if (s.fontFamily) look.push('font-family: ' + s.fontFamily);
      if (s.color === 'rgb(26, 26, 26)') look.push('color: ' + s.color);
      if (s.backgroundColor === 'rgb(255, 255, 255)') look.push('background-color: ' + s.backgroundColor);
      if (s.display) look.push('display: ' + s.display);
      if (look.length > 0) {
        v.push(['no computed look written into the body', look.join('; ') + ' on ' + excerpt(el)]);
      }
    }
    for (const size of ems) P.ems.add(size);
    return JSON.stringify({ v, clean: P.norm(clean), annots: annots().map((el) => el.id).filter((id) => id) });
  };

  Object.defineProperty(window, '__props', { value: P });
})();
)JS";
