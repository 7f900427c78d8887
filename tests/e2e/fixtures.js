// What the end-to-end scripts share: the command line (CASE --bin DIR
// --golden DIR), the executables of the build, temporary folders, simulators
// on a pseudo-terminal, a library settings folder, a host through the shim and
// the goldens.
'use strict';

const assert = require('assert');
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const { startHost } = require('../js/native-modules');

const argv = process.argv.slice(2);
const option = (name) => argv[argv.indexOf(name) + 1];
const which = argv[0];
const bin = option('--bin');
const golden = option('--golden');

const exe = (name) => {
  for (const dir of [bin, path.join(bin, 'src'), path.join(bin, 'sim')]) {
    if (fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  }
  throw new Error(`${name} not found under ${bin}`);
};

// How long a case waits for an event it expects from a simulator or the host,
// in real milliseconds: far past what it needs on an idle machine, since a
// loaded one running a sanitizer build can hold a process for seconds. Every
// wait ends as soon as its event is there.
const EventDeadline = 60000;

// The process ids whose parent is `pid` (Linux: /proc).
function childrenOf(pid) {
  const children = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(path.join('/proc', entry, 'stat'), 'utf8');
    } catch {
      continue;
    }
    // The name in parentheses may hold spaces; the parent follows the state.
    const [, parent] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(parent) === pid) children.push(Number(entry));
  }
  return children;
}

// Removed when the script ends, however it ends.
const folders = [];
process.on('exit', () => {
  for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
});

function tempFolder() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-e2e-'));
  folders.push(folder);
  return folder;
}

// The Vor simulator's sign-on word, which vorSecrets() gives the host.
const vorSignOnWord = 'QWERTY';

// Starts ostrel-sim FAMILY and resolves with the pty path and the process; a
// Vor endpoint signs on with the word the host is given.
function startSimulator(family, extra = []) {
  const own = family === 'vor' ? ['--sign-on', vorSignOnWord] : [];
  const sim = spawn(exe('ostrel-sim'), [family, ...own, ...extra], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    sim.on('error', reject);
    readline.createInterface({ input: sim.stdout }).once('line', (line) => resolve({ sim, port: line.trim() }));
  });
}

// A library settings folder holding the given settings, as the user's would.
function libraryEnvironment(secrets) {
  const config = tempFolder();
  fs.mkdirSync(path.join(config, 'Varnok'));
  const settings = Object.entries(secrets)
    .map(([name, value]) => `<Setting name="${name}" value="${value}" />`).join('');
  fs.writeFileSync(path.join(config, 'Varnok', 'Settings.xml'), `<Settings>${settings}</Settings>`);
  return { ...process.env, XDG_CONFIG_HOME: config };
}

// The Vor simulator's test sign-on word and key, for a host that reads a Vor endpoint.
function vorSecrets() {
  const { spawnSync } = require('child_process');
  return {
    'VNK.LegacyPasswordGenerator.MasterKey':
      spawnSync(exe('ostrel-sim'), ['--test-master-key'], { encoding: 'utf8' }).stdout.trim(),
    'VNK.TeskarVorWakeUpSender.SignOnWord': vorSignOnWord,
  };
}

// Runs body(host, localFolder) against a fresh host and checks that it ends in order.
async function withHost(env, body, options = {}) {
  const local = tempFolder();
  const host = startHost(exe('ostrel-host'), ['--local-dir', local], { env, ...options });
  try {
    return await body(host, local);
  } finally {
    const { code, stderr } = await host.close();
    assert.strictEqual(code, 0, `host exited ${code}: ${stderr}`);
  }
}

// Runs cases[NAME](ARG) for the command line's "NAME:ARG" and sets the exit code.
function runCase(cases) {
  const [name, arg] = which.split(':');
  if (!cases[name]) {
    console.error(`${which}: no such case`);
    process.exitCode = 2;
    return;
  }
  cases[name](arg).then(() => console.log(`${which}: ok`), (error) => {
    console.error(`${which}: ${error.stack || error}`);
    process.exitCode = 1;
  });
}

// OSTREL_CAPTURE_WRITE=1 writes the goldens instead of comparing (review them before committing).
const writingGoldens = process.env.OSTREL_CAPTURE_WRITE === '1';

// A compact JSON text laid out a member and an element per line, its own
// characters kept (2.0 stays 2.0); null when the text has white space outside
// its strings or its brackets do not pair.
function laidOut(compact) {
  let out = '';
  const closers = [];
  const indent = () => { out += '\n' + '  '.repeat(closers.length); };
  for (let i = 0; i < compact.length; ++i) {
    const c = compact[i];
    if (c === '"') {
      let end = i + 1;
      while (end < compact.length && compact[end] !== '"') end += compact[end] === '\\' ? 2 : 1;
      if (end >= compact.length) return null;
      out += compact.slice(i, end + 1);
      i = end;
    } else if (c === '{' || c === '[') {
      const closer = c === '{' ? '}' : ']';
      out += c;
      if (compact[i + 1] === closer) {
        out += closer;
        ++i;
      } else {
        closers.push(closer);
        indent();
      }
    } else if (c === '}' || c === ']') {
      if (closers.pop() !== c) return null;
      indent();
      out += c;
    } else if (c === ',') {
      out += c;
      indent();
    } else if (c === ':') {
      out += ': ';
    } else if (/\s/.test(c)) {
      return null;
    } else {
      out += c;
    }
  }
  return closers.length === 0 ? out : null;
}

// Compares a text with the golden FILE, or writes it under OSTREL_CAPTURE_WRITE=1.
// A .json golden holds a compact JSON answer laid out (laidOut) so that a change
// reads as a diff; any other golden the text as it is. Either ends in a newline.
// A difference fails with the first lines that differ.
function expectGolden(file, answer) {
  let text = answer;
  if (file.endsWith('.json')) {
    text = laidOut(answer);
    if (text === null) assert.fail(`${file}: the answer is no compact JSON text:\n${answer}`);
  }
  text += '\n';
  if (writingGoldens) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text);
    return;
  }
  const expected = fs.readFileSync(file, 'utf8');
  if (text === expected) return;
  const [got, want] = [text.split('\n'), expected.split('\n')];
  const at = got.findIndex((line, i) => line !== want[i]);
  const show = (lines) => lines.slice(at, at + 3).join('\n    ');
  assert.fail(`${file} differs first at line ${at + 1}:\n  got:\n    ${show(got)}\n  expected:\n    ${show(want)}`);
}

module.exports = {
  bin, golden, exe, tempFolder, startSimulator, libraryEnvironment, vorSecrets, withHost, runCase,
  writingGoldens, laidOut, expectGolden, EventDeadline, childrenOf,
};
