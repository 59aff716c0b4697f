// SPDX-License-Identifier: GPL-3.0-or-later
// A worker with a module of its own (the page hands over the module's bytes):
// a search worker searches the counter ranges the page sends for one part at
// a time; the decode worker decodes, so that a long text leaves the page free
// to answer. The page ends a worker to cancel what it does.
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
      // A module that cannot start is told: a rejected promise here would
      // reach the page as no event at all, and the page would wait for ever.
      try {
        const module = await createQuendavirModule({ wasmBinary: message.wasm, print() {}, printErr() {} });
        api = quendavirApi(module);
        self.postMessage({ type: "ready" });
      } catch (error) {
        self.postMessage({ type: "failed", message: String((error && error.message) || error) });
      }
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
    case "decode":
      try {
        api.useCodePage(message.codePage);
        const outcome = api.decode(message.text, message.password);
        self.postMessage({ type: "decoded", outcome });
      } catch (error) {
        self.postMessage({ type: "decoded", outcome: { kind: "failed", message: api.describeFailure(error) } });
      }
      break;
  }
};
