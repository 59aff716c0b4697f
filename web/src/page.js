// SPDX-License-Identifier: GPL-3.0-or-later
// The page's window: the boxes, the mode, the button, the progress area and
// the messages, wired to the module (module_api.js). Encoding searches in Web
// Workers (counter_search.js, worker.js); decoding in a worker of its own, as
// a long text takes seconds and the page must answer Cancel meanwhile.
"use strict";

(async () => {
  const $ = (id) => document.getElementById(id);
  const txtEnc = $("txtEnc"), txtPass = $("txtPass"), txtDec = $("txtDec"), cmdGo = $("cmdGo");
  const options = [$("Option1_0"), $("Option1_1")], codepage = $("codepage"), lblHint = $("lblHint");
  const progress = $("progress"), progressBar = $("progressBar"), progressText = $("progressText");
  const rate = $("rate"), cancel = $("cancel"), copy = $("copy"), copied = $("copied");
  const openFile = $("openFile"), openFileInput = $("openFileInput"), opened = $("opened"), save = $("save");

  // The module this browser runs (module_choice.js): the SIMD one where it
  // validates and gives the known answer, else the portable one, whose bytes
  // the workers get too. quendavir.html?module=portable takes the portable
  // one wherever SIMD runs, so that the page's tests run it as well. Where
  // neither starts, the page stays as page.html shows it: the sentence that
  // the browser cannot run it, the boxes hidden.
  const bytes = (id) => Uint8Array.from(atob($(id).textContent.trim()), (c) => c.charCodeAt(0));
  const chosen = await chooseModule({
    simd: bytes("moduleWasm"),
    portable: () => bytes("moduleWasmPortable"),
    forced: new URLSearchParams(location.search).get("module") || "",
    start: async (wasmBinary) => {
      const module = await createQuendavirModule({ wasmBinary, print() {}, printErr() {} });
      return { module, api: quendavirApi(module) };
    },
  });
  const { wasm, api } = chosen;
  document.body.dataset.module = chosen.kind;
  const words = api.words;
  // The counters a search tries before it fails: the library's limit, or
  // fewer when the page's address asks for it (quendavir.html?searchLimit=N),
  // which the page's tests use to see a real search fail within a second
  // instead of the minutes that 99,999,999 counters take. Never more.
  const asked = Number(new URLSearchParams(location.search).get("searchLimit"));
  const searchLimit = Number.isInteger(asked) && asked > 0 ? Math.min(asked, api.searchLimit) : api.searchLimit;
  // Search workers: one per logical processor the browser reports. On a
  // machine of 2 cores WebKitGTK reports 4 and Chromium 2, and each searched
  // fastest so: WebKitGTK some 30 % faster with 4 than with 2, Chromium
  // mostly slower with 4 (bench/web/page_rate.py, docs/benchmarks.md), so
  // the figure is taken as told. quendavir.html?workers=N (1 to 16, each a
  // module of its own) sets the number, for that benchmark and the tests.
  const askedWorkers = Number(new URLSearchParams(location.search).get("workers"));
  const searchWorkers =
    Number.isInteger(askedWorkers) && askedWorkers > 0
      ? Math.min(askedWorkers, 16)
      : Math.max(1, navigator.hardwareConcurrency || 1);
  document.body.dataset.searchWorkers = String(searchWorkers);

  // ------------------------------------------------------------ words

  // Every word shown, the front's: labels name the controls (and so their
  // accessible names), titles and placeholders say what each does.
  function showWords() {
    $("intro").textContent = words.introduction;
    $("txtEncLabel").textContent = words.text;
    txtEnc.title = words.textDescription;
    $("txtPassLabel").textContent = words.password;
    $("txtPassDescription").textContent = words.passwordDescription;
    txtPass.maxLength = api.passwordLength;
    $("Frame1Legend").textContent = words.mode;
    options.forEach((option, index) => {
      // The access keys, Alt+E and Alt+D in English, are the words': the
      // letter the caption marks, underlined.
      const caption = words.modeCaption[index], accessKey = words.modeAccessKey[index];
      const shown = option.parentElement.querySelector(".caption");
      const at = accessKey ? caption.indexOf(accessKey) : -1;
      const key = document.createElement("u");
      key.textContent = accessKey;
      if (at < 0) shown.replaceChildren(caption);
      else shown.replaceChildren(caption.slice(0, at), key, caption.slice(at + accessKey.length));
      option.accessKey = accessKey.toLocaleLowerCase();
      option.title = words.modeDescription[index];
    });
    $("codepageLabel").textContent = words.codePage;
    codepage.title = words.codePageDescription;
    progressBar.max = api.progressSteps;
    cancel.textContent = words.cancel;
    $("txtDecLabel").textContent = words.result;
    txtDec.title = words.resultDescription;
    txtDec.placeholder = words.resultPlaceholder;
    copy.textContent = words.copyResult;
    openFile.textContent = words.openFile;
    openFile.title = words.openFileDescription;
    openFileInput.setAttribute("aria-label", words.openFile);
    save.textContent = words.saveResult;
    save.title = words.saveResultDescription;
    $("emptyText").textContent = words.emptyPasswordQuestion;
    for (const button of document.querySelectorAll("dialog .yes")) button.textContent = words.yes;
    for (const button of document.querySelectorAll("dialog .no")) button.textContent = words.no;
    for (const button of document.querySelectorAll("dialog .ok")) button.textContent = words.ok;
    $("languageLabel").textContent = words.language;
    showMode();
  }

  // The button's caption and what it does, and the upper box's placeholder, follow the mode.
  function showMode() {
    const index = options[1].checked ? 1 : 0;
    cmdGo.textContent = words.modeCaption[index];
    cmdGo.title = words.buttonDescription[index];
    txtEnc.placeholder = words.textPlaceholder[index];
  }
  showWords();

  // The code page: by the browser's language, by the rule the programs apply to the locale.
  // Each named by the script or languages it writes ("1251 Cyrillic"); the value stays the number.
  for (const number of api.codePages()) codepage.add(new Option(words.codePageNames[number], String(number)));
  codepage.value = String(api.codePageForLanguage(navigator.language || "C"));

  // ------------------------------------------------------------ language

  // The page speaks the first of the browser's languages it has a catalogue
  // for, else English; the list changes it. quendavir.html?lang=TAG asks for
  // one, as the page's tests do. The catalogues are built into the page from
  // the same ones the window and the tool read.
  const catalogues = JSON.parse($("catalogues").textContent);
  const languageList = $("language");
  for (const [tag, catalogue] of Object.entries(catalogues)) {
    const option = new Option(catalogue.name, tag);
    option.lang = tag.replace("_", "-"); // read out in its own language
    languageList.add(option);
  }

  // The catalogue for a BCP 47 tag: the same language and region, else the
  // same language ("pt-PT" takes "pt_BR", "iw" is Hebrew's old tag).
  function catalogueFor(tag) {
    const [language, region] = String(tag).toLowerCase().replace("iw", "he").split(/[-_]/);
    const tags = Object.keys(catalogues);
    return (
      tags.find((t) => t.toLowerCase() === (region ? `${language}_${region}` : language)) ||
      tags.find((t) => t.toLowerCase().split("_")[0] === language)
    );
  }

  function useLanguage(tag) {
    const catalogue = catalogues[tag];
    api.setLanguage(catalogue.words);
    document.documentElement.lang = tag.replace("_", "-");
    document.documentElement.dir = catalogue.dir;
    languageList.value = tag;
    showWords();
    for (const option of codepage.options) option.text = words.codePageNames[option.value];
  }

  const wanted = [new URLSearchParams(location.search).get("lang"), ...(navigator.languages || [navigator.language])];
  useLanguage(wanted.map(catalogueFor).find(Boolean) || "en");
  languageList.addEventListener("change", () => useLanguage(languageList.value));

  // ------------------------------------------------------------ workers

  let pool = null; // the running workers, made on first use and ended by Cancel
  let rangeId = 0;

  function workerSource() {
    return $("moduleScript").textContent + "\n" + $("workerScript").textContent;
  }

  function newWorkers(count) {
    const url = URL.createObjectURL(new Blob([workerSource()], { type: "text/javascript" }));
    const workers = [];
    try {
      for (let i = 0; i < count; i++) workers.push(new Worker(url));
    } finally {
      URL.revokeObjectURL(url);
    }
    return workers;
  }

  // Resolves once the worker's module is running; rejects when it cannot start.
  function startModule(worker) {
    return new Promise((resolve, reject) => {
      const started = (e) => {
        if (e.data.type !== "ready" && e.data.type !== "failed") return;
        worker.removeEventListener("message", started);
        if (e.data.type === "ready") resolve();
        else reject(new Error(e.data.message));
      };
      worker.addEventListener("message", started);
      worker.addEventListener("error", reject, { once: true });
      worker.postMessage({ type: "start", wasm });
    });
  }

  // The workers of a pool whose modules are starting, so that Cancel ends
  // them too, and the pool's start with them.
  let starting = null;

  async function startPool() {
    const workers = newWorkers(searchWorkers);
    const runners = workers.map((worker) => {
      const pending = new Map();
      let failed = null;
      const fail = (reason) => {
        failed = reason;
        for (const { reject } of pending.values()) reject(reason);
        pending.clear();
      };
      worker.onerror = (event) => fail(new Error(event.message || "a search worker failed"));
      worker.onmessage = (event) => {
        const reply = event.data;
        const waiting = pending.get(reply.id);
        if (!waiting) return;
        pending.delete(reply.id);
        waiting.resolve(reply);
      };
      return {
        worker,
        post: (message) => worker.postMessage(message),
        run(from, to) {
          if (failed) return Promise.reject(failed);
          const id = ++rangeId;
          return new Promise((resolve, reject) => {
            pending.set(id, { resolve, reject });
            worker.postMessage({ type: "range", id, from, to });
          });
        },
        end() {
          worker.terminate();
          fail(new Error("cancelled"));
        },
      };
    });
    let stop;
    const ended = new Promise((resolve, reject) => (stop = reject));
    starting = { runners, stop };
    try {
      await Promise.race([ended, Promise.all(runners.map((runner) => startModule(runner.worker)))]);
    } catch (error) {
      for (const runner of runners) runner.end();
      throw error;
    } finally {
      starting = null;
    }
    return runners;
  }

  function endPool() {
    if (pool) for (const runner of pool) runner.end();
    pool = null;
    if (starting) starting.stop(new Error("cancelled"));
  }

  // The decode worker, made on first use and kept between runs; ended by
  // Cancel, and after a long text, as a module's memory only ever grows.
  const KEEP_DECODER_BELOW = 1 << 20; // characters
  let decoder = null;

  function startDecoder() {
    const [worker] = newWorkers(1);
    let stop;
    const ended = new Promise((resolve, reject) => (stop = reject));
    ended.catch(() => {});
    const ready = startModule(worker);
    ready.catch(() => {}); // a failed start is reported by the decode that awaits it
    const decoded = (message) =>
      new Promise((resolve, reject) => {
        worker.onmessage = (event) => event.data.type === "decoded" && resolve(event.data.outcome);
        // A worker that dies (of memory, say) tells only a message.
        worker.onerror = (event) => reject(new Error(event.message || "the decode worker failed"));
        worker.postMessage({ type: "decode", ...message });
      });
    return {
      // Ending the worker, while its module starts or while it decodes, rejects.
      decode: (message) => Promise.race([ended, ready.then(() => decoded(message))]),
      end() {
        worker.terminate();
        stop(new Error("cancelled"));
      },
    };
  }

  function endDecoder() {
    if (decoder) decoder.end();
    decoder = null;
  }

  // ------------------------------------------------------------ running

  let busy = false;
  let cancelled = false;
  let lastResult = null; // the exact result, for Copy while the box shows it unchanged
  let lastMode = 0; // the mode that gave it, which names the file Save result writes

  function setBusy(value) {
    busy = value;
    // The boxes keep what was typed but take nothing new until the run has
    // ended (see the beforeinput listener below).
    for (const box of [txtEnc, txtDec, txtPass]) box.setAttribute("aria-readonly", String(value));
    cmdGo.disabled = value;
    for (const option of options) option.disabled = value;
    codepage.disabled = value;
    openFile.disabled = value;
    document.body.style.cursor = value ? "progress" : "";
  }

  // A box's direction, as dir="auto" would make it (see page.css): that of
  // its first letter, right to left for the scripts written so. Only letters
  // count: digits and punctuation go either way.
  const RIGHT_TO_LEFT =
    /[\p{Script=Hebrew}\p{Script=Arabic}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Samaritan}\p{Script=Mandaic}\p{Script=Adlam}]/u;
  function followDirection(box, text = box.value) {
    const first = /\p{L}/u.exec(text);
    // A box with no letter yet (its placeholder) reads as the page does.
    const direction = first ? (RIGHT_TO_LEFT.test(first[0]) ? "rtl" : "ltr") : document.documentElement.dir || "ltr";
    // Set only when it changes: a box laid out anew takes seconds for millions of characters.
    if (box.dir !== direction) box.dir = direction;
  }

  function showNote(note) {
    lblHint.textContent = note;
    lblHint.hidden = !note;
  }

  function showMessage(text) {
    $("messageText").textContent = text;
    $("message").showModal();
  }

  // A question (the dialog `name`Question) answered Yes or No; Escape answers
  // No. The focus starts on the default answer.
  function ask(name, question, defaultYes) {
    const dialog = $(`${name}Question`);
    if (question !== undefined) dialog.querySelector(".said").textContent = question;
    return new Promise((resolve) => {
      dialog.addEventListener("close", () => resolve(dialog.returnValue === "yes"), { once: true });
      dialog.returnValue = "no";
      dialog.showModal();
      dialog.querySelector(defaultYes ? ".yes" : ".no").focus();
    });
  }

  function showProgressText(plan, part, tried, triedHere, started) {
    const seconds = (performance.now() - started) / 1000;
    const shown = plan.progress(part, tried, triedHere, seconds);
    progressText.textContent = shown.text;
    progressBar.value = shown.steps;
    rate.textContent = shown.rate;
  }

  // The progress area while a text is decoded: no share to show, only Cancel.
  function showDecoding(length) {
    $("progressTitle").textContent = words.progressTitle[1];
    progressBar.removeAttribute("value");
    progressText.textContent = api.decodingProgressText(length);
    progress.hidden = false;
    cancel.focus();
  }

  async function decode(text, password) {
    if (!decoder) decoder = startDecoder();
    const delay = setTimeout(() => showDecoding(text.length), api.progressDelayMs);
    try {
      return await decoder.decode({ text, password, codePage: Number(codepage.value) });
    } catch (error) {
      if (cancelled) return { kind: "cancelled" };
      endDecoder();
      throw error;
    } finally {
      clearTimeout(delay);
      if (text.length >= KEEP_DECODER_BELOW) endDecoder();
    }
  }

  // The window's encoding, the search in workers; asPieces: the user chose
  // pieces after a single search failed.
  async function encode(text, password, asPieces) {
    const plan = api.planEncode(text, password, asPieces);
    if (plan.kind !== "plan") return plan;
    try {
      const started = performance.now();
      const counters = plan.parts.map(() => -1);
      let triedBefore = 0;
      let lastShown = 0;
      let part = 0;
      const delay = setTimeout(() => {
        $("progressTitle").textContent = words.progressTitle[0];
        progressBar.value = 0;
        // Until the first range is done, where it stands at the start.
        if (!progressText.textContent) showProgressText(plan, part, triedBefore, 0, started);
        progress.hidden = false;
        cancel.focus();
      }, api.progressDelayMs);
      try {
        for (; part < plan.parts.length; part++) {
          if (!pool) pool = await startPool();
          if (cancelled) return { kind: "cancelled" };
          for (const runner of pool) runner.post({ type: "job", codePage: Number(codepage.value), part: plan.parts[part], password });
          const search = new CounterSearch({
            limit: searchLimit,
            runners: pool,
            onProgress: (triedHere) => {
              const now = performance.now();
              if (now - lastShown < 100) return;
              lastShown = now;
              showProgressText(plan, part, triedBefore + triedHere, triedHere, started);
            },
          });
          const found = await search.run();
          for (const runner of pool) runner.post({ type: "end" });
          counters[part] = found.counter;
          triedBefore += found.tried;
          if (found.counter < 0) break; // as the window: the first piece that finds none ends it
        }
      } catch (error) {
        if (cancelled) return { kind: "cancelled" };
        throw error;
      } finally {
        clearTimeout(delay);
      }
      return plan.finish(counters);
    } finally {
      plan.free();
    }
  }

  // A press of the button, from the empty-password question to the result;
  // document.body.dataset.running tells tests (and styles) that one is under way.
  async function go() {
    if (busy || document.body.dataset.running === "true") return;
    document.body.dataset.running = "true";
    try {
      await run();
    } finally {
      document.body.dataset.running = "false";
    }
  }

  async function run() {
    const mode = options[1].checked ? 1 : 0;
    // A text past the limit is refused at once, before any copy of it.
    const refused = api.tooLong(txtEnc.value);
    if (refused) return showMessage(refused.message);
    if (mode === 0 && txtPass.value === "" && !(await ask("emptyPassword", undefined, false))) return;
    for (let asPieces = false; ; ) {
      const outcome = await runOnce(mode, asPieces);
      if (outcome.kind === "cancelled" || outcome.kind === "converted") return;
      // A failure that pieces or another code page would mend asks so (the
      // front's FollowUpQuestion, which tells the failure too); Yes runs
      // again that way, No leaves it there, as the window does.
      if (!outcome.question) return showMessage(outcome.message);
      const name = outcome.piecesWouldHelp ? "pieces" : "codePage";
      if (!(await ask(name, outcome.question, true))) return;
      if (outcome.piecesWouldHelp) asPieces = true;
      else codepage.value = String(outcome.codePageThatHolds);
    }
  }

  // One conversion of the boxes' texts; a result is shown here.
  async function runOnce(mode, asPieces) {
    const text = txtEnc.value;
    followDirection(txtEnc, text);
    // The note spoke of the lower box's last result; whatever this press brings, it no longer describes what comes next.
    showNote("");
    copied.textContent = "";
    progressText.textContent = "";
    setBusy(true);
    cancelled = false;
    let outcome;
    try {
      api.useCodePage(Number(codepage.value));
      outcome = mode === 0 ? await encode(text, txtPass.value, asPieces) : await decode(text, txtPass.value);
    } catch (error) {
      endPool();
      outcome = { kind: "failed", message: api.describeFailure(error) };
    } finally {
      progress.hidden = true;
      rate.textContent = "";
      setBusy(false);
    }
    // A failure's message, or the question it asks, is run()'s to show.
    if (outcome.kind === "converted") {
      lastResult = outcome.text;
      lastMode = mode;
      txtDec.value = outcome.text;
      followDirection(txtDec, outcome.text);
      showNote(outcome.note);
    }
    (mode === 0 && outcome.kind === "cancelled" ? txtEnc : cmdGo).focus();
    return outcome;
  }

  // ------------------------------------------------------------ wiring

  for (const option of options) option.addEventListener("change", showMode);
  cmdGo.addEventListener("click", go);
  txtPass.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      go();
    }
  });
  const cancelRun = () => {
    cancelled = true;
    endPool();
    endDecoder();
  };
  cancel.addEventListener("click", cancelRun);
  // Escape cancels a search or a decode, as in the window's progress dialog.
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && busy) cancelRun();
  });
  // Edits are refused one by one while a run is under way, rather than the
  // boxes turned read-only: that makes the browser lay a long text out anew,
  // at the start and again at Cancel (a tenth of a second and more for
  // millions of characters), which is just when the page must answer.
  for (const box of [txtEnc, txtDec, txtPass])
    box.addEventListener("beforeinput", (event) => {
      if (busy) event.preventDefault();
    });
  // Closing or reloading the page ends the workers with it, as Cancel does:
  // a page kept in the browser's history and shown again finds the run
  // cancelled, not failed.
  window.addEventListener("pagehide", cancelRun);
  // The controls hold the page's state: what a browser gives back on a reload
  // or on Back (the chosen radio, in Firefox even the disabled flags of a run
  // under way, and there possibly once this script has started) is taken as
  // it comes, and what the page shows with it, the button's caption, the
  // placeholder and which controls answer, is worked out from it at start and
  // whenever the page is shown again, never remembered apart from it. Turning
  // the giving back off (autocomplete="off") would need every such control
  // marked, and would lose the mode chosen on Back.
  const showState = () => {
    setBusy(busy);
    showMode();
    for (const box of [txtEnc, txtDec]) followDirection(box);
  };
  window.addEventListener("pageshow", showState);
  showState();
  txtDec.addEventListener("input", () => showNote(""));
  for (const box of [txtEnc, txtDec]) box.addEventListener("input", () => followDirection(box));
  // The box may have been edited; while it shows the result unchanged, the
  // result itself goes (to Copy and Save), every control character kept.
  const shownResult = () => (lastResult !== null && txtDec.value === lastResult ? lastResult : txtDec.value);
  copy.addEventListener("click", async () => {
    const text = shownResult();
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      txtDec.select();
      document.execCommand("copy");
    }
    copied.textContent = api.copiedNote(text.length);
  });

  // ------------------------------------------------------------ files

  // A file into the upper box, read by the front's rule (a UTF-16 mark, else
  // UTF-8, else the chosen code page's bytes) in the module; the note under
  // the box says how. Nothing is read while a run is under way, as the boxes
  // then take nothing new.
  async function openInto(file) {
    if (!file || busy) return;
    const tooLarge = api.fileTooLarge(file.name, file.size);
    if (tooLarge) return showMessage(tooLarge);
    let bytes, read;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      return showMessage(api.isOutOfMemory(error) ? words.outOfMemory : api.fileUnreadableMessage(file.name, error));
    }
    try {
      if (busy) return; // a run began while the file was read
      read = api.openFile(bytes, Number(codepage.value), file.name);
    } catch (error) {
      return showMessage(api.describeFailure(error));
    } finally {
      bytes.fill(0); // it may be a letter; the module wiped its own copy
    }
    const refused = api.tooLong(read.text);
    if (refused) return showMessage(refused.message);
    txtEnc.value = read.text;
    followDirection(txtEnc, read.text);
    opened.textContent = read.note;
  }

  openFile.addEventListener("click", () => openFileInput.click());
  openFileInput.addEventListener("change", async () => {
    const [file] = openFileInput.files;
    // Emptied, so that choosing the same file again reads it again.
    openFileInput.value = "";
    await openInto(file);
    txtEnc.focus();
  });
  const holdsFiles = (event) => event.dataTransfer && [...event.dataTransfer.types].includes("Files");
  txtEnc.addEventListener("dragover", (event) => {
    if (!holdsFiles(event)) return; // dragged text the box takes as it always does
    event.preventDefault();
    event.dataTransfer.dropEffect = busy ? "none" : "copy";
  });
  txtEnc.addEventListener("drop", (event) => {
    if (!holdsFiles(event)) return;
    event.preventDefault();
    openInto(event.dataTransfer.files[0]);
  });
  // A file dropped beside the box would make the browser open it in the
  // page's place, and what the boxes held would be lost.
  for (const type of ["dragover", "drop"])
    document.addEventListener(type, (event) => {
      if (holdsFiles(event) && !event.defaultPrevented) {
        event.preventDefault();
        if (type === "dragover") event.dataTransfer.dropEffect = "none";
      }
    });
  txtEnc.addEventListener("input", () => (opened.textContent = ""));

  // The result as a file made in the page (no request): UTF-8, line breaks as
  // CR LF (the front's FileOfBoxText), named after the mode that gave it. The
  // link's address is let go a minute later, or at the next save; a browser
  // that is still writing the file keeps what it needs.
  let savedUrl = null;
  save.addEventListener("click", () => {
    const text = shownResult();
    let bytes;
    try {
      bytes = api.fileOfBoxText(text);
    } catch (error) {
      return showMessage(api.describeFailure(error));
    }
    if (savedUrl) URL.revokeObjectURL(savedUrl);
    const url = (savedUrl = URL.createObjectURL(new Blob([bytes], { type: "text/plain;charset=utf-8" })));
    bytes.fill(0);
    setTimeout(() => {
      URL.revokeObjectURL(url);
      if (savedUrl === url) savedUrl = null;
    }, 60_000);
    const link = document.createElement("a");
    link.href = url;
    link.download = words.resultFileName[lastResult !== null && text === lastResult ? lastMode : options[1].checked ? 1 : 0];
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
  });

  $("pageNeedsBrowser").hidden = true;
  $("frmOsn").hidden = false;
  document.body.dataset.ready = "true";
})().catch((error) => {
  // The page cannot run here: page.html's sentence stays, and says so.
  document.body.dataset.ready = "failed";
  console.error(error);
});
