// The page as the WebView2 backend serves it, in Chromium (the engine inside
// WebView2): every request for the page's origin is answered with what the
// backend answers (status, reason, headers, body, printed by webview2_served),
// the backend's injected script runs before the page's, and
// window.chrome.webview.postMessage reaches a fake core here, whose answers
// come back as the scripts the backend runs in the page.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { launch } from "../support/harness.mjs";

const ORIGIN = "https://fendrake.example";
const program = process.env.FENDRAKE_WEBVIEW2_SERVED;

// The native program, one JSON line each way.
function startServed() {
  if (!program) throw new Error("FENDRAKE_WEBVIEW2_SERVED must name the webview2_served program");
  const child = spawn(program, [], { stdio: ["pipe", "pipe", "inherit"] });
  const waiting = [];
  createInterface({ input: child.stdout }).on("line", (line) => waiting.shift()(JSON.parse(line)));
  return {
    ask: (request) =>
      new Promise((resolve) => {
        waiting.push(resolve);
        child.stdin.write(JSON.stringify(request) + "\n");
      }),
    stop: () => child.kill(),
  };
}

function headersOf(text) {
  const headers = {};
  for (const line of text.split("\r\n")) {
    const at = line.indexOf(": ");
    headers[line.slice(0, at).toLowerCase()] = line.slice(at + 2);
  }
  return headers;
}

// Polls a condition of the test's side (the page is not paused here).
async function until(condition, what) {
  for (let i = 0; i < 200; i++) {
    if (condition()) return;
    await new Promise((r) => setTimeout(r, 25));
  }
  assert.fail(`waited in vain: ${what}`);
}

let browser, served;
before(async () => {
  browser = await launch();
  served = startServed();
});
after(async () => {
  await browser?.close();
  served?.stop();
});

// Opens the page on the backend's origin with a fake core that answers the
// way `answers` says; returns what happened.
async function openPage(answers) {
  const context = await browser.newContext({ viewport: { width: 760, height: 540 } });
  const page = await context.newPage();
  const seen = { messages: [], responses: [], errors: [], closed: false, passed: [] };
  page.on("pageerror", (e) => seen.errors.push(String(e)));
  await context.route("**/*", async (route) => {
    const url = route.request().url();
    const answer = await served.ask({ serve: url });
    if (!answer.caught) {
      seen.passed.push(url);
      return route.abort(); // not the page's: never fetched here
    }
    seen.responses.push({ url, status: answer.status, headers: headersOf(answer.headers) });
    await route.fulfill({
      status: answer.status,
      headers: headersOf(answer.headers),
      body: Buffer.from(answer.body, "base64"),
    });
  });
  // What the runtime puts there itself, then the backend's script.
  await page.exposeBinding("__toHost", (_, text) => receive(text));
  await page.addInitScript(() => {
    window.chrome = window.chrome || {};
    window.chrome.webview = { postMessage: (m) => window.__toHost(m) };
    document.addEventListener("securitypolicyviolation", (e) =>
      (window.__violations ??= []).push(e.effectiveDirective)
    );
  });
  await page.addInitScript({ content: (await served.ask({ script: true })).script });

  const run = async (request) => page.evaluate((await served.ask(request)).script);
  const settle = (id, ok, value) => run({ settle: [id, ok, value] });
  const emit = (name, payload) => run({ event: [name, payload] });

  async function receive(text) {
    const message = JSON.parse(text);
    seen.messages.push(message);
    const command = message.op === "invoke" ? message.command : message.op;
    // After the binding call has returned, as the backend answers from its queue.
    // The answer to `close` may find the page gone, as the test ends once it
    // is asked for; that is the only failure let pass.
    setTimeout(async () => {
      if (command === "close") seen.closed = true;
      const answer = answers[command];
      try {
        if (answer) await answer({ settle: (ok, value) => settle(message.id, ok, value), emit });
        else await settle(message.id, true, "null");
      } catch (e) {
        if (!String(e).includes("has been closed")) seen.errors.push(String(e));
      }
    });
  }

  await page.goto(`${ORIGIN}/index.html`);
  return { page, context, seen };
}

describe("the page as the WebView2 backend serves it", () => {
  it("runs the whole road: reveal, info, install with progress, done, launch, close", async () => {
    const { page, context, seen } = await openPage({
      info: ({ settle }) =>
        settle(true, JSON.stringify({ version: "2.9.0", dir: "C:\\Users\\Ana\\Fendrake Tweaks", installed: true })),
      install: async ({ settle, emit }) => {
        await emit("progress", "0.0");
        await emit("status", JSON.stringify("Installing\u2026"));
        await emit("progress", "61.0");
        await emit("status", JSON.stringify("Checking\u2026"));
        await emit("progress", "100.0");
        await emit("status", JSON.stringify("Done"));
        await settle(true, "null");
      },
    });
    try {
      await page.waitForFunction(() => document.getElementById("go").textContent.includes("Update"));
      const ops = () => seen.messages.map((m) => (m.op === "invoke" ? m.command : m.op));
      await until(() => ops().includes("show") && ops().includes("focus"), "the page reveals itself");
      assert.ok(ops().includes("info"));

      await page.click("#go");
      await page.waitForFunction(() => !document.getElementById("s-done").hidden);
      assert.equal(await page.evaluate(() => document.getElementById("pct").textContent), "100%");

      await page.click("#open");
      await until(() => seen.closed, "the page closes the window after launch");
      assert.deepEqual(
        ops().filter((op) => ["info", "install", "launch", "close"].includes(op)),
        ["info", "install", "launch", "close"]
      );
      assert.deepEqual(seen.errors, []);
      assert.deepEqual(seen.passed, [], "the page asks for nothing off its origin");
      const paths = seen.responses.map((r) => `${new URL(r.url).pathname} ${r.status}`).sort();
      assert.deepEqual(paths, ["/app.jpg 200", "/index.html 200", "/jakarta.woff2 200", "/logo.png 200"]);
    } finally {
      await context.close();
    }
  });

  it("holds the policy: the page's own style and script run, an injected inline script does not", async () => {
    const { page, context, seen } = await openPage({
      info: ({ settle }) => settle(true, JSON.stringify({ version: "2.9.0", dir: "", installed: false })),
    });
    try {
      await page.waitForFunction(() => document.getElementById("ver").textContent.includes("2.9.0"));
      const policy = seen.responses.find((r) => r.url.endsWith("/index.html")).headers["content-security-policy"];
      const nonce = /'nonce-([^']+)'/.exec(policy)[1];
      assert.equal(await page.evaluate(() => document.querySelector("style").nonce), nonce);
      assert.equal(
        await page.evaluate(() => getComputedStyle(document.body).backgroundColor),
        "rgb(8, 12, 19)",
        "the page's style element ran"
      );
      const ran = await page.evaluate(() => {
        const script = document.createElement("script");
        script.textContent = "window.__injected = true";
        document.body.append(script);
        return window.__injected === true;
      });
      assert.equal(ran, false, "an inline script added to the page is blocked");
      await page.waitForFunction(() => (window.__violations ?? []).includes("script-src-elem"));
      assert.match(policy, /script-src 'self' 'unsafe-inline' 'sha256-[A-Za-z0-9+/]{43}='$/);
      assert.equal(await page.evaluate(() => typeof window.shell.invoke), "function");
      assert.deepEqual(seen.errors, []);
    } finally {
      await context.close();
    }
  });
});
