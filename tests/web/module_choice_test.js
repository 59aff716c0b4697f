// SPDX-License-Identifier: GPL-3.0-or-later
// The page's choice between its two modules (web/src/module_choice.js): the
// SIMD one where it validates and gives the known answer, else the portable
// one; the known answer is a vector of tests/data and both real modules give
// it. Run: node --test tests/web/module_choice_test.js (QUENDAVIR_WEB_BUILD
// names the page's build folder, build/web by default).
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const path = require("path");
const { quendavirApi } = require("../../web/src/module_api.js");
const { chooseModule, knownAnswerHolds, KNOWN_ANSWER } = require("../../web/src/module_choice.js");

const root = path.resolve(__dirname, "../..");
const build = process.env.QUENDAVIR_WEB_BUILD || path.join(root, "build/web");
const createQuendavirModule = require(path.join(build, "module/quendavir_module.js"));
const simd = fs.readFileSync(path.join(build, "module/quendavir_module.wasm"));
const portable = fs.readFileSync(path.join(build, "module-portable/quendavir_module.wasm"));
// Every module emscripten starts under node adds its own process listeners.
process.setMaxListeners(0);

// Starts a module from its bytes as the page does, noting which it was given.
function starter() {
  const started = [];
  const start = async (wasmBinary) => {
    started.push(wasmBinary === simd ? "simd" : "portable");
    const module = await createQuendavirModule({ wasmBinary, print() {}, printErr() {} });
    return { module, api: quendavirApi(module) };
  };
  return { start, started };
}

test("the known answer is a vector of tests/data, and both modules give it", async () => {
  const vectors = fs.readFileSync(path.join(root, "tests/data/envelope.jsonl"), "utf8").trim().split("\n").map(JSON.parse);
  assert.ok(
    vectors.some((v) => v.data === KNOWN_ANSWER.data && v.password === KNOWN_ANSWER.password &&
                        v.counter === KNOWN_ANSWER.counter && v.encoded === KNOWN_ANSWER.encoded),
  );
  assert.ok(KNOWN_ANSWER.counter > 100, "the search must run its lanes over some counters");
  const { start } = starter();
  for (const bytes of [simd, portable]) assert.ok(knownAnswerHolds((await start(bytes)).api));
  assert.notDeepStrictEqual(simd, portable);
});

// A module whose search is off by one counter, as an engine that computes
// SIMD wrongly would be; and one whose encoded text differs in a character.
function wrongly(started, { searchOff = 0, textOff = false }) {
  const { api } = started;
  return {
    ...started,
    api: {
      ...api,
      rangeJob(part, password) {
        const job = api.rangeJob(part, password);
        const search = (from, to) => {
          const outcome = job.search(from, to);
          return { ...outcome, passing: outcome.passing + searchOff };
        };
        return { ...job, search };
      },
      encode(...args) {
        const outcome = api.encode(...args);
        return textOff ? { ...outcome, text: outcome.text.slice(0, -1) + "?" } : outcome;
      },
    },
  };
}

test("the choice: SIMD where it validates and answers, else the portable module", async () => {
  const cases = [
    { name: "SIMD runs here (node)", want: "simd", started: ["simd"] },
    { name: "?module=portable", forced: "portable", want: "portable", started: ["portable"] },
    { name: "an engine without SIMD", validate: () => false, want: "portable", started: ["portable"] },
    { name: "SIMD that cannot start", simdStart: () => Promise.reject(new Error("CompileError")), want: "portable", started: ["portable"] },
    { name: "SIMD that searches wrongly", simdWrong: { searchOff: 1 }, want: "portable", started: ["simd", "portable"] },
    { name: "SIMD that encodes wrongly", simdWrong: { textOff: true }, want: "portable", started: ["simd", "portable"] },
  ];
  for (const c of cases) {
    const { start, started } = starter();
    const chosen = await chooseModule({
      simd,
      portable: () => portable,
      forced: c.forced,
      validate: c.validate,
      start: async (bytes) => {
        if (bytes === simd && c.simdStart) return c.simdStart();
        const module = await start(bytes);
        return bytes === simd && c.simdWrong ? wrongly(module, c.simdWrong) : module;
      },
    });
    assert.strictEqual(chosen.kind, c.want, c.name);
    // The bytes the workers get are the chosen module's.
    assert.strictEqual(chosen.wasm, c.want === "simd" ? simd : portable, c.name);
    assert.deepStrictEqual(started, c.started, c.name);
    // The chosen module converts.
    assert.ok(chosen.api.useCodePage(1252));
    assert.strictEqual(chosen.api.decode(KNOWN_ANSWER.encoded, KNOWN_ANSWER.password, false).text, KNOWN_ANSWER.data);
  }
});

test("no module that gives the known answer: the page cannot start", async () => {
  const { start } = starter();
  await assert.rejects(
    chooseModule({ simd, portable: () => portable, validate: () => false, start: async (bytes) => wrongly(await start(bytes), { searchOff: -1 }) }),
    /wrong answer/,
  );
  await assert.rejects(
    chooseModule({ simd, portable: () => portable, start: () => Promise.reject(new Error("no WebAssembly here")) }),
    /no WebAssembly here/,
  );
});
