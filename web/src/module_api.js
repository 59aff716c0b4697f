// SPDX-License-Identifier: GPL-3.0-or-later
// The WebAssembly module's functions with JavaScript types, for the page, its
// workers and the node tests. Only strings and numbers cross here; every rule
// of the format is the library's. Buffers that held a password are wiped
// before they are freed.
"use strict";

// The most characters the page converts: the figure of the tool's 32 MiB
// input in ASCII, its most characters. A decode of that many takes some
// hundreds of megabytes in the module and the browser; far beyond it a tab
// runs out of memory.
const MAX_TEXT_LENGTH = 32 * 1024 * 1024;

function tooLongMessage(length) {
  const count = (n) => n.toLocaleString("en-US");
  return `The text holds ${count(length)} characters, more than ${count(MAX_TEXT_LENGTH)}, the most this page takes.`;
}

const OUT_OF_MEMORY_MESSAGE =
  "There is not enough memory to convert this text. Close other tabs or programs, or convert a shorter text.";

class OutOfMemoryError extends Error {
  constructor() {
    super(OUT_OF_MEMORY_MESSAGE);
    this.name = "OutOfMemoryError";
  }
}

// What went wrong, as a sentence for the message box. The module lets only
// its allocation failures escape as exceptions (everything else comes back
// as an outcome), and emscripten throws those as a bare number, the C++
// exception's address; the browser runs out as a RangeError (a buffer or a
// string it cannot make), emscripten as an abort naming OOM, and a worker
// that died of it reports only a message.
function describeFailure(error) {
  const text = String((error && error.message) || error);
  const outOfMemory =
    error instanceof OutOfMemoryError ||
    typeof error === "number" ||
    error instanceof RangeError ||
    /\bOOM\b|out of memory|allocation failed|Cannot enlarge memory|Invalid string length|RangeError/i.test(
      text,
    );
  return outOfMemory ? OUT_OF_MEMORY_MESSAGE : `The text could not be converted: ${text}`;
}

function quendavirApi(M) {
  const KINDS = ["converted", "cancelled", "notConnected", "failed"];

  function allocate(bytes) {
    const pointer = M._malloc(bytes);
    if (!pointer) throw new OutOfMemoryError();
    return pointer;
  }

  function copyIn(text) {
    const bytes = 2 * text.length + 2;
    const pointer = allocate(bytes);
    const units = M.HEAPU16;
    for (let i = 0; i < text.length; i++) units[(pointer >> 1) + i] = text.charCodeAt(i);
    return pointer;
  }

  // Copies a string into the module's memory as UTF-16 and calls f(pointer,
  // length); the copy is wiped and freed afterwards, whatever f does.
  function withText(text, f) {
    const pointer = copyIn(text);
    try {
      return f(pointer, text.length);
    } finally {
      M._qv_wipe_free(pointer, 2 * text.length + 2);
    }
  }

  // A module function that hands back an outcome: null from it means it ran
  // out of memory.
  function checked(outcome) {
    if (!outcome) throw new OutOfMemoryError();
    return outcome;
  }

  // One copy out of the module's memory, into a flat string.
  const utf16 = typeof TextDecoder === "function" ? new TextDecoder("utf-16le") : null;
  function readText(pointer, length) {
    const units = M.HEAPU16.subarray(pointer >> 1, (pointer >> 1) + length);
    if (utf16) return utf16.decode(units);
    let text = "";
    for (let i = 0; i < units.length; i += 8192) text += String.fromCharCode.apply(null, units.subarray(i, i + 8192));
    return text;
  }

  function readZeroEnded(pointer) {
    let end = pointer >> 1;
    while (M.HEAPU16[end] !== 0) end++;
    return readText(pointer, end - (pointer >> 1));
  }

  // Reads an outcome and frees it.
  function takeOutcome(outcome) {
    try {
      const result = {
        kind: KINDS[M._qv_outcome_kind(outcome)],
        text: readText(M._qv_outcome_text(outcome), M._qv_outcome_text_length(outcome)),
        message: readText(M._qv_outcome_message(outcome), M._qv_outcome_message_length(outcome)),
        pieces: M._qv_outcome_pieces(outcome),
      };
      result.note = readZeroEnded(M._qv_outcome_note(outcome));
      return result;
    } finally {
      M._qv_outcome_free(outcome);
    }
  }

  // A text over the limit is refused before any copy of it is made.
  function tooLong(text) {
    return text.length > MAX_TEXT_LENGTH ? { kind: "failed", message: tooLongMessage(text.length) } : null;
  }

  function convert(mode, text, password, boxText) {
    const refused = tooLong(text);
    if (refused) return refused;
    // The module takes over the text's buffer and frees it once it has its
    // own copy, so a long text is not held three times at once.
    const t = copyIn(text);
    let handedOver = false;
    try {
      return withText(password, (p, pl) => {
        handedOver = true;
        return takeOutcome(checked(M._qv_convert(mode, t, text.length, p, pl, boxText ? 1 : 0)));
      });
    } finally {
      // No room for the password's copy: the text was never handed over.
      if (!handedOver) M._qv_wipe_free(t, 2 * text.length + 2);
    }
  }

  return {
    searchLimit: M._qv_search_limit(),
    maxTextLength: MAX_TEXT_LENGTH,
    // The refusal of a text over the limit, or null.
    tooLong,
    codePages() {
      const pages = [];
      for (let i = 0; i < M._qv_code_page_count(); i++) pages.push(M._qv_code_page_at(i));
      return pages;
    },
    // The code page for a language tag such as "pl-PL" (ASCII).
    codePageForLanguage(tag) {
      const ascii = String(tag).replace(/[^\x20-\x7e]/g, "");
      const pointer = M._malloc(ascii.length + 1);
      for (let i = 0; i < ascii.length; i++) M.HEAPU8[pointer + i] = ascii.charCodeAt(i);
      M.HEAPU8[pointer + ascii.length] = 0;
      try {
        return M._qv_code_page_for_language(pointer);
      } finally {
        M._free(pointer);
      }
    },
    useCodePage(number) {
      return M._qv_use_code_page(number) === 1;
    },
    // Encodes a text area's text as the window encodes its box, the search
    // in this thread; boxText false takes and gives the cipher's texts as
    // they are (CR LF and lone CR or LF untouched).
    encode(text, password, boxText = true) {
      return convert(0, text, password, boxText);
    },
    decode(text, password, boxText = true) {
      return convert(1, text, password, boxText);
    },
    // The checks and the parts of an encoding that workers search; a failed
    // outcome ({kind, message}) when the text or password is refused.
    planEncode(text, password) {
      const refused = tooLong(text);
      if (refused) return refused;
      const plan = checked(withText(text, (t, tl) => withText(password, (p, pl) => M._qv_plan_encode(t, tl, p, pl))));
      if (M._qv_outcome_kind(plan) !== 0) return takeOutcome(plan);
      const whole = M._qv_plan_text(plan);
      const parts = [];
      for (let i = 0; i < M._qv_outcome_pieces(plan); i++)
        parts.push(readText(whole + 2 * M._qv_plan_part_start(plan, i), M._qv_plan_part_length(plan, i)));
      return {
        kind: "plan",
        parts,
        progress(part, tried, triedHere, seconds) {
          const text = readZeroEnded(M._qv_plan_progress(plan, part, tried, triedHere, seconds));
          return { text, share: M._qv_plan_progress_share() };
        },
        // counters: the smallest passing counter of each part, -1 where none passed.
        finish(counters) {
          const pointer = allocate(4 * counters.length + 4);
          counters.forEach((c, i) => (M.HEAP32[(pointer >> 2) + i] = c));
          try {
            return takeOutcome(checked(M._qv_finish_encode(plan, pointer)));
          } finally {
            M._free(pointer);
          }
        },
        free() {
          M._qv_outcome_free(plan);
        },
      };
    },
    // A worker's search of one part: ranges of counters in turn.
    rangeJob(part, password) {
      const job = withText(part, (t, tl) => withText(password, (p, pl) => M._qv_range_job(t, tl, p, pl)));
      if (!job) throw new Error("the part or the password is not in the code page");
      return {
        search(from, to) {
          const passing = M._qv_range_search(job, from, to);
          return { passing, tried: M._qv_range_tried(job) };
        },
        free() {
          M._qv_range_job_free(job);
        },
      };
    },
  };
}

if (typeof module !== "undefined") module.exports = { quendavirApi, describeFailure, OutOfMemoryError };
