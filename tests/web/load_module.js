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
  const api = quendavirApi(M);
  // The module's whole memory, for tests that look for what must not be left in it.
  api.memoryForTests = () => M.HEAPU8;
  // The allocator, for tests that leave the module short of memory.
  api.mallocForTests = (bytes) => M._malloc(bytes);
  api.freeForTests = (pointer) => M._free(pointer);
  return api;
}

module.exports = { loadModule };
