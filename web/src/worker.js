// SPDX-License-Identifier: GPL-3.0-or-later
// A search worker: a module of its own (the page hands over the module's
// bytes), searching the counter ranges the page sends for one part at a time.
// The page ends a worker to cancel its search.
"use strict";

let api = null;
let job = null;

function endJob() {
  if (job) job.free();
  job = null;
}

self.onmessage = async (event) => {
  const message = event.data;
  switch (message.type) {
    case "start": {
      const module = await createQuendavirModule({ wasmBinary: message.wasm, print() {}, printErr() {} });
      api = quendavirApi(module);
      self.postMessage({ type: "ready" });
      break;
    }
    case "job":
      endJob();
      api.useCodePage(message.codePage);
      job = api.rangeJob(message.part, message.password);
      break;
    case "range": {
      const outcome = job.search(message.from, message.to);
      self.postMessage({ type: "range", id: message.id, passing: outcome.passing, tried: outcome.tried });
      break;
    }
    case "end":
      endJob();
      break;
  }
};
