// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the WebAssembly module under node as the page loads it: the module's
// bytes handed over, nothing fetched.
"use strict";
const fs = require("fs");
const path = require("path");
const { quendavirApi } = require("../../web/src/module_api.js");

async function loadModule(moduleDir) {
  const createQuendavirModule = require(path.resolve(moduleDir, "quendavir_module.js"));
  const wasmBinary = fs.readFileSync(path.resolve(moduleDir, "quendavir_module.wasm"));
  const M = await createQuendavirModule({ wasmBinary, print: () => {}, printErr: () => {} });
  return quendavirApi(M);
}

module.exports = { loadModule };
