// What the end-to-end scripts share: the command line (CASE --bin DIR
// --golden DIR), the executables of the build, temporary folders, simulators
// on a pseudo-terminal, a library settings folder and a host through the shim.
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

module.exports = {
  bin, golden, exe, tempFolder, startSimulator, libraryEnvironment, vorSecrets, withHost, runCase,
};
