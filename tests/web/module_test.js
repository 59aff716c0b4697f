// SPDX-License-Identifier: GPL-3.0-or-later
// The WebAssembly module under node: the known-answer vectors encode and
// decode byte for byte, the workers' way of encoding (ranges, smallest
// counter) gives the library's own result, the search's steps find the
// counter the format defines, long texts go as pieces and come
// back, refusals read as the window's and offer what would mend them (pieces,
// the code page that holds the text), the records and their kinds read back
// by the names the module gives, a text over the page's limit is refused,
// files open by the front's rule and save as UTF-8 with no copy left behind,
// and running out of memory reads as a sentence.
// Run: node --test tests/web/module_test.js (QUENDAVIR_WEB_MODULE names the
// module's build folder, build/web/module by default).
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const path = require("path");
const { loadModule } = require("./load_module.js");
const { CounterSearch } = require("../../web/src/counter_search.js");

const root = path.resolve(__dirname, "../..");
const moduleDir = process.env.QUENDAVIR_WEB_MODULE || path.join(root, "build/web/module");
const vectors = (name) =>
  fs.readFileSync(path.join(root, "tests/data", name), "utf8").trim().split("\n").map((line) => JSON.parse(line));

let api;
test.before(async () => {
  api = await loadModule(moduleDir);
});

// The page's encoding, with runners that search in this process and finish
// in a shuffled order, as workers of different speed would; `limit` the
// counters a search tries before it fails, as the page's ?searchLimit.
async function encodeAsThePageDoes(text, password, runnerCount = 3, { asPieces = false, limit } = {}) {
  const plan = api.planEncode(text, password, asPieces);
  if (plan.kind !== "plan") return plan;
  try {
    const counters = [];
    for (const part of plan.parts) {
      const job = api.rangeJob(part, password);
      let turn = 0;
      const runners = Array.from({ length: runnerCount }, () => ({
        run: (from, to) =>
          new Promise((resolve) => setTimeout(() => resolve(job.search(from, to)), (turn++ * 7) % 5)),
      }));
      const found = await new CounterSearch({ limit: limit || api.searchLimit, runners, range: 64 }).run();
      job.free();
      counters.push(found.counter);
      if (found.counter < 0) break; // as the page: the first part that finds none ends it
    }
    return plan.finish(counters);
  } finally {
    plan.free();
  }
}

test("known-answer vectors encode and decode byte for byte, in every code page", async () => {
  const cases = [...vectors("envelope.jsonl").map((v) => ({ ...v, codepage: 1252 })), ...vectors("envelope-codepages.jsonl")];
  assert.ok(cases.length > 50);
  for (const v of cases) {
    assert.ok(api.useCodePage(v.codepage));
    const encoded = api.encode(v.data, v.password, false);
    assert.strictEqual(encoded.kind, "converted", JSON.stringify(v));
    assert.strictEqual(encoded.text, v.encoded, `encode, counter ${v.counter}, code page ${v.codepage}`);
    const decoded = api.decode(v.encoded, v.password, false);
    assert.strictEqual(decoded.text, v.data, `decode, code page ${v.codepage}`);
  }
});

test("the workers' search finds the smallest counter: the vectors' encoded texts", async () => {
  for (const v of vectors("envelope.jsonl").filter((x) => !/[\r\n]/.test(x.data))) {
    api.useCodePage(1252);
    const encoded = await encodeAsThePageDoes(v.data, v.password);
    assert.strictEqual(encoded.text, v.encoded, `counter ${v.counter}`);
  }
});

test("texts whose first passing counter lies past the first ranges", async () => {
  api.useCodePage(1252);
  // About 1 in 540 counters passes for 400 characters: the winner lies
  // beyond the first ranges, which are 64 counters here.
  const text = "The quick brown fox jumps over the lazy dog. ".repeat(10).slice(0, 400);
  for (const password of ["one", "two", "three", "four"]) {
    const library = api.encode(text, password);
    const page = await encodeAsThePageDoes(text, password, 4);
    assert.strictEqual(page.text, library.text, password);
    assert.notStrictEqual(library.text.slice(0, 8), "ENCRYPT:", "counter 0 would not test the ranges");
  }
});

// The search's steps in the module (written out in WebAssembly in the module
// with SIMD) against the format worked out here with node's MD5: key text =
// password + the counter in decimal, RC4 key = the digest's first 5 bytes and
// 11 zeros, and a counter passes when no key-stream byte XOR the data is NUL,
// TAB, LF or CR. Short texts pass often, long ones seldom; ranges of every
// size, across 10, 100, 1,000 ... where a batch of counters ends early.
test("the search's steps find the counter the format defines, for short and long texts and any range", () => {
  const crypto = require("crypto");
  const passes = (data, password, counter) => {
    const digest = crypto.createHash("md5").update(password + counter).digest();
    const key = [...digest.subarray(0, 5), ...new Array(11).fill(0)];
    const s = Array.from({ length: 256 }, (_, i) => i);
    for (let i = 0, j = 0; i < 256; ++i) {
      j = (j + s[i] + key[i % 16]) & 255;
      [s[i], s[j]] = [s[j], s[i]];
    }
    for (let k = 0, i = 0, j = 0; k < data.length; ++k) {
      i = (i + 1) & 255;
      j = (j + s[i]) & 255;
      [s[i], s[j]] = [s[j], s[i]];
      if ([0, 9, 10, 13].includes(s[(s[i] + s[j]) & 255] ^ data.charCodeAt(k))) return false;
    }
    return true;
  };
  api.useCodePage(1252);
  let seed = 7;
  const random = (n) => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 8) % n;
  const printable = (length) => Array.from({ length }, () => String.fromCharCode(32 + random(95))).join("");
  let found = 0;
  let none = 0;
  for (let round = 0; round < 120; ++round) {
    const text = printable([0, 1, 2, 5, 20, 60, 150, 300][round % 8] + random(4));
    const password = printable(1 + random(12));
    const from = [0, 7, 95, 995, 9990, 99990, 9999998, random(5000000)][random(8)];
    const to = from + [1, 2, 3, 17, 64, 250][random(6)];
    let expected = -1;
    for (let counter = from; counter < to && expected < 0; ++counter) if (passes(text, password, counter)) expected = counter;
    const job = api.rangeJob(text, password);
    const outcome = job.search(from, to);
    job.free();
    const where = `round ${round}: ${text.length} characters, counters ${from} .. ${to - 1}`;
    assert.strictEqual(outcome.passing, expected, where);
    assert.strictEqual(outcome.tried, expected < 0 ? to - from : expected - from + 1, where);
    expected < 0 ? ++none : ++found;
  }
  assert.ok(found > 20 && none > 20, `${found} found, ${none} none`);
});

test("headers of any counter decode", () => {
  api.useCodePage(1252);
  for (const v of vectors("decode-any-header.jsonl")) assert.strictEqual(api.decode(v.encoded, v.password, false).text, v.data);
});

test("a long text goes as pieces, with the note, and comes back; the page's way gives the same bytes", async () => {
  api.useCodePage(1252);
  // Four lines of 768 characters: each part ends after a line (770 units
  // with CR LF), whose search expects some 185,000 counters, not the 3.7
  // million of a full 960-character part.
  const line = (i) => `Paragraph ${i}: a letter that goes on and on, café crème. `.repeat(20).slice(0, 768);
  const text = [0, 1, 2, 3].map(line).join("\n");
  const encoded = api.encode(text, "pieces-pw");
  assert.strictEqual(encoded.kind, "converted");
  assert.ok(encoded.pieces >= 4, `${encoded.pieces} pieces`);
  assert.match(encoded.note, new RegExp(`encoded as ${encoded.pieces} pieces`));
  assert.strictEqual(encoded.text.split("\n\n").length, encoded.pieces);
  const page = await encodeAsThePageDoes(text, "pieces-pw");
  assert.strictEqual(page.text, encoded.text);
  assert.strictEqual(page.pieces, encoded.pieces);
  const decoded = api.decode(encoded.text, "pieces-pw");
  assert.strictEqual(decoded.text, text);
  assert.strictEqual(decoded.note, "");
});

test("line breaks: a box's LF is enciphered as CR LF", () => {
  api.useCodePage(1252);
  const box = api.encode("a\nb", "pw");
  const raw = api.encode("a\r\nb", "pw", false);
  assert.strictEqual(box.text, raw.text);
  assert.strictEqual(api.decode(raw.text, "pw", false).text, "a\r\nb");
  assert.strictEqual(api.decode(raw.text, "pw").text, "a\nb");
});

test("refusals read as the window's, positions as the box shows them", async () => {
  api.useCodePage(1252);
  const cases = [
    [() => api.encode("ab\ncdЖ", "pw"), /"Ж" \(U\+0416\) at position 6, which cannot be written in code page 1252/],
    [() => encodeAsThePageDoes("ab\ncdЖ", "pw"), /"Ж" \(U\+0416\) at position 6/],
    [() => encodeAsThePageDoes("x".repeat(2500) + "Ж", "pw"), /at position 2501/],
    [() => api.encode("text", "pwЖ"), /password/i],
    [() => api.decode("short", "pw"), /too short/],
  ];
  for (const [run, message] of cases) {
    const outcome = await run();
    assert.strictEqual(outcome.kind, "failed");
    assert.match(outcome.message, message);
    assert.strictEqual(outcome.piecesWouldHelp, false);
  }
  assert.ok(api.useCodePage(1251));
  assert.strictEqual(api.decode(api.encode("Жук", "pw").text, "pw").text, "Жук");
});

// 1,190 characters in two lines: kept whole, its search may fail, and as
// pieces the lines are the parts. Under this password no counter below
// 100,000 passes for the whole text, while the pieces pass at 18,744 and 134,
// so a search cut at 50,000 fails at once (the full search of such a text
// fails about one time in two, after minutes), and the pieces still pass.
const sentence = (n) => "A letter that goes on, with café and crème, line by line. ".repeat(20).slice(0, n);
const MAY_FAIL_TEXT = sentence(780) + "\n" + sentence(409);
const MAY_FAIL_PASSWORD = "pieces-7";
const CUT_SEARCH = { limit: 50000 };

test("a failed single search of a text that pieces would split offers them, and pieces as chosen decode back", async () => {
  api.useCodePage(1252);
  const failed = await encodeAsThePageDoes(MAY_FAIL_TEXT, MAY_FAIL_PASSWORD, 3, CUT_SEARCH);
  assert.strictEqual(failed.kind, "failed");
  assert.strictEqual(failed.piecesWouldHelp, true);
  assert.match(failed.message, /^The text could not be encoded\./);
  assert.ok(failed.question.startsWith(failed.message + "\n\n"), failed.question);
  assert.match(failed.question, /Encode the text as pieces\?$/);

  const pieces = await encodeAsThePageDoes(MAY_FAIL_TEXT, MAY_FAIL_PASSWORD, 3, { ...CUT_SEARCH, asPieces: true });
  assert.strictEqual(pieces.kind, "converted", pieces.message);
  assert.strictEqual(pieces.pieces, 2);
  assert.match(pieces.note, /encoded as 2 pieces/);
  assert.strictEqual(api.decode(pieces.text, MAY_FAIL_PASSWORD).text, MAY_FAIL_TEXT);

  // Nothing to offer where pieces would not split the text, or were chosen.
  const cases = [
    ["a text of one part", "x".repeat(900), {}],
    ["pieces chosen", MAY_FAIL_TEXT, { asPieces: true }],
  ];
  for (const [name, text, options] of cases) {
    const plan = api.planEncode(text, MAY_FAIL_PASSWORD, options.asPieces);
    const outcome = plan.finish(plan.parts.map(() => -1));
    plan.free();
    assert.strictEqual(outcome.kind, "failed", name);
    assert.strictEqual(outcome.piecesWouldHelp, false, name);
    assert.strictEqual(outcome.question, "", name);
  }
});

test("the progress says a single search may fail from 1,100 characters, in the plan's own record", () => {
  api.useCodePage(1252);
  const mayFail = /may not fit one encoded text/;
  const plans = { 1099: api.planEncode("x".repeat(1099), "pw"), 1100: api.planEncode("x".repeat(1100), "pw"),
    asPieces: api.planEncode("x".repeat(1100), "pw", true) };
  try {
    // Asked in turn, each plan words its own search.
    const shown = Object.fromEntries(Object.entries(plans).map(([name, plan]) => [name, plan.progress(0, 5000, 5000, 2)]));
    assert.doesNotMatch(shown[1099].text, mayFail);
    assert.match(shown[1100].text, mayFail);
    assert.doesNotMatch(shown.asPieces.text, mayFail);
    assert.match(shown.asPieces.text, /^Looking .*\nPiece 1 of 2: 5,000 counters tried\./);
    assert.strictEqual(shown[1100].rate, "2,500 counters per second");
    for (const { steps } of Object.values(shown)) assert.ok(steps >= 0 && steps <= api.progressSteps, String(steps));
    assert.ok(plans.asPieces.progress(1, 4e6, 3e6, 2).steps > shown.asPieces.steps);
  } finally {
    Object.values(plans).forEach((plan) => plan.free());
  }
});

test("a character the code page lacks offers the code page that holds the text, encoding and decoding", async () => {
  api.useCodePage(1251);
  const cyrillic = "Привет,\nмир";
  const encoded = api.encode(cyrillic, "пароль");
  api.useCodePage(1252);
  const cases = [
    ["encode", () => api.encode(cyrillic, "пароль"), "encode"],
    ["the page's encode", () => encodeAsThePageDoes(cyrillic, "пароль"), "encode"],
    ["decode", () => api.decode(encoded.text, "пароль"), "decode"],
  ];
  for (const [name, run, verb] of cases) {
    const outcome = await run();
    assert.strictEqual(outcome.kind, "failed", name);
    assert.strictEqual(outcome.codePageThatHolds, 1251, name);
    assert.strictEqual(outcome.question, `${outcome.message}\n\nSwitch to code page 1251 and ${verb} the text again?`, name);
  }
  // A password's character, and a text no one code page holds: nothing to offer.
  for (const outcome of [api.encode("text", "пароль"), api.encode("Жα", "pw")]) {
    assert.strictEqual(outcome.codePageThatHolds, 0, outcome.message);
    assert.strictEqual(outcome.question, "");
  }
});

test("records are read by the names the module gives; every kind reads back", () => {
  const { records, kinds } = api.boundary;
  assert.deepStrictEqual(kinds, ["converted", "cancelled", "notConnected", "failed"]);
  for (const name of ["kind", "pieces", "piecesWouldHelp", "codePageThatHolds", "text", "message", "note", "question"])
    assert.ok(records.outcome.includes(name), name);
  for (const [layout, fields] of Object.entries(records)) assert.strictEqual(new Set(fields).size, fields.length, layout);
  kinds.forEach((name, value) => {
    const outcome = api.outcomeForTests(value);
    assert.strictEqual(outcome.kind, name);
    assert.strictEqual(outcome.text, `text ${value}`, name);
    assert.strictEqual(outcome.message, `message ${value}`, name);
    assert.strictEqual(outcome.pieces, value + 2, name);
    assert.strictEqual(outcome.piecesWouldHelp, value % 2 === 1, name);
    assert.strictEqual(outcome.codePageThatHolds, 1250 + value, name);
    // The note and the question are the front's, for the kinds that have them.
    assert.strictEqual(outcome.note !== "", name === "converted", name);
    assert.strictEqual(outcome.question !== "", name === "failed", name);
  });
});

test("the page's words are the front's", () => {
  const { words } = api;
  assert.strictEqual(words.password, "Password");
  assert.deepStrictEqual(words.modeCaption, ["Encode", "Decode"]);
  assert.strictEqual(words.passwordDescription, `At most ${api.passwordLength} characters. Enter encodes or decodes`);
  assert.match(words.emptyPasswordQuestion, /^The password is empty\.\n\n/);
  for (const [name, word] of Object.entries(words))
    for (const said of Array.isArray(word) ? word : typeof word === "object" ? Object.values(word) : [word])
      assert.ok(typeof said === "string" && said.length > 0, name);
  // A name for each code page the module takes, by its number.
  assert.deepStrictEqual(Object.keys(words.codePageNames).map(Number).sort((a, b) => a - b), api.codePages());
  assert.strictEqual(words.codePageNames[1255], "1255 Hebrew");
  assert.strictEqual(api.copiedNote(24), "Copied 24 characters.");
  assert.strictEqual(api.decodingProgressText(3145720), "Decoding 3,145,720 characters.\nCancel stops it and leaves the result as it was.");
});

test("a wrong password brings the window's note", () => {
  api.useCodePage(1252);
  const encoded = api.encode("A plain sentence of some length, to decode wrongly.", "right");
  const wrong = api.decode(encoded.text, "wrong");
  assert.strictEqual(wrong.kind, "converted");
  assert.strictEqual(wrong.note, "The password may be wrong, or this may not be an encoded text.");
});

test("the code page follows the language by the locale rule", () => {
  const cases = { "pl-PL": 1250, ru: 1251, "el-GR": 1253, "tr-TR": 1254, he: 1255, "ar-EG": 1256, lt: 1257,
    vi: 1258, th: 874, "en-US": 1252, "ja-JP": 1252, "zh-CN": 1252, "": 1252,
    // A script subtag says what a locale's modifier says.
    "sr-RS": 1251, "sr-Latn-RS": 1250, "az-Latn": 1254, "az-Cyrl-AZ": 1251, "uz-Cyrl": 1251 };
  for (const [tag, number] of Object.entries(cases)) assert.strictEqual(api.codePageForLanguage(tag), number, tag);
});

test("no copy of the password is left in the module's memory after a run", async () => {
  const find = (heap, bytes) => {
    outer: for (let i = 0; i + bytes.length <= heap.length; i++) {
      for (let j = 0; j < bytes.length; j++) if (heap[i + j] !== bytes[j]) continue outer;
      return i;
    }
    return -1;
  };
  const utf16 = (text) => [...text].flatMap((c) => [c.charCodeAt(0), 0]);
  api.useCodePage(1252);
  // The search finds what is there: code page 1252's table from byte 0x80
  // (U+20AC, U+0081, U+201A, U+0192), as the library holds it.
  assert.notStrictEqual(find(api.memoryForTests(), [0xac, 0x20, 0x81, 0x00, 0x1a, 0x20, 0x92, 0x01]), -1);
  const steps = {
    encode: (password) => api.encode("A text to encode for the check.", password),
    decode: (password) => api.decode("ENCRYPT:0123456789abcdef", password),
    "a worker's range": (password) => {
      const job = api.rangeJob("A text to encode for the check, the page's way.", password);
      job.search(0, 5000);
      job.free();
    },
    "the page's encoding": (password) => encodeAsThePageDoes("A text to encode for the check, the page's way.", password),
  };
  for (const password of ["Zq7#wipe-check-Xy-long", "Zq7#wc"]) {
    // The last characters: a freed block keeps them when the allocator has
    // written its own pointers over the first.
    const tail = password.slice(-12);
    for (const [name, step] of Object.entries(steps)) {
      await step(password);
      const heap = api.memoryForTests();
      assert.strictEqual(find(heap, [...tail].map((c) => c.charCodeAt(0))), -1, `${name}: code-page bytes of ${password}`);
      assert.strictEqual(find(heap, utf16(tail)), -1, `${name}: UTF-16 of ${password}`);
    }
  }
});

test("a file opens by the front's rule, a box saves as UTF-8 with CR LF, and neither leaves the text in memory", () => {
  const bytes = (...values) => Uint8Array.from(values);
  const cases = [
    // [bytes, code page, box text, how it was read]
    [bytes(0xcf, 0xf0, 0xe8, 0x0d, 0x0a, 0x00, 0x09), 1251, "При\n\0\t", "code page 1251 Cyrillic, as it is not UTF-8"],
    [bytes(0xfe, 0xff, 0x04, 0x16, 0x00, 0x0d), 1252, "Ж\n", "UTF-16 (big endian)"],
    [bytes(0xef, 0xbb, 0xbf, 0xc3, 0xa9, 0x0d), 1251, "é\n", "UTF-8"],
  ];
  for (const [file, codePage, text, readAs] of cases) {
    const opened = api.openFile(file, codePage, "a.txt");
    assert.deepStrictEqual(opened, { text, note: `Opened "a.txt": ${[...text].length} characters, read as ${readAs}.` });
  }
  assert.deepStrictEqual([...api.fileOfBoxText("a\nЖ\0\r")], [0x61, 0x0d, 0x0a, 0xd0, 0x96, 0x00, 0x0d, 0x0a]);
  assert.strictEqual(api.fileTooLarge("big.txt", api.maxFileBytes), null);
  assert.strictEqual(
    api.fileTooLarge("big.txt", api.maxFileBytes + 1),
    'The file "big.txt" holds 100,663,297 bytes, more than 100,663,296, the most this page opens.',
  );
  // A letter opened and saved leaves no copy of it behind, in any of its forms.
  const find = (heap, sought) => {
    outer: for (let i = 0; i + sought.length <= heap.length; i++) {
      for (let j = 0; j < sought.length; j++) if (heap[i + j] !== sought[j]) continue outer;
      return true;
    }
    return false;
  };
  const letter = "Zq7#a letter to nobody else";
  const tail = [...letter.slice(-12)].map((c) => c.charCodeAt(0));
  const steps = {
    opened: () => api.openFile(new TextEncoder().encode(letter), 1252, "letter.txt"),
    saved: () => api.fileOfBoxText(letter),
  };
  for (const [name, step] of Object.entries(steps)) {
    step();
    const heap = api.memoryForTests();
    assert.ok(!find(heap, tail), `${name}: its bytes`);
    assert.ok(!find(heap, tail.flatMap((c) => [c, 0])), `${name}: its UTF-16`);
  }
});

test("a text over the page's limit is refused at once, with the limit", () => {
  api.useCodePage(1252);
  const over = "ENCRYPT:" + "x".repeat(api.maxTextLength - 7);
  for (const run of [() => api.decode(over, "pw"), () => api.encode(over, "pw"), () => api.planEncode(over, "pw")]) {
    const outcome = run();
    assert.strictEqual(outcome.kind, "failed");
    assert.strictEqual(
      outcome.message,
      "The text holds 33,554,433 characters, more than 33,554,432, the most this page takes.",
    );
  }
});

const OUT_OF_MEMORY = /^There is not enough memory to convert this text\. Close other tabs or programs, or convert a shorter text\.$/;

test("a module out of memory says so in a sentence, and works again once memory is back", async () => {
  const short = await loadModule(moduleDir); // a module of its own, filled up here
  short.useCodePage(1252);
  const blocks = [];
  for (let block; (block = short.mallocForTests(16 << 20)); ) blocks.push(block);
  short.freeForTests(blocks.pop());
  short.freeForTests(blocks.pop());
  // 32 MiB free: 6 Mi characters fit in (12 MiB) but not the copies that
  // decoding makes; 20 Mi characters do not fit in at all.
  for (const length of [6 << 20, 20 << 20]) {
    let failure;
    try {
      const outcome = short.decode("ENCRYPT:" + "x".repeat(length), "pw");
      failure = outcome.kind === "failed" ? outcome.message : `converted ${outcome.text.length}`;
    } catch (error) {
      failure = short.describeFailure(error);
    }
    assert.match(failure, OUT_OF_MEMORY, `${length} characters`);
  }
  blocks.forEach(short.freeForTests);
  const text = "ENCRYPT:" + "x".repeat(6 << 20);
  const decoded = short.decode(text, "pw");
  assert.strictEqual(decoded.kind, "converted");
  api.useCodePage(1252);
  assert.ok(decoded.text === api.decode(text, "pw").text, "the same text as a module that never ran short");
});

test("failures from the browser or the module read as sentences", () => {
  const outOfMemory = [
    2105836496, // a C++ exception's address, as emscripten throws it
    new RangeError("Array buffer allocation failed"),
    new RangeError("Invalid string length"),
    new WebAssembly.RuntimeError("Aborted(OOM). Build with -s ASSERTIONS=1 for more info."),
    new Error("Uncaught RangeError: Array buffer allocation failed"), // a worker's error event
  ];
  for (const error of outOfMemory) assert.match(api.describeFailure(error), OUT_OF_MEMORY, String(error));
  assert.strictEqual(api.describeFailure(new Error("the decode worker failed")), "The text could not be converted: the decode worker failed");
});
