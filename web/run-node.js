// Runs a program of the browser build under node, on the host's files, for tests and checks:
//   NODE_PATH=/usr/share/nodejs node --no-experimental-fetch web/run-node.js build-web/tvkview.js ARGS...
// The program sees the host's tree under /host and starts in the directory node started in;
// its exit status is node's.
'use strict';
const path = require('path');

const [, , program, ...args] = process.argv;
const start = require(path.resolve(program));
start({
  noInitialRun: true,
  print: (text) => process.stdout.write(text + '\n'),
  printErr: (text) => process.stderr.write(text + '\n'),
}).then((m) => {
  m.FS.mkdir('/host');
  m.FS.mount(m.NODEFS, { root: '/' }, '/host');
  m.FS.chdir('/host' + process.cwd());
  m.callMain(args);
});
