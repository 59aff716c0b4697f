// SPDX-License-Identifier: GPL-3.0-or-later
// Counters per second of the WebAssembly module's search on one thread, as a
// page worker runs it; bench/range_rate.cpp measures the native search the
// same way. Usage: node range_rate.js MODULE_DIR [COUNTERS]. Prints
// {"counters": N, "seconds": S}.
"use strict";
const { loadModule } = require("../../tests/web/load_module.js");

(async () => {
  const api = await loadModule(process.argv[2]);
  const counters = Number(process.argv[3] || 2000000);
  let text = "";
  let state = 1;
  while (text.length < 1000) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    text += String.fromCharCode(97 + ((state >>> 16) % 26));
  }
  api.useCodePage(1252);
  const job = api.rangeJob(text, "benchmark");
  const range = 8192;
  // Warm-up, not timed: the engine compiles the module fast first and well
  // later, as a worker's long search gets it.
  for (let from = 0; from < 400000; from += range) job.search(from, from + range);
  const start = performance.now();
  let tried = 0;
  let from = 1000000;
  while (tried < counters) {
    const outcome = job.search(from, from + range);
    tried += outcome.tried;
    from = outcome.passing >= 0 ? outcome.passing + 1 : from + range;
  }
  const seconds = (performance.now() - start) / 1000;
  job.free();
  console.log(JSON.stringify({ counters: tried, seconds }));
})();
