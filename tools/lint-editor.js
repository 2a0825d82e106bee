#!/usr/bin/env node
// Checks the editor page's script with ESLint (res/editor/.eslintrc.json). The page runs its
// files joined into one script, in the order res/CMakeLists.txt gives them, so a name one file
// defines is used freely by the others: the check reads the joined script, as the browser does,
// and reports each finding at its own file and line. Every .js file in res/editor must be one
// of the page's. Exits with 1 when anything is found.
'use strict';

const fs = require('fs');
const path = require('path');
const root = path.resolve(__dirname, '..');
const editorDir = path.join(root, 'res', 'editor');

function fail(text) {
  process.stderr.write(`lint-editor: ${text}\n`);
  process.exit(2);
}

let CLIEngine;
try {
  ({ CLIEngine } = require('eslint'));
} catch (e) {
  fail(`ESLint cannot be loaded (tools/install-deps.sh installs it): ${e.message}`);
}

// The file list of the build's set(EDITOR_SCRIPT_FILES ...).
function scriptFiles() {
  const cmake = fs.readFileSync(path.join(root, 'res', 'CMakeLists.txt'), 'utf8');
  const m = /set\(EDITOR_SCRIPT_FILES\s+([^)]*)\)/.exec(cmake);
  if (!m) fail('res/CMakeLists.txt has no set(EDITOR_SCRIPT_FILES ...)');
  const files = m[1].split(/\s+/).filter((f) => f !== '');
  const listed = new Set(files);
  for (const f of fs.readdirSync(editorDir)) {
    if (f.endsWith('.js') && !listed.has(f)) fail(`res/editor/${f} is not one of the page's scripts`);
  }
  return files;
}

const files = scriptFiles();
// Where each file starts in the joined script (line and column, both from 1); the files are
// joined as they are, so a file without a final line break shares its last line with the next.
const starts = [];
let script = '';
let line = 1;
let column = 1;
for (const f of files) {
  const text = fs.readFileSync(path.join(editorDir, f), 'utf8');
  starts.push({ file: f, line, column });
  script += text;
  const breaks = text.split('\n');
  if (breaks.length > 1) {
    line += breaks.length - 1;
    column = breaks[breaks.length - 1].length + 1;
  } else {
    column += text.length;
  }
}

function place(l, c) {
  let s = starts[0];
  for (const t of starts) {
    if (t.line < l || (t.line === l && t.column <= c)) s = t;
  }
  return {
    file: s.file,
    line: l - s.line + 1,
    column: l === s.line ? c - s.column + 1 : c,
  };
}

const engine = new CLIEngine({ cwd: root, useEslintrc: true, reportUnusedDisableDirectives: true });
const report = engine.executeOnText(script, path.join(editorDir, 'page-script.js'));
let count = 0;
for (const result of report.results) {
  for (const msg of result.messages) {
    ++count;
    const at = msg.line ? place(msg.line, msg.column || 1) : { file: '?', line: 0, column: 0 };
    const kind = msg.severity === 2 ? 'error' : 'warning';
    process.stdout.write(
      `res/editor/${at.file}:${at.line}:${at.column}: ${kind}: ${msg.message}` +
        (msg.ruleId ? ` [${msg.ruleId}]` : '') + '\n');
  }
}
if (count > 0) {
  process.stdout.write(`lint-editor: ${count} finding(s)\n`);
  process.exitCode = 1;
}
