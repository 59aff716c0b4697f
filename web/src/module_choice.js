// SPDX-License-Identifier: GPL-3.0-or-later
// Which of the page's two modules runs: the one built with WebAssembly SIMD
// (the search's MD5 lanes vectorised) where the browser validates it and it
// gives a known answer at start, else the portable one. A browser without
// SIMD (Safari before 16.4, or one where it is turned off) refuses the SIMD
// module as invalid; the known answer guards against an engine that takes it
// and computes wrongly. The page hands the chosen module's bytes to its
// workers, so they run what the page runs.
"use strict";

// A vector of tests/data/envelope.jsonl (code page 1252; module_test.js checks
// that it is one): its first passing counter is 490, so the search runs its
// SIMD lanes over some hundreds of counters, and the encoded text checks the
// key stream as well; a few milliseconds at start.
const KNOWN_ANSWER = {
  data:
    "\u00f3\u00d6\u00c9\u0161p\u0161D\u001b8Y{n\u00de\u0152\n\u20ac\u0160\u2020\u00f2@\u00ce5\u00bf#\u00b9\u000f\u009d\u00e4CO&Hn\u00f7\u00ab\u00ba\u2022QO\u00c3\u00e1\u00cf<J\u0160\u2014\u0004\u0004C\u00c23\u00eb\u000f\u00dd\u00d8\u008d\u00bd\u00d1\u00cf\u00ec\u001b2\u00f1\u0013\u0000\u00158G\u00b6\u0160\u00b6\u00f2}z6\u00b7Q;\u0014\u00a0\u00d8\u00b1\u0081\u001c\u00de\u00d4\u00c0\u00b7\u2013\u00ae\u00e1yI\u001c\u00ae:X\u00f9\u00ae>\u000b\u00f5k\u00c4Y\u00cbt3\u007f\u00ab\u00a8}\u00ec\u00f1\u00bd\u00fcc\u00dd\u00e1\u00cc=\u00f9\u02c6@L\u0006\u00c0\u00d47\r&]\u00ea\u00c1\u201cON6\u201a\t\u00ed\u00cbt\u00c8\u0002\u007f\u00d8Q[\u00afz&RY\u00c0\u000bo\u00dax\u0014a'~\u00cb\u00ee<\u0018\u00c6-0\u00f5\u0017z\u0006\n\u0178\u00ee\u017d\u00d4UD\u00a2\u00e5\u00d5U\u00ca\u00c7f\u00fd\u017d\u00b8M\u201e\u008fY*\u00b8\u00acI\u201e\u201a\u0081\u00b2\u00c4\u017d\u00ef\u0006LB\u0081sd$e\u00dbzG\u00eb\u00c8d*'N\u001d\u000f\u00cf\u00c3\u00d5FB%{\u00c3G\u2019g\u00cb\u00b6[s\u02dcI\u00b2\u00fb\u2022-\u2122j\u00ed\u000b\u201d4\u00be\u00e3\u201a\u001d\u001a\u00a1QC49\u00de}j\u00cb>l\u00c4D\u201a\u0001=g\u00c1\u00f6v\u2030\u0013Uw\u00d2\u0152\u00d7\u00cc\u2039\u00fc2B_\b\u00e8\u0016\u00fam\u00c9\u00ac|0'\u0015\u00d8\u00e2`Xa\u00c5\u00b8dw\u00b8!\u00ae\u001a\u00ea\u0016ZK\u2019\u00f0\u0016!\u00ca/\u00cc\u0161\u00c9\u2030\u00b4\u00f0\u0019\u00f4\b\u00da\u203a\u00a2L\u017d!\u00b8\u00d4\u00c8\f:\u0012\u00073\u00aa\u00ac\u00bc\u0011\u00bd%\u00f8*\u00e4\u00ab\u0001R\u00a6\u00b8mJK7\u00ce\u00a2\u00d7\u00b8\u00ae\u2026\u00bc\u0013 ~\u2021\u00cb\u2018*&W\u02c6\u00d3*@\u0090\u2020xk2\u008d\u00f5\u0018\u0161h",
  password: "\u00b2pv",
  counter: 490,
  encoded:
    "ENCRYT]:\u00ca\u001b\u0178=%AM-u\u00ca\u017dxHKM\u000b\u00fct\u00d8\u00f6\u00a1\u008f\f\u02c6\u00d6AA\u00ea\u0005Z\u00f6\u00a7\u00a6J\u00a6\u00e3t\u00fe5^\u00a5UAyk\u00f4\u00e3\u00c0\u00d2N6E\u001f\u001d\u00f420l\u0153*~\u00a6\u00e4e&\u00df\u0152X-P;\u0015\u001b\u008f2f-\u00f6c\u00eb\u001b\u00d0\u00b1\u008f\u017e\u00fa4x\u00ddk\u00e8v\u00d4Hn\u00ebF\u00fc\u00d1\u0013\u00f4p\u00f4{\u2122\u00d9KPy8_;]\u00e4??I\u00a6\u00bc\u0152\u0153\b5h}\u00ac5\u0014\u0160\u00bbs\u00ac\u00b6\u00b4\u00ca\u00b1m[$)k\u00ba\bS?\u201d\u00d5\u00eaw\u008f\u00f7E\u00bcF\u0003\u000b\u00e4\u201a\u00ddg\u00e5@o7\u0016\u00bbxx\u00db\u0018\u00a3\u001ct:\u009d\u017d\u001c\u0007j\u00bbe-\u00f8\u017e\u00c9\u00d8W\u00ec\u00e3\u00be\u00cas\u20ac5\u0152\u0011\u0178s\u00bb\u00c4\u0018/l6<\u00b46iU@\u0152my\u00cc\u00b1\u0002\u0006W\u00da\u00faY\u00a2\u00cev.\u2022XC\u2020\u00cfI;\u00eb\u00e0\u201e\u00df\f(\u00ba\u00f3\u00b8\u00f8\u0004j?\u0001{\u02dc\u001e7\u203a\u008f\\\u00b1\u007f\u0081\u008f\u2013\u00f1\u00f5A>\u00a8\u0002\u00fc\u00fc\u00de\u20ac\u00f2\u00b1#8\u00d1\u00e4\u00b3\u0013v\u000bD'\u00ad \u00ce\u0160\u00ad\u001eD\u000b\u2039\u01784w\u008fR\u00e4\u00f1:\u00d9\u203a<3\u00d7pN;-\u00e1\u0160\u00b0[c\u00f3\u2021\u00d4\u0011\u00ec\u00b6\u00eda\u00d1\u02c6\u00b2\u00e7\u00b1\u00c7a/\u20ac\u0013\u00aaD\u00ab\u00c1\u00ef\u00f3x\u00ef\u2018e\u0019\u001d>\u00da\u00d1\u0007\u00ad\u001a\u0192\u00bfHb\u00d4,h\u2020\u0153\u00d4y\u00f0W\u00d0\u00cb\u00a1\\[|\u00ebd\u001cgG'J\u00fb\u0010\u0192]F\u001e9\u0002\u00ba\u009d\u00fd\u00ee\u00d0\u001f\"`\u00fe\u00cb\u00d26\u0006\u0160",
};

// True when the module searches and encodes the known vector as the library
// does everywhere else: its first passing counter, and the encoded text.
function knownAnswerHolds(api) {
  if (!api.useCodePage(1252)) return false;
  const job = api.rangeJob(KNOWN_ANSWER.data, KNOWN_ANSWER.password);
  let passing;
  try {
    passing = job.search(0, KNOWN_ANSWER.counter + 1).passing;
  } finally {
    job.free();
  }
  if (passing !== KNOWN_ANSWER.counter) return false;
  const encoded = api.encode(KNOWN_ANSWER.data, KNOWN_ANSWER.password, false);
  return encoded.kind === "converted" && encoded.text === KNOWN_ANSWER.encoded;
}

// Starts a module: start(bytes) resolves to {module, api}; simd is the SIMD
// module's bytes, portable() gives the portable one's (decoded from the page
// only where it runs); forced "portable" (the page's ?module=portable) skips
// the SIMD module. Resolves to {kind: "simd" or "portable", wasm,
// module, api}; rejects when the portable module cannot start or fails the
// known answer too, as then the page cannot run here.
async function chooseModule({ simd, portable, start, forced = "", validate = (bytes) => WebAssembly.validate(bytes) }) {
  if (forced !== "portable" && validate(simd)) {
    try {
      const started = await start(simd);
      if (knownAnswerHolds(started.api)) return { kind: "simd", wasm: simd, ...started };
    } catch {
      // A browser that validates the SIMD module yet cannot start it, or
      // whose module fails while giving the answer: the portable one may still run.
    }
  }
  const wasm = portable();
  const started = await start(wasm);
  if (!knownAnswerHolds(started.api)) throw new Error("the module gives a wrong answer in this browser");
  return { kind: "portable", wasm, ...started };
}

if (typeof module !== "undefined") module.exports = { chooseModule, knownAnswerHolds, KNOWN_ANSWER };
