// End-to-end cases through the real executables: ostrel-sim on a pseudo-
// terminal, ostrel-host driven through the Node shim, and the ostrel client.
//   node e2e.js CASE --bin DIR --golden DIR
'use strict';

const assert = require('assert');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const tty = require('tty');
const {
  golden, exe, tempFolder, startSimulator, libraryEnvironment, vorSecrets, withHost, runCase, writingGoldens,
  expectGolden,
} = require('./fixtures');

async function offersRead(host) {
  const modules = await host.describe();
  const connector = modules.find((m) => m.name === 'ReactConnector');
  return connector.methods.some((m) => m.name === 'readDevice');
}

const cases = {
  async describe() {
    await withHost(process.env, async (host) => {
      const modules = await host.describe();
      assert.strictEqual(modules.length, 14);
      assert.deepStrictEqual(modules[1].methods.map((m) => m.name),
        ['getSettings', 'updateSettings', 'updateFeatureFlags', 'refreshSettings']);
      // A void hook gets no answer; the next call still answers.
      host.send({ type: 'call', id: 999, module: 'TestModule', method: 'addListener', args: ['x'] });
      const settings = JSON.parse(await host.NativeModules.SettingsModule.getSettings());
      assert.strictEqual(settings.fromDefaults, false);
    });
    // The command-line client: describe, a call that resolves, a call that rejects.
    const local = tempFolder();
    const run = (...args) => spawnSync(exe('ostrel'), ['--local-dir', local, ...args], { encoding: 'utf8' });
    const described = run('describe');
    assert.strictEqual(described.status, 0, described.stderr);
    assert.strictEqual(JSON.parse(described.stdout).modules.length, 14);
    const updated = run('call', 'SettingsModule.updateSettings', '{"comportDescr":"IR head"}');
    assert.strictEqual(updated.status, 0, updated.stderr);
    assert.strictEqual(JSON.parse(updated.stdout).comportDescr, 'IR head');
    assert.strictEqual(JSON.parse(run('call', 'SettingsModule.getSettings').stdout).comportDescr, 'IR head');
    const unknown = run('call', 'SettingsModule.nothing');
    assert.strictEqual(unknown.status, 1);
    assert.match(unknown.stderr, /"code": "EUNSPECIFIED"/);
  },

  // What a user meets at the command line: every way the host can end without
  // the answer, the version, a mistyped subcommand, and folders made only when written.
  async cli() {
    const version = fs.readFileSync(path.join(__dirname, '..', '..', 'CMakeLists.txt'), 'utf8')
      .match(/project\(ostrel VERSION (\d+\.\d+\.\d+)/)[1];
    const home = tempFolder();
    const env = { ...process.env, HOME: home };
    delete env.XDG_CONFIG_HOME;
    delete env.XDG_DATA_HOME;
    const run = (name, args) => spawnSync(exe(name), args, { encoding: 'utf8', env });
    // A host that writes an event and ends, as a host that crashed after it would.
    const oneEvent = path.join(tempFolder(), 'one-event');
    fs.writeFileSync(oneEvent, '#!/bin/sh\necho \'{"type":"event","name":"x","args":[],"emitter":"x"}\'\n',
      { mode: 0o755 });
    for (const host of ['/bin/true', oneEvent]) {
      for (const args of [['read', '--host', host], ['--host', host, 'read'], ['--host', host, 'describe'],
        ['--host', host, 'call', 'SettingsModule.getSettings']]) {
        const ended = run('ostrel', args);
        assert.strictEqual(ended.status, 2, `${args.join(' ')}: ${ended.stdout}${ended.stderr}`);
        assert.match(ended.stderr, /the host ended without (an answer|answering)/, args.join(' '));
      }
    }
    for (const [name, flag] of [['ostrel', '--version'], ['ostrel', '-V'], ['ostrel-host', '--version'],
      ['ostrel-host', '-V'], ['ostrel-sim', '--version'], ['ostrel-sim', '-V']]) {
      const shown = run(name, [flag]);
      assert.strictEqual(shown.status, 0, `${name} ${flag}: ${shown.stderr}`);
      assert.strictEqual(shown.stdout, `${name} ${version}\n`, `${name} ${flag}`);
    }
    const mistyped = run('ostrel', ['reed']);
    assert.notStrictEqual(mistyped.status, 0);
    assert.match(mistyped.stderr, /unknown subcommand 'reed'/);
    const none = run('ostrel', []);
    assert.notStrictEqual(none.status, 0);
    assert.match(none.stderr, /subcommand is required/);

    // Starting the host writes nothing, so it makes no folder; the first save makes the local folder.
    const config = path.join(home, '.config', 'Varnok');
    const local = path.join(home, '.local', 'share', 'ostrel');
    const described = run('ostrel', ['describe']);
    assert.strictEqual(described.status, 0, described.stderr);
    assert.deepStrictEqual(fs.readdirSync(home), [], 'describe left folders behind');
    const updated = run('ostrel', ['call', 'SettingsModule.updateSettings', '{"comportDescr":"IR head"}']);
    assert.strictEqual(updated.status, 0, updated.stderr);
    assert.ok(fs.readdirSync(local).length > 0, 'the saved settings are not in the local folder');
    assert.ok(!fs.existsSync(config), 'a folder of nothing was made');
  },

  async noPort() {
    await withHost(process.env, async (host) => {
      if (!(await offersRead(host))) {
        await assert.rejects(host.NativeModules.ReactConnector.readDevice(), { code: 'EUNSPECIFIED' });
        return;
      }
      await assert.rejects(host.NativeModules.ReactConnector.readDevice(), (e) => {
        assert.strictEqual(e.code, 'DI-113');
        assert.strictEqual(e.message, 'The IR COM Port has not been configured');
        assert.deepStrictEqual(e.userInfo, { link: 'Settings' });
        return true;
      });
    });
    const local = tempFolder();
    const cli = spawnSync(exe('ostrel'), ['--local-dir', local, 'read'], { encoding: 'utf8' });
    assert.strictEqual(cli.status, 1, cli.stderr);
    assert.match(cli.stderr, /"code": "(DI-113|EUNSPECIFIED)"/);
  },

  async read(family) {
    const secrets = family === 'vor' ? vorSecrets() : {};
    const env = libraryEnvironment(secrets);
    const { sim, port } = await startSimulator(family);
    try {
      await withHost(env, async (host) => {
        if (!(await offersRead(host))) {
          console.log(`skipped: this build has no device read`);
          return;
        }
        const settings = JSON.parse(await host.NativeModules.SettingsModule.updateSettings(JSON.stringify({ comport: port })));
        assert.strictEqual(settings.comport, port);
        // The golden is the resolved text, laid out, or (".reject.json") the
        // rejection of a family whose read is not built yet.
        const resolvedFile = path.join(golden, `read-${family}.json`);
        let answer;
        if (writingGoldens || fs.existsSync(resolvedFile)) {
          answer = await host.NativeModules.ReactConnector.readDevice();
          expectGolden(resolvedFile, answer);
        } else {
          const expected = JSON.parse(fs.readFileSync(path.join(golden, `read-${family}.reject.json`), 'utf8'));
          await assert.rejects(host.NativeModules.ReactConnector.readDevice(), (e) => {
            assert.deepStrictEqual({ code: e.code, message: e.message, userInfo: e.userInfo }, expected);
            answer = JSON.stringify(e.userInfo);
            return true;
          });
        }
        // The newer-platform devices answer the command-line client the same text.
        if (family.startsWith('pelagon') && fs.existsSync(resolvedFile)) {
          const cli = spawnSync(exe('ostrel'), ['--local-dir', tempFolder(), 'read', '--port', port],
            { encoding: 'utf8', env });
          assert.strictEqual(cli.status, 0, cli.stderr);
          assert.strictEqual(cli.stdout.trim(), answer);
        }
        for (const secret of Object.values(secrets)) {
          assert.ok(!answer.includes(secret) && !host.stderr().includes(secret), 'a secret left the host');
        }
      });
    } finally {
      sim.kill('SIGTERM');
    }
  },

  // Hosts one after another, each hanging up before it has read its answers,
  // which then go out with nobody on the line, and the last one still on the
  // line reading nothing: SIGTERM still ends the simulator at once.
  async peers(family) {
    const { sim, port } = await startSimulator(family, ['--baud', '4000000']);
    const ended = new Promise((resolve) => sim.on('exit', (code, signal) => resolve({ code, signal })));
    // The transceiver answers each keep-alive (4B 01 0D) with three bytes.
    const asked = Buffer.from('4b010d'.repeat(20000), 'hex');
    const open = () => {
      const fd = fs.openSync(port, fs.constants.O_RDWR | fs.constants.O_NOCTTY);
      const line = new tty.ReadStream(fd);
      line.setRawMode(true);
      return { fd, line };
    };
    // The stream makes the descriptor non-blocking: write what the line takes,
    // until it takes no more.
    const ask = async (fd) => {
      for (let at = 0, refused = 0; at < asked.length && refused < 1000;) {
        try {
          at += fs.writeSync(fd, asked, at);
          refused = 0;
        } catch (e) {
          if (e.code !== 'EAGAIN') throw e;
          refused += 1;
          await new Promise((resolve) => setImmediate(resolve));
        }
      }
    };
    for (let peer = 0; peer < 3; peer += 1) {
      const { fd, line } = open();
      // The first answers show the simulator serves this peer; the rest may be
      // dropped once it stops reading, so waiting for more could last for ever.
      const heard = new Promise((resolve) => line.once('data', () => resolve()));
      await ask(fd);
      await heard;
      line.destroy();
      await new Promise((resolve) => line.once('close', resolve));
    }
    const { fd, line } = open();
    line.pause();
    await ask(fd);
    sim.kill('SIGTERM');
    // The bound is for a simulator that never ends.
    let timer;
    const late = new Promise((resolve) => { timer = setTimeout(() => resolve(null), 30000); });
    const end = await Promise.race([ended, late]);
    clearTimeout(timer);
    if (end === null) sim.kill('SIGKILL');
    line.destroy();
    assert.deepStrictEqual(end, { code: 0, signal: null }, 'ostrel-sim did not end on SIGTERM');
  },
};

runCase(cases);
