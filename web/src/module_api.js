// SPDX-License-Identifier: GPL-3.0-or-later
// The WebAssembly module's functions with JavaScript types, for the page, its
// workers and the node tests. Only strings and numbers cross here; every rule
// of the format is the library's, every word the front's. Each module call
// hands back one record of 32-bit fields whose names (and the outcome kinds'
// names) the module tells once, at start (qv_boundary): nothing here knows
// their order. Buffers that held a password are wiped before they are freed.
"use strict";

// The most characters the page converts: the figure of the tool's 32 MiB
// input in ASCII, its most characters. A decode of that many takes some
// hundreds of megabytes in the module and the browser; far beyond it a tab
// runs out of memory.
const MAX_TEXT_LENGTH = 32 * 1024 * 1024;

// The most bytes of a file the page opens: a UTF-16 unit takes at most three
// bytes of UTF-8 (two in UTF-16, one in a code page), so a larger file holds
// more characters than MAX_TEXT_LENGTH whatever it is; one below may too, and
// is refused as a text once read.
const MAX_FILE_BYTES = 3 * MAX_TEXT_LENGTH;

class OutOfMemoryError extends Error {
  constructor(message) {
    super(message);
    this.name = "OutOfMemoryError";
  }
}

// True for what running out of memory looks like from here. The module lets
// only its allocation failures escape as exceptions (everything else comes
// back as an outcome), and emscripten throws those as a bare number, the C++
// exception's address; the browser runs out as a RangeError (a buffer or a
// string it cannot make), emscripten as an abort naming OOM, and a worker
// that died of it reports only a message.
function isOutOfMemory(error) {
  const text = String((error && error.message) || error);
  return (
    error instanceof OutOfMemoryError ||
    typeof error === "number" ||
    error instanceof RangeError ||
    /\bOOM\b|out of memory|allocation failed|Cannot enlarge memory|Invalid string length|RangeError/i.test(text)
  );
}

function quendavirApi(M) {
  // UTF-8, zero-ended, as the module keeps its descriptions.
  function readZeroEnded(pointer) {
    let end = pointer;
    while (M.HEAPU8[end] !== 0) end++;
    const bytes = M.HEAPU8.subarray(pointer, end);
    if (typeof TextDecoder === "function") return new TextDecoder("utf-8").decode(bytes);
    return decodeURIComponent(Array.from(bytes, (b) => "%" + b.toString(16).padStart(2, "0")).join(""));
  }

  const boundary = JSON.parse(readZeroEnded(M._qv_boundary()));
  // Read now: when memory runs out, reading it then may fail as well.
  const words = JSON.parse(readZeroEnded(M._qv_words()));

  // A record's fields by the names the module gave, from its 32-bit block.
  function readRecord(layout, pointer) {
    const fields = {};
    const base = pointer >> 2;
    boundary.records[layout].forEach((name, i) => (fields[name] = M.HEAPU32[base + i]));
    return fields;
  }

  function allocate(bytes) {
    const pointer = M._malloc(bytes);
    if (!pointer) throw new OutOfMemoryError(words.outOfMemory);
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

  // A module function that hands back a record: null from it means it ran
  // out of memory.
  function checked(record) {
    if (!record) throw new OutOfMemoryError(words.outOfMemory);
    return record;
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

  // Reads an outcome record and frees it.
  function takeOutcome(pointer) {
    try {
      const r = readRecord("outcome", pointer);
      return {
        kind: boundary.kinds[r.kind],
        text: readText(r.text, r.textLength),
        message: readText(r.message, r.messageLength),
        note: readText(r.note, r.noteLength),
        question: readText(r.question, r.questionLength),
        pieces: r.pieces,
        piecesWouldHelp: r.piecesWouldHelp === 1,
        codePageThatHolds: r.codePageThatHolds,
      };
    } finally {
      M._qv_outcome_free(pointer);
    }
  }

  // Reads a sentence the module said and frees it.
  function takeSaid(pointer) {
    try {
      const r = readRecord("said", checked(pointer));
      return readText(r.text, r.textLength);
    } finally {
      M._qv_said_free(pointer);
    }
  }

  // A text over the limit is refused before any copy of it is made.
  function tooLong(text) {
    if (text.length <= MAX_TEXT_LENGTH) return null;
    return { kind: "failed", message: takeSaid(M._qv_too_long_message(text.length, MAX_TEXT_LENGTH)) };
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

  // Copies bytes into the module's memory and calls f(pointer, length); the
  // copy is wiped and freed afterwards, whatever f does.
  function withBytes(bytes, f) {
    const pointer = allocate(bytes.length + 1);
    M.HEAPU8.set(bytes, pointer);
    try {
      return f(pointer, bytes.length);
    } finally {
      M._qv_wipe_free(pointer, bytes.length + 1);
    }
  }

  return {
    searchLimit: boundary.searchLimit,
    maxTextLength: MAX_TEXT_LENGTH,
    // The front's figures: when progress shows, its steps, the password's most characters.
    progressDelayMs: boundary.progressDelayMs,
    progressSteps: boundary.progressSteps,
    passwordLength: boundary.passwordLength,
    // Every fixed word the page shows, the front's (qv_words).
    words,
    // The outcome kinds by value and each record's field names, as the module told them.
    boundary,
    // The refusal of a text over the limit, or null.
    tooLong,
    // Whether an error is the browser or the module running out of memory.
    isOutOfMemory,
    // What went wrong, as a sentence for the message box: running out of
    // memory in any of its guises, or else the error's own words.
    describeFailure(error) {
      if (isOutOfMemory(error)) return words.outOfMemory;
      const what = String((error && error.message) || error);
      try {
        return withText(what, (w, wl) => takeSaid(M._qv_conversion_failed_message(w, wl)));
      } catch (failure) {
        // Saying it needs memory too.
        if (isOutOfMemory(failure)) return words.outOfMemory;
        throw failure;
      }
    },
    decodingProgressText(length) {
      return takeSaid(M._qv_decoding_progress(length));
    },
    copiedNote(characters) {
      return takeSaid(M._qv_copied_note(characters));
    },
    maxFileBytes: MAX_FILE_BYTES,
    // The refusal of a file over MAX_FILE_BYTES, before it is read; or null.
    fileTooLarge(name, bytes) {
      if (bytes <= MAX_FILE_BYTES) return null;
      return withText(name, (n, nl) => takeSaid(M._qv_file_too_large_message(n, nl, bytes, MAX_FILE_BYTES)));
    },
    fileUnreadableMessage(name, error) {
      const what = String((error && error.message) || error);
      return withText(name, (n, nl) => withText(what, (w, wl) => takeSaid(M._qv_file_unreadable_message(n, nl, w, wl))));
    },
    // A file's bytes (a Uint8Array) as the upper box's text, read by the
    // front's rule with code page `codePage` for bytes that are neither UTF-8
    // nor UTF-16: {text, note}.
    openFile(bytes, codePage, name) {
      const pointer = checked(
        withBytes(bytes, (b, bl) => withText(name, (n, nl) => M._qv_open_file(b, bl, codePage, n, nl))),
      );
      try {
        const r = readRecord("opened", pointer);
        return { text: readText(r.text, r.textLength), note: readText(r.note, r.noteLength) };
      } finally {
        M._qv_opened_free(pointer);
      }
    },
    // A box's text as the file Save result writes (UTF-8, line breaks as CR LF): a Uint8Array of its own.
    fileOfBoxText(text) {
      const pointer = checked(withText(text, (t, tl) => M._qv_file_of_box_text(t, tl)));
      try {
        const r = readRecord("file", pointer);
        return M.HEAPU8.slice(r.bytes, r.bytes + r.byteCount);
      } finally {
        M._qv_file_free(pointer);
      }
    },
    codePages() {
      const pages = [];
      for (let i = 0; i < M._qv_code_page_count(); i++) pages.push(M._qv_code_page_at(i));
      return pages;
    },
    // The words from here on in the language of `catalogue` (English word ->
    // its translation; empty for English): the module's, and so `words`,
    // which is refreshed in place. False when memory ran out.
    setLanguage(catalogue) {
      const utf8 = new TextEncoder();
      const parts = [];
      for (const [english, translation] of Object.entries(catalogue || {}))
        parts.push(utf8.encode(english), [0], utf8.encode(translation), [0]);
      const bytes = parts.reduce((n, part) => n + part.length, 0);
      const pointer = allocate(Math.max(bytes, 1));
      try {
        let at = pointer;
        for (const part of parts) {
          M.HEAPU8.set(part, at);
          at += part.length;
        }
        if (!M._qv_set_language(pointer, bytes)) return false;
      } finally {
        M._free(pointer);
      }
      Object.assign(words, JSON.parse(readZeroEnded(M._qv_words())));
      return true;
    },
    // The code page for a language tag such as "pl-PL" (ASCII).
    codePageForLanguage(tag) {
      const ascii = String(tag).replace(/[^\x20-\x7e]/g, "");
      const pointer = allocate(ascii.length + 1);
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
    // outcome when the text or password is refused. asPieces: the user chose
    // pieces after a single search failed.
    planEncode(text, password, asPieces = false) {
      const refused = tooLong(text);
      if (refused) return refused;
      const pointer = checked(
        withText(text, (t, tl) => withText(password, (p, pl) => M._qv_plan_encode(t, tl, p, pl, asPieces ? 1 : 0))),
      );
      const plan = readRecord("plan", pointer);
      if (plan.refusal) {
        M._qv_plan_free(pointer);
        return takeOutcome(plan.refusal);
      }
      const parts = [];
      for (let i = 0; i < plan.parts; i++) {
        const start = M.HEAPU32[(plan.bounds >> 2) + 2 * i], length = M.HEAPU32[(plan.bounds >> 2) + 2 * i + 1];
        parts.push(readText(plan.text + 2 * start, length));
      }
      return {
        kind: "plan",
        parts,
        // Where the search stands: {text, steps (of progressSteps), rate}.
        progress(part, tried, triedHere, seconds) {
          const r = readRecord("progress", checked(M._qv_plan_progress(pointer, part, tried, triedHere, seconds)));
          return { text: readText(r.text, r.textLength), steps: r.steps, rate: readText(r.rate, r.rateLength) };
        },
        // counters: the smallest passing counter of each part, -1 where none passed.
        finish(counters) {
          const array = allocate(4 * counters.length + 4);
          counters.forEach((c, i) => (M.HEAP32[(array >> 2) + i] = c));
          try {
            return takeOutcome(checked(M._qv_finish_encode(pointer, array)));
          } finally {
            M._free(array);
          }
        },
        free() {
          M._qv_plan_free(pointer);
        },
      };
    },
    // An outcome of each kind whose fields say which it is (the module's
    // qv_outcome_for_tests), for the tests of this reader.
    outcomeForTests(kind) {
      return takeOutcome(checked(M._qv_outcome_for_tests(kind)));
    },
    // A worker's search of one part: ranges of counters in turn.
    rangeJob(part, password) {
      const job = withText(part, (t, tl) => withText(password, (p, pl) => M._qv_range_job(t, tl, p, pl)));
      if (!job) throw new Error("the part or the password is not in the code page");
      return {
        // {passing, tried}: passing -1 when no counter of from .. to - 1 passes.
        search(from, to) {
          const r = readRecord("range", M._qv_range_search(job, from, to));
          return { passing: r.found ? r.counter : -1, tried: r.tried };
        },
        free() {
          M._qv_range_job_free(job);
        },
      };
    },
  };
}

if (typeof module !== "undefined") module.exports = { quendavirApi, OutOfMemoryError };
