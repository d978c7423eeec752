// Opens the setup page in Debian's Chromium the way the shell shows it: served
// by the test's own server with the policy, the fake shell put in before the
// page's script, and the page's clock under the test's control (paused at T0
// when the page loads; time moves only through run()).
import { once } from "node:events";
import { createServer } from "node:http";
import { chromium } from "playwright-core";
import { installFakeShell } from "./fake-shell.js";
import { startServer } from "./server.mjs";

export const CHROMIUM = "/usr/bin/chromium";
export const T0 = Date.parse("2026-03-02T09:00:00Z");
const FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  // Pages of one site share a page process; see caseContext().
  "--process-per-site",
];

// One browser per test file. Playwright starts it with a fresh temporary
// profile (--user-data-dir) of its own and removes it on close.
export function launch() {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: FLAGS });
}

// The context that a browser's cases open their pages in, and a blank page in
// it that stays open as long as the browser. Every case's server is on
// 127.0.0.1, so with the blank page loaded from there each case's page joins
// its page process instead of starting one of its own, which was about half of
// the tier's browser work. The cases still share nothing a page keeps: each
// has a page (clock, scripts, media, focus) and a server (an origin, so
// storage and cache) of its own.
const casePages = new WeakMap();

async function openCasePages(browser) {
  const context = await browser.newContext({ viewport: { width: 760, height: 540 } });
  const blank = await context.newPage();
  const server = createServer((_, response) => response.end()).listen(0, "127.0.0.1");
  await once(server, "listening");
  await blank.goto(`http://127.0.0.1:${server.address().port}/`);
  server.close();
  return { context, blank };
}

function caseContext(browser) {
  if (!casePages.has(browser)) casePages.set(browser, openCasePages(browser));
  return casePages.get(browser);
}

// A page of no content for work of the test's own (reading pixels), in the
// shared page process.
export async function blankPage(browser) {
  return (await caseContext(browser)).blank;
}

export async function openSetup(browser, { server = {}, shell = {}, wait = true } = {}) {
  const srv = await startServer(server);
  const { context } = await caseContext(browser);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  // Installed a minute early and paused at T0, which real time cannot have passed yet.
  await page.clock.install({ time: T0 - 60_000 });
  await page.clock.pauseAt(T0);
  await page.addInitScript(installFakeShell, shell);
  await page.goto(`${srv.url}/index.html`, { waitUntil: wait ? "load" : "commit" });
  const setup = new SetupPage(page, srv, context, errors);
  if (wait) await setup.ready();
  return setup;
}

export class SetupPage {
  constructor(page, server, context, errors) {
    this.page = page;
    this.server = server;
    this.context = context;
    this.errors = errors;
  }

  async close() {
    await this.page.close();
    await this.server.close();
  }

  // The page's own script has run once `info` has been asked for.
  async ready() {
    await this.page.waitForFunction(() => window.__fake?.calls.some((c) => c.op === "invoke"));
  }

  run(ms) {
    return this.page.clock.runFor(ms);
  }

  async calls(op) {
    const all = await this.page.evaluate(() => window.__fake.calls);
    return (op ? all.filter((c) => c.op === op) : all).map((c) => ({ ...c, at: c.at - T0 }));
  }

  async invoked(command) {
    return (await this.calls("invoke")).filter((c) => c.arg === command).length;
  }

  emit(event, payload) {
    return this.page.evaluate(([e, p]) => window.__fake.emit(e, p), [event, payload]);
  }

  // Answers the oldest waiting call of a command, then lets the page react.
  async settle(command, ok, value = null) {
    await this.page.evaluate(([c, o, v]) => window.__fake.settle(c, o, v), [command, ok, value]);
    await this.page.evaluate(() => new Promise((r) => queueMicrotask(r)));
  }

  violations() {
    return this.page.evaluate(() => window.__fake.violations);
  }

  click(selector) {
    return this.page.click(selector);
  }

  press(key) {
    return this.page.keyboard.press(key);
  }

  // Everything the script changes, in one snapshot.
  state() {
    return this.page.evaluate(() => {
      const $ = (id) => document.getElementById(id);
      const visible = [...document.querySelectorAll(".step")].filter((s) => !s.hidden).map((s) => s.id);
      return {
        steps: visible,
        title: $("title").textContent,
        check: !!$("title").querySelector(".chk svg path"),
        sub: $("sub").innerHTML,
        stageText: $("stage-t").textContent,
        pct: $("pct").textContent,
        fill: $("fill").style.width || "",
        stages: [1, 2, 3, 4].map((k) => $("st" + k).className),
        tip: $("tip").innerHTML,
        tipOpacity: $("tip").style.opacity,
        err: $("err").textContent,
        errMarkup: $("err").children.length,
        go: $("go").textContent,
        ver: $("ver").textContent,
        open: $("open").textContent,
        openDisabled: $("open").disabled,
        focus: document.activeElement?.id ?? "",
      };
    });
  }

  // Starts an install from the start or error step and lets the first tip in.
  async startInstall(how = "#go") {
    await this.click(how);
    await this.run(300);
  }
}
