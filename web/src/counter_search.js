// SPDX-License-Identifier: GPL-3.0-or-later
// The counter search spread over workers that share no memory. Ranges of
// counters are handed out in increasing order; a worker searches its range
// up to the first passing counter. The search ends once no range below the
// best passing counter is unclaimed or running, so every counter below it has
// been tried and the result is the smallest passing counter, the one the
// library's own search (and so the tool) finds, whatever the number of
// workers and whatever order they finish in.
"use strict";

class CounterSearch {
  // runners: objects whose run(from, to) resolves to {passing, tried}, passing
  // -1 when no counter of from .. to - 1 passes. onProgress(tried) is called
  // after every range.
  constructor({ limit, runners, onProgress = () => {}, firstRange = 256, range = 8192 }) {
    this.limit = limit;
    this.runners = runners;
    this.onProgress = onProgress;
    this.firstRange = firstRange; // short texts pass within it
    this.range = range;
  }

  // Resolves to {counter, tried}: counter -1 when none below the limit
  // passes. Rejects when a runner does (a cancelled search).
  async run() {
    let next = 0;
    let best = this.limit;
    let tried = 0;
    const claim = () => {
      if (next >= this.limit || next >= best) return null;
      const from = next;
      next = Math.min(this.limit, from + (from === 0 ? this.firstRange : this.range));
      return [from, next];
    };
    const work = async (runner) => {
      for (let range = claim(); range; range = claim()) {
        const outcome = await runner.run(range[0], range[1]);
        tried += outcome.tried;
        if (outcome.passing >= 0 && outcome.passing < best) best = outcome.passing;
        this.onProgress(tried);
      }
    };
    await Promise.all(this.runners.map(work));
    return { counter: best < this.limit ? best : -1, tried };
  }
}

if (typeof module !== "undefined") module.exports = { CounterSearch };
