// SPDX-License-Identifier: GPL-3.0-or-later
// The WebAssembly module's functions with JavaScript types, for the page, its
// workers and the node tests. Only strings and numbers cross here; every rule
// of the format is the library's. Buffers that held a password are wiped
// before they are freed.
"use strict";

function quendavirApi(M) {
  const KINDS = ["converted", "cancelled", "notConnected", "failed"];

  // Copies a string into the module's memory as UTF-16 and calls f(pointer,
  // length); the copy is wiped and freed afterwards, whatever f does.
  function withText(text, f) {
    const bytes = 2 * text.length + 2;
    const pointer = M._malloc(bytes);
    const units = M.HEAPU16;
    for (let i = 0; i < text.length; i++) units[(pointer >> 1) + i] = text.charCodeAt(i);
    try {
      return f(pointer, text.length);
    } finally {
      M._qv_wipe_free(pointer, bytes);
    }
  }

  function readText(pointer, length) {
    const units = M.HEAPU16.subarray(pointer >> 1, (pointer >> 1) + length);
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

  function convert(mode, text, password, boxText) {
    return withText(text, (t, tl) =>
      withText(password, (p, pl) => takeOutcome(M._qv_convert(mode, t, tl, p, pl, boxText ? 1 : 0))),
    );
  }

  return {
    searchLimit: M._qv_search_limit(),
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
      const plan = withText(text, (t, tl) => withText(password, (p, pl) => M._qv_plan_encode(t, tl, p, pl)));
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
          const pointer = M._malloc(4 * counters.length + 4);
          counters.forEach((c, i) => (M.HEAP32[(pointer >> 2) + i] = c));
          try {
            return takeOutcome(M._qv_finish_encode(plan, pointer));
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

if (typeof module !== "undefined") module.exports = { quendavirApi };
