// A stand-in for the front end's native runtime: starts ostrel-host and
// offers NativeModules.X.method(...) promises and an event emitter over the
// child's standard input and output, one JSON object per line. The host's own
// requests ("hostRequest": a folder picker, the clipboard) are answered by
// options.onHostRequest(request), whose value (or promise) gives the members
// of the "hostResponse"; without it a picker is cancelled ("path": null).
'use strict';

const { spawn } = require('child_process');
const { EventEmitter } = require('events');
const readline = require('readline');

function startHost(hostPath, hostArgs = [], options = {}) {
  const child = spawn(hostPath, hostArgs, { stdio: ['pipe', 'pipe', 'pipe'], env: options.env || process.env });
  const emitter = new EventEmitter();
  const pending = new Map();
  const waiting = [];
  let nextId = 1;
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });

  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    const message = JSON.parse(line);
    switch (message.type) {
      case 'resolve':
      case 'reject': {
        const call = pending.get(message.id);
        if (!call) throw new Error(`answer to unknown call ${message.id}`);
        pending.delete(message.id);
        if (message.type === 'resolve') {
          call.resolve(message.value);
        } else {
          const error = new Error(message.message);
          error.code = message.code;
          error.userInfo = message.userInfo;
          call.reject(error);
        }
        break;
      }
      case 'event':
        emitter.emit(message.name, ...message.args);
        break;
      case 'hostRequest':
        answerHostRequest(message);
        break;
      case 'modules':
        waiting.shift()(message.modules);
        break;
      default:
        throw new Error(`unexpected line ${line}`);
    }
  });

  const send = (object) => child.stdin.write(JSON.stringify(object) + '\n');
  const hostRequests = [];
  const answerHostRequest = (request) => {
    hostRequests.push(request);
    const answer = options.onHostRequest ? options.onHostRequest(request) : { path: null };
    Promise.resolve(answer).then((members) => {
      if (!child.stdin.writable) return;
      send({ ...members, type: 'hostResponse', id: request.id });
    });
  };
  const call = (module, method, args) => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    send({ type: 'call', id, module, method, args });
  });
  const NativeModules = new Proxy({}, {
    get: (_, module) => new Proxy({}, { get: (__, method) => (...args) => call(module, method, args) }),
  });
  const describe = () => new Promise((resolve) => { waiting.push(resolve); send({ type: 'describe' }); });
  const close = () => new Promise((resolve) => {
    child.on('close', (code) => resolve({ code, stderr }));
    child.stdin.end();
  });
  return { NativeModules, emitter, describe, close, send, stderr: () => stderr, hostRequests: () => hostRequests };
}

module.exports = { startHost };
