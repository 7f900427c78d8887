// Every native method once through `ostrel call`, the way README.md shows it:
// a fresh local folder, the simulator the method needs with its pty set as the
// port through SettingsModule.updateSettings, the download folder picked first
// where the method writes there, then the call as one process.
//   node call.js all|MODULE|method:MODULE.METHOD --bin DIR --golden DIR
'use strict';

const assert = require('assert');
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const {
  exe, tempFolder, startSimulator, libraryEnvironment, vorSecrets, runCase, childrenOf, EventDeadline,
} = require('./fixtures');

// What a deployment provides, test values of the simulators' own.
const env = {
  ...libraryEnvironment({ ...vorSecrets(), 'VNK.IrCommand.ActionConfirmationCode': '0A1B2C3D' }),
  OSTREL_CALL_CHECK: 'yes',
};

const then = (...calls) => calls.flatMap((call, i) => (i === 0 ? call : ['--then', ...call]));
const targeted = (range) => JSON.stringify({ MeterSize: 4, ...range });
const target = { Target: { Value: { Value: 30, Unit: { UnitCode: 4 } } } };
const withBom = (text) => Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(text)]);
const bytes = (folder, name) => fs.readFileSync(path.join(folder, name));
const filesIn = (folder) => fs.readdirSync(folder).sort();

// One row per method. words: what follows "call" (default: the method and
// args); sim and port: the simulator and the setting given its pty; folder:
// "downloads" picks the download folder first, "head" makes a head's folder;
// status, code: the exit status and the rejection's code; out: fragments of
// stdout (a string: exactly stdout); check: what the call left behind; until:
// the line the user waits for before stopping the host (see runUntil).
const rows = [
  // QuickReadModule: a transceiver broadcasting round five endpoints, the first 65000123.
  { call: 'QuickReadModule.quickRead', sim: 'xcvr', port: 'zelRfComport',
    words: ['--events', '--wait', String(EventDeadline), 'QuickReadModule.quickRead'],
    until: /"name":"quickReadUpdate"/,
    out: ['"status": "success"', /"name":"quickReadUpdate","args":\["\[\\n {2}\{\\n {4}\\"PacketReceived\\"/] },
  { call: 'QuickReadModule.clearBuffer', out: '{\n  "status": "success"\n}\n' },
  { call: 'QuickReadModule.startZel', sim: 'xcvr', port: 'zelRfComport',
    words: ['--events', '--wait', String(EventDeadline), 'QuickReadModule.startZel'],
    until: /\\"SerialNumber\\": \\"65000123\\"/,
    out: [/\\"SerialNumber\\": \\"65000123\\"/, /\\"CurrentReading\\": 424242/] },
  { call: 'QuickReadModule.stopZel', sim: 'xcvr', port: 'zelRfComport',
    words: then(['QuickReadModule.startZel'], ['QuickReadModule.stopZel']),
    out: '{\n  "status": "success"\n}\n'.repeat(2) },
  { call: 'QuickReadModule.startVor', sim: 'xcvr', port: 'vorRfComport', out: ['"status": "success"'] },
  { call: 'QuickReadModule.stopVor', sim: 'xcvr', port: 'vorRfComport',
    words: then(['QuickReadModule.startVor'], ['QuickReadModule.stopVor']),
    out: '{\n  "status": "success"\n}\n'.repeat(2) },
  { call: 'QuickReadModule.quickReadDetails', sim: 'xcvr', port: 'zelRfComport',
    words: ['--events', ...then(['QuickReadModule.startZel'],
      ['QuickReadModule.quickReadDetails', '{"SerialNumber":65000123,"GetLocation":true}'])],
    out: [/\\"Name\\": \\"Latitude\\",\\n {4}\\"Value\\": \\"45.123456\\"/, /\\"Value\\": \\"-93.654321\\"/],
    // The lines unread, then one event a line read; the answer follows the last.
    check: (c) => {
      assert.strictEqual(c.stdout.match(/"name":"quickReadDetailsUpdate"/g).length, 3);
      assert.ok(c.stdout.includes('"status": "success"', c.stdout.lastIndexOf('quickReadDetailsUpdate')));
    } },
  // The simulated endpoint keeps an hourly history of 91 days, 5 units an hour: every block asked is answered.
  { call: 'QuickReadModule.dataExtraction', sim: 'xcvr', port: 'zelRfComport', folder: 'downloads',
    words: then(['QuickReadModule.startZel'], ['QuickReadModule.dataExtraction', '{"SerialNumber":65000123,"Days":7}']),
    out: ['"Interval": 60,', '"consumption": 5,', '"SerialNumber": 65000123,\n  "Days": 7\n}'] },
  { call: 'QuickReadModule.removeListeners', args: ['1'], out: '' },
  { call: 'QuickReadModule.addListener', args: ['quickReadUpdate'], out: '' },

  { call: 'SettingsModule.getSettings', out: ['"comport": null', '"version": "0.1.0.0"'] },
  { call: 'SettingsModule.updateSettings', args: ['{"comport":"/dev/ttyUSB0"}'], out: ['"comport": "/dev/ttyUSB0"'] },
  { call: 'SettingsModule.refreshSettings', out: ['"name": "Production"'] },
  { call: 'SettingsModule.updateFeatureFlags', args: ['{"devMode":true}'],
    out: ['"devMode": true', '"expertMode": false'] },

  { call: 'ProgrammingModule.getProgramData', sim: 'zel', out: ['"Id":"0044-02","Value":"424242"'] },
  { call: 'ProgrammingModule.setProgramData', sim: 'pelagon',
    args: (c) => [c.answer('ProgrammingModule.getProgramData')], out: ['{"Status":"Success","Device":"Kavlo G2"'] },
  { call: 'ProgrammingModule.getBillingUnitsValues', args: [targeted({ UnitOfMeasure: 4 })],
    out: ['"Selections":[{"Description":"1,000,000","Value":6},', '{"Description":"1","Value":0}]'] },
  { call: 'ProgrammingModule.getMeter420Properties', args: [targeted({ UnitOfMeasure: 4, ...target })],
    out: ['"Value":30.0,"MinValue":9.0,"MaxValue":36.0,"DefaultValue":30.0'] },
  { call: 'ProgrammingModule.getMeterPulsesProperties',
    args: [targeted({ UnitOfMeasure: 0, Target: { Value: { Value: 10, Unit: { UnitCode: 4 } } } })],
    out: ['"Value":2.6417,'] },
  { call: 'ProgrammingModule.getMeterPulseWidthProperties',
    args: [targeted({ UnitOfMeasure: 4, ...target, '0045-05': { Value: { Value: 100 } } })],
    out: ['"MinValue":25,"MaxValue":10,"DefaultValue":35,"Unit":{"UnitName":"ms"'] },
  { call: 'ProgrammingModule.getMeterPulseWidthMax',
    args: [targeted({ '0030-07': { Value: { Value: 4 } }, Item: { Value: { Value: '100' } }, ...target })],
    out: ['{"MinValue":25,"MaxValue":10,"DefaultValue":35}'] },

  { call: 'TestActionModule.testUserStorageUnique', args: ['x'], folder: 'downloads', out: [/^\{"name":"[^"]+"\}\n$/],
    check: (c) => assert.deepStrictEqual(filesIn(c.dl), [JSON.parse(c.stdout).name]) },
  { call: 'TestActionModule.testAction', words: ['--events', 'TestActionModule.testAction'],
    out: [/^(\{"type":"event","name":"testActionStatus"[^\n]*\n){5}\{"data":"testing"\}\n$/] },
  { call: 'TestActionModule.testResponse', args: ['{}'], out: ['"status": "success"'] },
  { call: 'TestActionModule.removeListeners', args: ['1'], out: '' },
  { call: 'TestActionModule.addListener', args: ['testActionStatus'], out: '' },

  { call: 'ComPortModule.getPorts', sim: 'none', out: [(c) => `"currentPort": "${c.port}"`] },

  { call: 'IrCommunicationDeviceModule.writeConfiguration', folder: 'head',
    words: (c) => ['--pick', c.head, 'IrCommunicationDeviceModule.writeConfiguration',
      '{"RAT":"CatM","CatMBand":"2,4","NBIoTBand":"20","RegionCode":"EU"}'],
    out: '{\n  "Status": null\n}\n',
    check: (c) => assert.deepStrictEqual(bytes(c.head, 'network.cfg'),
      Buffer.from('RAT=CatM\nCatMBand=2,4\nNBIoTBand=20\nRegion=EU\n')) },

  { call: 'FileSystemModule.readFile', folder: 'downloads',
    args: (c) => { fs.writeFileSync(path.join(c.dl, 'notes.txt'), 'line one\n'); return ['notes.txt']; },
    out: 'line one\n\n' },
  { call: 'FileSystemModule.writeFile', folder: 'downloads', args: ['notes.txt', 'text'], out: 'success\n',
    check: (c) => assert.deepStrictEqual(bytes(c.dl, 'notes.txt'), withBom('text')) },
  { call: 'FileSystemModule.getFileList', folder: 'downloads',
    words: then(['FileSystemModule.writeFile', 'notes.txt', 'text'], ['FileSystemModule.getFileList']),
    out: 'success\n{\n  "files": [\n    "notes.txt"\n  ],\n  "folders": []\n}\n' },
  { call: 'FileSystemModule.getExternalStorageDirectory', folder: 'downloads', out: (c) => `${c.dl}\n` },

  { call: 'ReactConnector.pickDownloadDirectory',
    words: (c) => ['--pick', c.dl, 'ReactConnector.pickDownloadDirectory'],
    out: (c) => `{"downloadFolderToken":"${c.dl}","downloadFolderPath":"${c.dl}",`
      + `"downloadFolderName":"${path.basename(c.dl)}"}\n` },
  { call: 'ReactConnector.downloadData', folder: 'downloads', args: ['export.csv', 'a,b'],
    out: ['"Status":"OK","downloadFileName":"export.csv"'],
    check: (c) => assert.deepStrictEqual(bytes(c.dl, 'export.csv'), withBom('a,b')) },
  { call: 'ReactConnector.log',
    words: (c) => ['--pick', c.dl, ...then(['ReactConnector.pickDownloadDirectory'], ['ReactConnector.log', 'text'])],
    out: [/\n\{"Status":2,"Error":null\}\n$/],
    check: (c) => assert.match(bytes(c.dl, filesIn(c.dl)[0]).toString(),
      /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: text\r?\n$/) },
  { call: 'ReactConnector.getSupportInfo',
    out: ['"Package":{"DisplayName":"ostrel","Version":"0.1.0.0"', '"DeviceFamily":"Linux"'] },
  { call: 'ReactConnector.copyToClipboard', args: ['hello'], out: '{"Status":"OK"}\n' },
  { call: 'ReactConnector.checkForUpdates', out: ['{"hasUpdates":false,"productId":null,'] },
  { call: 'ReactConnector.getStoreInfo', status: 1, code: 'EUNSPECIFIED' },
  { call: 'ReactConnector.browseFiles', out: ['"ostrel-host"', '"folders":['] },
  { call: 'ReactConnector.readDevice', sim: 'zel',
    out: ['{"Value":"1234567","Units":null,"Name":"Endpoint.Parameter.Serial-Number"'] },
  { call: 'ReactConnector.cancel', status: 1, code: 'DI-114' },
  { call: 'ReactConnector.closeValve', sim: 'zelvalve',
    out: ['"Status":"Success","ProductCode":1280,"SerialNumber":9000123'] },
  { call: 'ReactConnector.partialValve', sim: 'zelvalve', out: ['"Status":"Success","ProductCode":1280'] },
  // The simulated valve starts open.
  { call: 'ReactConnector.openValve', sim: 'zelvalve', status: 1, code: 'DI-112' },
  { call: 'ReactConnector.rehomeValve', sim: 'zelvalve', out: ['"Status":"Success","ProductCode":1280'] },
  { call: 'ReactConnector.storageModeValve', sim: 'zelvalve', out: ['"Status":"Success","ProductCode":1280'] },
  { call: 'ReactConnector.extractData', sim: 'pelagon', args: ['{"interval":"30"}'],
    out: ['{"Name":"Serial Number","Value":"K23051877"}', '{"Name":"Intervals Extracted","Value":"720"}'] },
  { call: 'ReactConnector.forceRead', sim: 'pelagonvalve', out: ['"Status":"Success","Device":"Teskar Endpoint"'] },
  { call: 'ReactConnector.clockSync', sim: 'zel',
    out: ['{"Status":"Success","ProductCode":1024,"SerialNumber":1234567,"Error":null}'] },
  { call: 'ReactConnector.deviceReset', sim: 'pelagon', out: ['{"Status":"Success","Device":"Kavlo G2"'] },
  { call: 'ReactConnector.highPower', sim: 'vor', out: '{"Status":"Success","Error":null}\n' },

  { call: 'OperatingModeModule.operatingModeStart', sim: 'zel', out: ['"status": "success",\n  "productCode": 1024'] },
  { call: 'OperatingModeModule.operatingModeStop', sim: 'zel', out: ['"status": "success"'] },
  { call: 'OperatingModeModule.operatingModePause', sim: 'zel', out: ['"status": "success"'] },
  { call: 'OperatingModeModule.operatingModeActivate', sim: 'pelagon',
    out: ['"status": "success",\n  "device": "Kavlo G2"'] },
  { call: 'OperatingModeModule.operatingModeHibernate', sim: 'zel', out: ['"status": "success"'] },
  { call: 'OperatingModeModule.operatingModeTestMode', sim: 'zel', out: ['"status": "success"'] },

  { call: 'TestModule.getVars', out: '{"OSTREL_CALL_CHECK":"yes"}\n' },
  { call: 'TestModule.getVarsWithDelay', out: '{"OSTREL_CALL_CHECK":"yes"}\n' },
  { call: 'TestModule.getVarsThrows', status: 1, code: 'DI-103' },
  { call: 'TestModule.removeListeners', args: ['1'], out: '' },
  { call: 'TestModule.addListener', args: ['x'], out: '' },

  { call: 'MiscMeterModule.zeroTotalizer', sim: 'pelagon', out: ['"status": "success",\n  "device": "Kavlo G2"'] },

  { call: 'EndpointActionsModule.endpointActivation', sim: 'pelagonendpoint', folder: 'downloads',
    words: ['--events', 'EndpointActionsModule.endpointActivation'],
    out: ['"name":"endpointActivationStatus"', "The activation log file is 'ActivationLog.41000123."],
    check: (c) => assert.match(filesIn(c.dl).join(), /^ActivationLog\.41000123\.\d{4}-\d\d-\d\d\.log$/) },
  { call: 'EndpointActionsModule.forceRf', sim: 'pelagonendpoint', folder: 'downloads',
    words: ['--events', 'EndpointActionsModule.forceRf'], out: ['"name":"forceRfStatus"', '"status": "success"'],
    check: (c) => assert.match(filesIn(c.dl).join(), /^NetworkSession\.41000123\.\d{4}-\d\d-\d\d\.log$/) },
  { call: 'EndpointActionsModule.removeListeners', args: ['1'], out: '' },
  { call: 'EndpointActionsModule.addListener', args: ['forceRfStatus'], out: '' },

  { call: 'DeviceModule.getDeviceList', out: ['"Method": "readDevice"'] },

  { call: 'AlarmsModule.getActiveAlarms', sim: 'pelagon',
    out: ['{"Name":"Reverse Flow",', '"Method":"AlarmsModule.clearAlarms"'] },
  { call: 'AlarmsModule.clearAlarms', sim: 'pelagon', args: (c) => [c.answer('AlarmsModule.getActiveAlarms')],
    out: ['"status": "success",\n  "device": "Kavlo G2"'] },
];

// Runs `ostrel call WORDS` as a user watching its events does: once a line
// matching `until` is printed, the host is sent SIGTERM, which ends it (and
// the client after it) in order. The host is kept (--wait) until then, so the
// event is waited for, not a window that must happen to hold it.
function runUntil(args, until) {
  return new Promise((resolve, reject) => {
    const client = spawn(exe('ostrel'), args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    let stopped = false;
    client.on('error', reject);
    client.stderr.setEncoding('utf8').on('data', (chunk) => { stderr += chunk; });
    client.stdout.setEncoding('utf8').on('data', (chunk) => {
      stdout += chunk;
      if (stopped || !stdout.split('\n').slice(0, -1).some((line) => until.test(line))) return;
      stopped = true;
      for (const host of childrenOf(client.pid)) process.kill(host, 'SIGTERM');
    });
    client.on('close', (status, signal) => resolve({ status, signal, stdout, stderr }));
  });
}

async function runRow(row) {
  const local = tempFolder();
  const c = { dl: tempFolder(), head: tempFolder() };
  c.run = (words) => spawnSync(exe('ostrel'), ['--local-dir', local, 'call', ...words],
    { encoding: 'utf8', env, timeout: 120000 });
  // The resolved text of a call the user makes first, to hand on.
  c.answer = (call) => {
    const result = c.run([call]);
    assert.strictEqual(result.status, 0, `${call}: ${result.stderr}`);
    return result.stdout.trimEnd();
  };
  const sim = row.sim && await startSimulator(row.sim);
  try {
    if (sim) {
      c.port = sim.port;
      const set = c.run(['SettingsModule.updateSettings', JSON.stringify({ [row.port || 'comport']: sim.port })]);
      assert.strictEqual(set.status, 0, set.stderr);
    }
    if (row.folder === 'downloads') {
      const picked = c.run(['--pick', c.dl, 'ReactConnector.pickDownloadDirectory']);
      assert.strictEqual(picked.status, 0, picked.stderr);
    }
    if (row.folder === 'head') fs.writeFileSync(path.join(c.head, 'Device_Info.txt'), '[Firmware Version] 1.10\n');
    const args = typeof row.args === 'function' ? row.args(c) : row.args || [];
    const words = typeof row.words === 'function' ? row.words(c) : row.words || [row.call, ...args];
    const result = row.until
      ? await runUntil(['--local-dir', local, 'call', ...words], row.until) : c.run(words);
    c.stdout = result.stdout;
    const shown = `${row.call}: exit ${result.status}\nstdout: ${result.stdout}\nstderr: ${result.stderr}`;
    assert.strictEqual(result.status, row.status || 0, shown);
    if (row.code) assert.match(result.stderr, new RegExp(`^\\{\\n {2}"code": "${row.code}",`, 'm'), shown);
    const out = typeof row.out === 'function' ? row.out(c) : row.out;
    if (typeof out === 'string') assert.strictEqual(result.stdout, out, shown);
    for (const part of Array.isArray(out) ? out : []) {
      const wanted = typeof part === 'function' ? part(c) : part;
      if (wanted instanceof RegExp) assert.match(result.stdout, wanted, shown);
      else assert.ok(result.stdout.includes(wanted), `${shown}\nmissing: ${wanted}`);
    }
    if (row.check) row.check(c);
    const answer = (result.stdout + result.stderr).replace(/\s+/g, ' ').trim();
    console.log(`${row.call}: exit ${result.status} ${answer.slice(0, 160)}`);
  } finally {
    if (sim) sim.sim.kill('SIGTERM');
  }
}

// Every row runs; the failures are reported together.
async function runRows(selected) {
  assert.ok(selected.length > 0, 'no such rows');
  const failures = [];
  for (const row of selected) {
    try {
      await runRow(row);
    } catch (error) {
      failures.push(error.message);
    }
  }
  if (failures.length > 0) throw new Error(failures.join('\n\n'));
}

const modules = [...new Set(rows.map((row) => row.call.split('.')[0]))];
const cases = {
  all: () => runRows(rows),
  method: (call) => runRows(rows.filter((row) => row.call === call)),
  ...Object.fromEntries(modules.map((m) => [m, () => runRows(rows.filter((row) => row.call.startsWith(`${m}.`)))])),
};

runCase(cases);
