// SPDX-License-Identifier: GPL-3.0-or-later
// Firefox ESR driven over WebDriver BiDi by puppeteer-core, for the page's
// Python tests: Debian has no geckodriver, and Debian's selenium speaks only
// classic WebDriver. firefox_driver.py starts this script and writes one
// JSON request a line on its standard input ({id, op, ...}); each answer is
// one JSON line on standard output ({id, value} or {id, error: {kind,
// message}}), requests served one after the other. Elements are held here as
// handles and named to Python by number, as WebDriver names them by id.
//
// QUENDAVIR_WEB_DRIVERS names the folder whose node_modules holds
// puppeteer-core (installed by scripts/test-web from tests/web/package.json).
import {createRequire} from 'node:module';
import path from 'node:path';
import readline from 'node:readline';

const modules = process.env.QUENDAVIR_WEB_DRIVERS;
const puppeteer = createRequire(path.join(modules, 'package.json'))('puppeteer-core');

const browser = await puppeteer.launch({
  browser: 'firefox',
  executablePath: process.env.QUENDAVIR_FIREFOX || '/usr/bin/firefox-esr',
  headless: true,
  protocol: 'webDriverBiDi',
  extraPrefsFirefox: {
    // Lets the page's script read the clipboard back without the paste
    // menu Firefox shows a user: the copy test reads what Copy put there.
    'dom.events.testing.asyncClipboard': true,
    // A file the page saves goes into QUENDAVIR_DOWNLOADS without a question,
    // where the save test reads it back.
    ...(process.env.QUENDAVIR_DOWNLOADS && {
      'browser.download.folderList': 2,
      'browser.download.dir': process.env.QUENDAVIR_DOWNLOADS,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      // Else the downloads panel opens and keeps the focus: keys typed in
      // the tests that follow would reach nothing in the page.
      'browser.download.alwaysOpenPanel': false,
    }),
  },
});
const page = await browser.newPage();

const handles = new Map();  // number -> ElementHandle, for the page now open
let nextHandle = 1;
const consoleEntries = [];  // what the page logged, and its uncaught errors
const requestedUrls = [];

page.on('console', message => consoleEntries.push({level: message.type(), message: message.text()}));
page.on('pageerror', error => consoleEntries.push({level: 'error', message: String(error)}));
page.on('request', request => requestedUrls.push(request.url()));

function forgetHandles() {
  for (const handle of handles.values()) handle.dispose().catch(() => {});
  handles.clear();
}

function named(handle) {
  const number = nextHandle++;
  handles.set(number, handle);
  return number;
}

function handle(number) {
  const found = handles.get(number);
  if (!found) throw Object.assign(new Error(`no element ${number} in the page now open`), {kind: 'stale'});
  return found;
}

// Python's arguments with {element: n} in place of an element.
function fromPython(value) {
  if (Array.isArray(value)) return value.map(fromPython);
  if (value && typeof value === 'object') {
    if ('element' in value && Object.keys(value).length === 1) return handle(value.element);
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, fromPython(v)]));
  }
  return value;
}

// A script's result: JSON, or {element: n} for an element.
async function toPython(result) {
  const element = result.asElement();
  if (element) return {element: named(element)};
  const value = await result.jsonValue();
  await result.dispose();
  return value === undefined ? null : value;
}

// WebDriver's "execute script": the body runs as a function with the
// arguments in `arguments`; the asynchronous form gets a callback as the
// last one. The functions are made here, in node, and sent as source: the
// page's Content-Security-Policy forbids making them in the page.
function scriptFunction(body, asynchronous) {
  if (!asynchronous) return new Function(body);
  return new Function(`const args = Array.prototype.slice.call(arguments);
    return new Promise(resolve => { args.push(resolve); (function () {\n${body}\n}).apply(this, args); });`);
}

async function execute({script, args, asynchronous, timeout}) {
  const run = page.evaluateHandle(scriptFunction(script, asynchronous), ...fromPython(args));
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(Object.assign(new Error(`script timeout after ${timeout} ms`), {kind: 'timeout'})),
                       timeout);
  });
  try {
    return await toPython(await Promise.race([run, late]));
  } finally {
    clearTimeout(timer);
  }
}

// Keys as firefox_driver.py lists them: {text}, {press}, {down}, {up}.
async function keys(actions) {
  for (const action of actions) {
    if ('text' in action) await page.keyboard.type(action.text);
    if ('press' in action) await page.keyboard.press(action.press);
    if ('down' in action) await page.keyboard.down(action.down);
    if ('up' in action) await page.keyboard.up(action.up);
  }
}

// WebDriver's "element send keys": focus the element first unless it has
// it, with the caret after its text.
async function sendKeys({element, actions}) {
  const target = handle(element);
  await target.evaluate(e => {
    if (document.activeElement === e) return;
    e.focus();
    if (typeof e.setSelectionRange === 'function' && typeof e.value === 'string') {
      try {
        e.setSelectionRange(e.value.length, e.value.length);
      } catch {
        // an input type without a selection (a radio button, say)
      }
    }
  });
  await keys(actions);
}

// The accessible name Firefox's accessibility tree gives an element. BiDi
// has no command that reads a name, only a search for the nodes of a given
// name; so each name the element's markup could give (aria-labelledby,
// aria-label, its labels, a fieldset's legend, its own text, title,
// placeholder) is searched for in turn, and the first that finds this very
// element is its name. A name from anywhere else reads as "".
async function accessibleName({element}) {
  const target = handle(element);
  const candidates = await target.evaluate(e => {
    const squeeze = text => (text || '').replace(/\s+/g, ' ').trim();
    const referenced = (e.getAttribute('aria-labelledby') || '').split(/\s+/).filter(Boolean)
                         .map(id => document.getElementById(id)?.textContent || '').join(' ');
    const legend = e.tagName === 'FIELDSET' ? e.querySelector(':scope > legend')?.textContent : '';
    const labels = e.labels ? [...e.labels].map(l => l.textContent).join(' ') : '';
    return [...new Set([referenced, e.getAttribute('aria-label'), labels, legend, e.innerText, e.textContent,
                        e.getAttribute('title'), e.getAttribute('placeholder'), e.value].map(squeeze))]
        .filter(Boolean);
  });
  const own = target.remoteValue().sharedId;
  const root = await page.evaluateHandle(() => document.documentElement);
  try {
    for (const name of candidates) {
      const nodes = await page.mainFrame().locateNodes(root, {type: 'accessibility', value: {name}});
      if (nodes.some(node => node.sharedId === own)) return name;
    }
    return '';
  } finally {
    await root.dispose();
  }
}

async function find({by, value}) {
  let found;
  if (by === 'id') {
    const single = await page.evaluateHandle(id => document.getElementById(id), value);
    found = single.asElement() ? [single] : [];
  } else if (by === 'css selector') {
    found = await page.$$(value);
  } else {
    throw Object.assign(new Error(`finding elements by ${by} is not supported here`), {kind: 'unsupported'});
  }
  return found.map(named);
}

// Navigations go to BiDi's own commands, which return once the document
// has loaded, as WebDriver's do: puppeteer's goto waits for a navigation
// event of its own, which it missed after a page came back from the cache.
const context = page.mainFrame().browsingContext;

const operations = {
  async get({url}) {
    forgetHandles();
    await context.navigate(url, 'complete');
  },
  async refresh() {
    forgetHandles();
    await context.reload({wait: 'complete'});
  },
  // Back in the history: a page Firefox shows again from its cache sends no
  // load event, so this waits for the traversal, then for a document loaded.
  async back() {
    forgetHandles();
    await context.traverseHistory(-1);
    const end = Date.now() + 30000;
    for (;;) {
      try {
        if (await page.evaluate(() => document.readyState) === 'complete') return;
      } catch {
        // the document went away in between
      }
      if (Date.now() > end) throw Object.assign(new Error('no page came back within 30 s'), {kind: 'timeout'});
      await new Promise(resolve => setTimeout(resolve, 50));
    }
  },
  url: () => page.url(),
  title: () => page.title(),
  version: () => browser.version(),
  execute,
  find,
  async active() {
    const active = await page.evaluateHandle(() => document.activeElement);
    return named(active.asElement());
  },
  click: ({element}) => handle(element).click(),
  sendKeys,
  keys: ({actions}) => keys(actions),
  accessibleName,
  // Selenium's text: what the page shows of the element, nothing when hidden.
  text: ({element}) => handle(element).evaluate(e => {
    if (!e.checkVisibility({visibilityProperty: true})) return '';
    return e.innerText.replace(/\u00a0/g, ' ').split('\n').map(line => line.replace(/^[ \t]+|[ \t]+$/g, ''))
        .join('\n').trim();
  }),
  displayed: ({element}) => handle(element).evaluate(
      e => e.checkVisibility({visibilityProperty: true, opacityProperty: true}) && e.getClientRects().length > 0),
  // Selenium's get_attribute: the property for the states a user changes, "true"
  // or null for a boolean attribute, else the attribute, else the property.
  attribute: ({element, name}) => handle(element).evaluate((e, name) => {
    const booleans = ['checked', 'selected', 'disabled', 'hidden', 'readonly', 'required', 'multiple', 'open'];
    if (name === 'value') return e.value ?? e.getAttribute('value');
    if (booleans.includes(name)) return (name in e ? Boolean(e[name === 'readonly' ? 'readOnly' : name]) : e.hasAttribute(name)) ? 'true' : null;
    if (e.hasAttribute(name)) return e.getAttribute(name);
    const property = e[name];
    return property === undefined || property === null || typeof property === 'object' ? null : String(property);
  }, name),
  domAttribute: ({element, name}) => handle(element).evaluate((e, name) => e.getAttribute(name), name),
  property: ({element, name}) => handle(element).evaluate((e, name) => {
    const property = e[name];
    return typeof property === 'object' && property !== null ? null : property ?? null;
  }, name),
  tagName: ({element}) => handle(element).evaluate(e => e.tagName.toLowerCase()),
  enabled: ({element}) => handle(element).evaluate(e => !e.matches(':disabled')),
  selected: ({element}) => handle(element).evaluate(e => Boolean(e.checked || e.selected)),
  clear: ({element}) => handle(element).evaluate(e => {
    e.value = '';
    e.dispatchEvent(new Event('input', {bubbles: true}));
    e.dispatchEvent(new Event('change', {bubbles: true}));
  }),
  rect: ({element}) => handle(element).evaluate(e => {
    const r = e.getBoundingClientRect();
    return {x: r.x + scrollX, y: r.y + scrollY, width: r.width, height: r.height};
  }),
  // A script run in every page opened from now on, before the page's own.
  beforeLoad: async ({source}) => (await page.evaluateOnNewDocument(source)).identifier,
  undoBeforeLoad: ({identifier}) => page.removeScriptToEvaluateOnNewDocument(identifier),
  viewport: ({width, height}) => page.setViewport({width, height}),
  screenshot: ({path}) => page.screenshot({path}),
  console: () => consoleEntries.splice(0),
  requests: () => requestedUrls.splice(0),
  async quit() {
    await browser.close();
    return null;
  },
};

const lines = readline.createInterface({input: process.stdin});
for await (const line of lines) {
  const request = JSON.parse(line);
  let answer;
  try {
    const value = await operations[request.op](request);
    answer = {id: request.id, value: value === undefined ? null : value};
  } catch (error) {
    answer = {id: request.id, error: {kind: error.kind || error.name || 'error', message: String(error.message || error)}};
  }
  process.stdout.write(JSON.stringify(answer) + '\n');
  if (request.op === 'quit') break;
}
await browser.close().catch(() => {});
