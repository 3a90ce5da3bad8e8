// Runs the core's property checks built for wasm32-wasi under node's WASI: node web_properties.cjs MODULE
// [INPUTS [SEED]]. MORVANE_KERNEL, when set, is passed on to choose the kernel the module runs.
'use strict';
const fs = require('node:fs');
const { WASI } = require('node:wasi');

const [file, ...args] = process.argv.slice(2);
const env = {};
if (process.env.MORVANE_KERNEL) {
  env.MORVANE_KERNEL = process.env.MORVANE_KERNEL;
}
const wasi = new WASI({ version: 'preview1', args: ['properties', ...args], env, returnOnExit: true });
WebAssembly.instantiate(fs.readFileSync(file), wasi.getImportObject())
  .then(({ instance }) => {
    process.exitCode = wasi.start(instance);
  })
  .catch((error) => {
    // A broken property aborts, which traps.
    console.error(`the checks stopped: ${error}`);
    process.exitCode = 1;
  });
