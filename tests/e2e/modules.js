// Every native module through the Node shim, against the simulated devices
// each is meant for, with the download folder chosen through the host's
// folder picker. Each case writes the ordered list of its calls, answers,
// events and files and compares it whole with its golden.
//   node modules.js CASE --bin DIR --golden DIR
// OSTREL_CAPTURE_WRITE=1 writes the goldens instead (review them before committing).
'use strict';

const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {
  golden, exe, tempFolder, startSimulator, libraryEnvironment, vorSecrets, withHost, runCase, expectGolden,
  EventDeadline,
} = require('./fixtures');

const EVENTS = ['quickReadUpdate', 'quickReadDetailsUpdate', 'endpointActivationStatus', 'forceRfStatus',
  'testActionStatus'];

// The deployment's secrets the actions need, as test values.
const SECRETS = {
  ...vorSecrets(),
  'VNK.IrCommand.ActionConfirmationCode': '0A1B2C3D',
  'VNK.IrValveHomingCommand.RehomeCode': '4E5F6A7B',
};

const BOM = Buffer.from([0xef, 0xbb, 0xbf]);
const LOG_LINE = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}: /;

// The calls of one host in order: each with its answer, the host's requests
// it caused and the events that came before its answer.
function recorder(host, quiet = []) {
  const entries = [];
  let events = [];
  for (const name of EVENTS.filter((e) => !quiet.includes(e))) {
    host.emitter.on(name, (text) => events.push({ [name]: text }));
  }
  const call = async (module, method, ...args) => {
    const asked = host.hostRequests().length;
    const entry = { call: `${module}.${method}` };
    if (args.length) entry.args = args;
    try {
      entry.resolved = await host.NativeModules[module][method](...args);
    } catch (e) {
      entry.rejected = { code: e.code, message: e.message, userInfo: e.userInfo };
    }
    const requests = host.hostRequests().slice(asked).map(({ type, id, ...members }) => members);
    if (requests.length) entry.hostRequests = requests;
    if (events.length) entry.events = events;
    events = [];
    entries.push(entry);
    return entry;
  };
  // A listener hook answers nothing; the call after it shows that the host went on.
  const hook = (module, method, arg) => {
    host.send({ type: 'call', id: 0, module, method, args: [arg] });
    entries.push({ call: `${module}.${method}`, args: [arg], void: true });
  };
  return { call, hook, note: (entry) => entries.push(entry), entries };
}

// A file as the user finds it: its byte-order mark apart, its text by lines.
function fileEntry(folder, name) {
  const bytes = fs.readFileSync(path.join(folder, name));
  const bom = bytes.subarray(0, 3).equals(BOM);
  return { file: name, bom, text: bytes.subarray(bom ? 3 : 0).toString('utf8') };
}

const started = new Date();
const version = `${fs.readFileSync(path.join(__dirname, '..', '..', 'CMakeLists.txt'), 'utf8')
  .match(/project\(ostrel VERSION (\d+\.\d+\.\d+)/)[1]}.0`;

// A text with what depends on the machine and the wall clock replaced:
// folders and ptys by their roles, today's date and times, the version.
function normalise(text, places) {
  // The longest first: /dev/pts/1 is also the start of /dev/pts/10.
  const longestFirst = Object.entries(places).sort(([, a], [, b]) => b.length - a.length);
  for (const [name, where] of longestFirst) {
    text = text.split(where).join(`<${name}>`);
    if (where.startsWith(os.tmpdir())) text = text.split(path.basename(where)).join(`<name of ${name}>`);
  }
  const days = new Set();
  for (const when of [started, new Date()]) {
    const pad = (n) => String(n).padStart(2, '0');
    days.add(`${when.getFullYear()}-${pad(when.getMonth() + 1)}-${pad(when.getDate())}`);
    days.add(when.toISOString().slice(0, 10));
  }
  for (const day of days) {
    const now = new RegExp(`${day}([T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?(Z|[+-]\\d{2}:?\\d{2})?)?`, 'g');
    text = text.replace(now, (all, time) => (time ? '<now>' : '<today>'));
  }
  return text.split(`"${version}"`).join('"<version>"');
}

// Texts of several lines are shown by lines, so that a golden reads as the
// front end sees it; every text is normalised.
const shown = (places) => (key, value) => {
  if (typeof value !== 'string') return value;
  const text = normalise(value, places);
  return text.includes('\n') ? { lines: text.split('\n') } : text;
};

function compare(name, entries, places) {
  expectGolden(path.join(golden, 'modules', `${name}.json`), JSON.stringify(entries, shown(places)));
}

// Runs body(record, places, picks, host) in one host, the simulated family
// behind its infrared head, the picker answered with picks.next (null
// cancels) and the clipboard taken; then compares the record with the golden.
async function session(name, body, { family, quiet = [] } = {}) {
  const places = { download: tempFolder() };
  const picks = { next: places.download };
  const onHostRequest = (request) => {
    if (request.kind === 'pickFolder') return { path: picks.next };
    return {};
  };
  const simulator = family ? await startSimulator(family) : null;
  try {
    await withHost(environment(), async (host, local) => {
      places.local = local;
      const record = recorder(host, quiet);
      if (simulator) {
        places.pty = simulator.port;
        await record.call('SettingsModule', 'updateSettings', JSON.stringify({ comport: simulator.port }));
      }
      await body(record, places, picks, host);
      compare(name, record.entries, places);
    }, { onHostRequest });
  } finally {
    if (simulator) simulator.sim.kill('SIGTERM');
  }
}

// The answers that list the machine's serial devices, its kernel or the
// program's folder: checked for their form, then those parts replaced.
function maskMachine(entry) {
  const answer = JSON.parse(entry.resolved);
  const indent = entry.resolved.includes('\n') ? 2 : 0;
  assert.strictEqual(JSON.stringify(answer, null, indent), entry.resolved);
  const devices = (list, keys) => {
    for (const device of list) assert.deepStrictEqual(Object.keys(device), keys);
    return '<the machine\'s serial devices>';
  };
  if (entry.call === 'ReactConnector.browseFiles') {
    // The program's own folder: its files and first-level folders.
    assert.ok(answer.files.includes('ostrel-host'));
    const bin = path.resolve(path.dirname(exe('ostrel-host')));
    for (const folder of answer.folders) assert.strictEqual(path.dirname(folder), bin);
    answer.files = '<the files of the program\'s folder>';
    answer.folders = '<the folders of the program\'s folder>';
  }
  if (answer.ports) answer.ports = devices(answer.ports, ['dev', 'port', 'description']);
  if (answer.Os) {
    const release = os.release().match(/^\d+(\.\d+){0,3}/)[0].split('.');
    while (release.length < 4) release.push('0');
    assert.strictEqual(answer.Os.Version, release.join('.'));
    answer.Os.Version = '<kernel>';
    answer.Os.Devices = devices(answer.Os.Devices, ['Id', 'Name', 'Kind', 'EnclosureLocation', 'Properties']);
    assert.strictEqual(answer.Package.InstalledLocation, path.resolve(path.dirname(exe('ostrel-host'))));
    answer.Package.InstalledLocation = '<bin>';
  }
  entry.resolved = JSON.stringify(answer, null, indent);
}

// The host's environment: the library settings, local time in UTC (the
// answers that hold local times then read alike everywhere) and, of the
// "OSTREL_" variables, only one of its own.
function environment() {
  const env = libraryEnvironment(SECRETS);
  for (const name of Object.keys(env)) if (name.startsWith('OSTREL_')) delete env[name];
  return { ...env, TZ: 'UTC', OSTREL_SAMPLE: 'for getVars' };
}

const pick = (record) => record.call('ReactConnector', 'pickDownloadDirectory');

// A device case: the calls fit for the family behind the head, in one host.
function device(family, body) {
  return () => session(family, body, { family });
}

// Reads the program data and writes it back as the screen would, unchanged.
async function reprogram(record) {
  const { resolved } = await record.call('ProgrammingModule', 'getProgramData');
  if (resolved !== undefined) await record.call('ProgrammingModule', 'setProgramData', resolved);
}

// Reads the active alarms and clears them: all those listed, or (a register) with the flags given.
async function alarms(record, request) {
  const { resolved } = await record.call('AlarmsModule', 'getActiveAlarms');
  if (resolved !== undefined) await record.call('AlarmsModule', 'clearAlarms', request || resolved);
}

// A data-log answer of thousands of intervals: its form checked, its reads
// shown by their count, first and last and a digest of them all.
function digestReads(entry) {
  const answer = JSON.parse(entry.resolved);
  assert.strictEqual(JSON.stringify(answer), entry.resolved);
  const { reads } = answer.Data;
  answer.Data.reads = {
    count: reads.length,
    first: reads[0],
    last: reads[reads.length - 1],
    sha256: crypto.createHash('sha256').update(JSON.stringify(reads)).digest('hex'),
  };
  entry.resolved = JSON.stringify(answer);
}

const MODES = ['operatingModeStart', 'operatingModeStop', 'operatingModePause', 'operatingModeActivate',
  'operatingModeHibernate', 'operatingModeTestMode'];

// The files of a folder, by name, as the user finds them.
function noteFolder(record, folder) {
  for (const name of fs.readdirSync(folder).sort()) {
    if (fs.statSync(path.join(folder, name)).isFile()) record.note(fileEntry(folder, name));
  }
}

const cases = {
  // What needs neither a device nor a folder.
  async local() {
    await session('local', async (record) => {
      await record.call('SettingsModule', 'getSettings');
      await record.call('SettingsModule', 'updateSettings', '{"comportDescr":"IR head","zelRfComport":""}');
      await record.call('SettingsModule', 'updateFeatureFlags', '{"devMode":true}');
      await record.call('SettingsModule', 'refreshSettings');
      for (const [method, args] of [
        ['getBillingUnitsValues', '{"MeterSize":4,"UnitOfMeasure":4}'],
        ['getBillingUnitsValues', '{"MeterSize":1,"UnitOfMeasure":4}'],
        ['getBillingUnitsValues', '{"MeterSize":"4","UnitOfMeasure":4}'],
        ['getMeter420Properties', '{"MeterSize":4,"UnitOfMeasure":2,"Target":{"Value":{"Value":100,"Unit":{"UnitCode":4}}}}'],
        ['getMeterPulsesProperties', '{"MeterSize":4,"UnitOfMeasure":0,"Target":{"Value":{"Value":10,"Unit":{"UnitCode":4}}}}'],
        ['getMeterPulseWidthProperties',
          '{"MeterSize":4,"UnitOfMeasure":4,"Target":{"Value":{"Value":50,"Unit":{"UnitCode":4}}},"0045-05":{"Value":{"Value":100}}}'],
        ['getMeterPulseWidthMax',
          '{"MeterSize":4,"0030-07":{"Value":{"Value":4}},"Item":{"Value":{"Value":"100"}},"Target":{"Value":{"Value":50}}}'],
        ['getMeterPulseWidthMax', '{"MeterSize":4,"0030-07":{"Value":{"Value":4}},"Item":{"Value":{}}}'],
      ]) await record.call('ProgrammingModule', method, args);
      await record.call('DeviceModule', 'getDeviceList');
      maskMachine(await record.call('ComPortModule', 'getPorts'));
      maskMachine(await record.call('ReactConnector', 'getSupportInfo'));
      await record.call('ReactConnector', 'copyToClipboard', 'support text');
      await record.call('ReactConnector', 'checkForUpdates');
      await record.call('ReactConnector', 'getStoreInfo');
      await record.call('ReactConnector', 'cancel');
      record.hook('TestModule', 'addListener', 'unused');
      record.hook('TestModule', 'removeListeners', 1);
      await record.call('TestModule', 'getVars');
      await record.call('TestModule', 'getVarsWithDelay');
      await record.call('TestModule', 'getVarsThrows');
      record.hook('TestActionModule', 'addListener', 'testActionStatus');
      await record.call('TestActionModule', 'testAction');
      record.hook('TestActionModule', 'removeListeners', 1);
      await record.call('TestActionModule', 'testResponse', '{}');
      await record.call('TestActionModule', 'testUserStorageUnique', 'x');
      await record.call('QuickReadModule', 'startZel');
      await record.call('QuickReadModule', 'startVor');
      await record.call('QuickReadModule', 'quickReadDetails', '{"SerialNumber":65000123,"GetLocation":true}');
      await record.call('QuickReadModule', 'dataExtraction', '{"SerialNumber":65000123,"Days":2}');
      await record.call('FileSystemModule', 'getExternalStorageDirectory');
      await record.call('FileSystemModule', 'readFile', 'notes.txt');
    });
  },

  // Downloads, the application log and the files of the chosen folder.
  async folder() {
    await session('folder', async (record, places, picks) => {
      const { download, local } = places;
      await record.call('ReactConnector', 'downloadData', 'read.json', '{}');
      await record.call('ReactConnector', 'log', 'before a folder is chosen');
      await pick(record);
      await record.call('ReactConnector', 'downloadData', 'read.json', '{"first":1}');
      await record.call('ReactConnector', 'downloadData', 'read.json', '{"second":2}');
      await record.call('ReactConnector', 'downloadData', 'empty.txt', '');
      await record.call('ReactConnector', 'log', 'x');
      await record.call('ReactConnector', 'log', 'Grüße, second line');
      await record.call('TestActionModule', 'testUserStorageUnique', 'unused');
      await record.call('TestActionModule', 'testUserStorageUnique', 'unused');
      fs.mkdirSync(path.join(download, 'sub', 'deeper'), { recursive: true });
      fs.writeFileSync(path.join(download, 'sub', 'deeper', 'inner.txt'), 'inner text');
      await record.call('FileSystemModule', 'writeFile', 'notes.txt', 'first');
      await record.call('FileSystemModule', 'writeFile', 'notes.txt', 'Grüße\nzweite Zeile');
      for (const name of ['notes.txt', 'sub/deeper/inner.txt', 'sub', 'missing.txt', '../outside.txt']) {
        await record.call('FileSystemModule', 'readFile', name);
      }
      await record.call('FileSystemModule', 'getFileList');
      await record.call('FileSystemModule', 'getExternalStorageDirectory');
      maskMachine(await record.call('ReactConnector', 'browseFiles'));
      picks.next = null;
      await pick(record);
      await record.call('FileSystemModule', 'getExternalStorageDirectory');
      noteFolder(record, download);
      const logs = fs.readdirSync(local).filter((name) => name.startsWith('ost.'));
      for (const name of logs) record.note({ local: true, ...fileEntry(local, name) });
      for (const folder of [download, local]) {
        for (const name of fs.readdirSync(folder).filter((n) => /^ost\.\d{4}-\d{2}-\d{2}\.log$/.test(n))) {
          const lines = fileEntry(folder, name).text.split('\n');
          assert.strictEqual(lines.pop(), '', `${name} ends its last line`);
          for (const line of lines) assert.match(line, LOG_LINE);
        }
      }
    });
  },

  // The infrared head's network configuration, written into the head's folder.
  async head() {
    await session('head', async (record, places, picks) => {
      const head = tempFolder();
      places.head = head;
      picks.next = head;
      const config = '{"RAT":"CatM","CatMBand":"2,4","NBIoTBand":"20","RegionCode":"EU","Region":"Europe"}';
      const write = (json = config) => record.call('IrCommunicationDeviceModule', 'writeConfiguration', json);
      await write();
      for (const firmware of ['1.4.9', '1.5.0']) {
        fs.writeFileSync(path.join(head, 'Device_Info.txt'), `[Serial Number] 77\r\n[Firmware Version] ${firmware}\r\n`);
        await write();
      }
      record.note(fileEntry(head, 'network.cfg'));
      await write('{"RAT":"Cat\\nM"}');
      await write('{"RAT":7}');
      picks.next = null;
      await write();
      record.note(fileEntry(head, 'network.cfg'));
    });
  },

  zel: device('zel', async (record) => {
    await record.call('ReactConnector', 'readDevice');
    await record.call('ReactConnector', 'clockSync', '{}');
    await record.call('ReactConnector', 'highPower');
    await reprogram(record);
    for (const mode of MODES) await record.call('OperatingModeModule', mode);
  }),

  zelvalve: device('zelvalve', async (record) => {
    for (const method of ['openValve', 'partialValve', 'openValve', 'closeValve', 'rehomeValve', 'storageModeValve',
      'cancel']) await record.call('ReactConnector', method);
  }),

  vor: device('vor', async (record) => {
    await record.call('ReactConnector', 'highPower');
    await record.call('ReactConnector', 'deviceReset');
    await record.call('ProgrammingModule', 'getProgramData');
    await record.call('OperatingModeModule', 'operatingModeHibernate');
  }),

  lcd: device('lcd', async (record) => {
    await alarms(record, '{"Drissellcd":{"AlarmConfiguration":{"clearAlarms":0}}}');
    await record.call('MiscMeterModule', 'zeroTotalizer');
    await reprogram(record);
  }),

  pelagon: device('pelagon', async (record) => {
    await record.call('ReactConnector', 'deviceReset');
    digestReads(await record.call('ReactConnector', 'extractData', ''));
    digestReads(await record.call('ReactConnector', 'extractData', '{"interval":"30"}'));
    await record.call('ReactConnector', 'extractData', '{"interval":30}');
    await record.call('ReactConnector', 'cancel');
    await alarms(record);
    await record.call('MiscMeterModule', 'zeroTotalizer');
    await record.call('OperatingModeModule', 'operatingModeActivate');
    await record.call('OperatingModeModule', 'operatingModeTestMode');
    await reprogram(record);
  }),

  pelagonendpoint: device('pelagonendpoint', async (record, places) => {
    await record.call('EndpointActionsModule', 'endpointActivation');
    await pick(record);
    await record.call('EndpointActionsModule', 'endpointActivation');
    await record.call('EndpointActionsModule', 'forceRf');
    record.hook('EndpointActionsModule', 'addListener', 'endpointActivationStatus');
    record.hook('EndpointActionsModule', 'removeListeners', 1);
    await record.call('ReactConnector', 'clockSync', '');
    await alarms(record);
    await reprogram(record);
    noteFolder(record, places.download);
  }),

  pelagonvalve: device('pelagonvalve', async (record, places) => {
    await record.call('ReactConnector', 'forceRead', '');
    await record.call('ReactConnector', 'openValve');
    await record.call('ReactConnector', 'partialValve');
    await record.call('ReactConnector', 'cancel');
    await pick(record);
    await record.call('EndpointActionsModule', 'endpointActivation');
    noteFolder(record, places.download);
  }),

  // Radio quick reads: the Zel and the Vor listener on one transceiver, in
  // turn (it forwards broadcasts once the Zel listener has cleared its
  // queues), and a transceiver that does not answer.
  async xcvr() {
    const radios = { radio: await startSimulator('xcvr'), mute: await startSimulator('none') };
    try {
      await session('xcvr', async (record, places, picks, host) => {
        for (const [name, radio] of Object.entries(radios)) places[`${name} pty`] = radio.port;
        const heard = new Map();
        host.emitter.on('quickReadUpdate', (text) => {
          const items = JSON.parse(text);
          assert.ok(Array.isArray(items), `a batch is an array: ${text}`);
          for (const item of items) if (!heard.has(item.SerialNumber)) heard.set(item.SerialNumber, item);
        });
        // The first item heard of each endpoint asked for, waiting for them within a bound.
        const hear = async (serials) => {
          heard.clear();
          const until = Date.now() + EventDeadline;
          while (!serials.every((serial) => heard.has(serial)) && Date.now() < until) {
            await new Promise((resolve) => setTimeout(resolve, 50));
          }
          record.note({ heard: serials.map((serial) => heard.get(serial) || null) });
        };
        const route = ['65000123', '123456789', '149000000', '99999999', '71234567'];
        const port = radios.radio.port;
        await record.call('SettingsModule', 'updateSettings', JSON.stringify({ zelRfComport: port, vorRfComport: port }));
        await record.call('QuickReadModule', 'startZel');
        await hear(route);
        await record.call('QuickReadModule', 'clearBuffer');
        await record.call('QuickReadModule', 'quickReadDetails',
          '{"SerialNumber":65000123,"GetExtendedStatus":true,"GetFirmwareVersion":true,"GetLocation":true}');
        await record.call('QuickReadModule', 'quickReadDetails', '{"SerialNumber":65000123,"GetLocation":true}');
        const extraction = '{"SerialNumber":65000123,"Days":2}';
        await record.call('QuickReadModule', 'dataExtraction', extraction);
        await pick(record);
        await record.call('QuickReadModule', 'dataExtraction', '{"SerialNumber":0,"Days":2}');
        await record.call('QuickReadModule', 'dataExtraction', extraction);
        await record.call('QuickReadModule', 'stopZel');
        await record.call('QuickReadModule', 'clearBuffer');
        await record.call('QuickReadModule', 'startVor');
        await hear(['71234567']);
        // The port is the Vor listener's now.
        await record.call('QuickReadModule', 'startZel');
        await record.call('QuickReadModule', 'stopVor');
        await record.call('QuickReadModule', 'quickRead');
        record.hook('QuickReadModule', 'addListener', 'quickReadUpdate');
        record.hook('QuickReadModule', 'removeListeners', 0);
        await record.call('QuickReadModule', 'quickReadDetails', '{"SerialNumber":65000123}');
        await record.call('SettingsModule', 'updateSettings', JSON.stringify({ zelRfComport: radios.mute.port }));
        await record.call('QuickReadModule', 'startZel');
        await record.call('QuickReadModule', 'quickReadDetails', '{"SerialNumber":65000123}');
        await record.call('QuickReadModule', 'dataExtraction', extraction);
      }, { quiet: ['quickReadUpdate'] });
    } finally {
      for (const radio of Object.values(radios)) radio.sim.kill('SIGTERM');
    }
  },
};

runCase(cases);
