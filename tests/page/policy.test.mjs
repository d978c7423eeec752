// The page under the shell's Content-Security-Policy: its own style element
// (by nonce) and inline script (by hash) run; nothing else inline does.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { launch, openSetup } from "./support/harness.mjs";
import { BASE_POLICY, loadBundle, startServer } from "./support/server.mjs";

let browser;
before(async () => (browser = await launch()));
after(() => browser?.close());

// Attributes that would be inline style or script. The script sizes the fill
// and fades the tip through the style object, which the policy allows.
const inlineAttributes = (s) =>
  s.page.evaluate(() =>
    [...document.querySelectorAll("*")].flatMap((el) =>
      [...el.attributes]
        .filter((a) => /^on/i.test(a.name) || (a.name === "style" && el.id !== "fill" && el.id !== "tip"))
        .map((a) => `${el.tagName}#${el.id}[${a.name}]`)
    )
  );

describe("policy", () => {
  it("is sent with a fresh nonce per load and the page's script hash", async () => {
    assert.equal(BASE_POLICY.length, 126);
    const { manifest } = loadBundle();
    const hash = manifest.scriptHashes["/index.html"];
    assert.match(hash, /^'sha256-[A-Za-z0-9+/]{43}='$/);
    const srv = await startServer();
    try {
      const policies = [];
      for (let i = 0; i < 2; i++) {
        const res = await fetch(`${srv.url}/index.html`);
        const body = await res.text();
        policies.push(res.headers.get("content-security-policy"));
        assert.ok(body.includes(`<style nonce="${srv.nonces[i]}">`));
        assert.ok(!body.includes(manifest.styleNoncePlaceholder));
      }
      assert.notEqual(srv.nonces[0], srv.nonces[1]);
      assert.equal(
        policies[0],
        "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline' " +
          `'nonce-${srv.nonces[0]}'; font-src 'self'; script-src 'self' 'unsafe-inline' ${hash}`
      );
    } finally {
      await srv.close();
    }
  });

  it("runs the page's own style and script, and blocks anything else inline", async () => {
    const s = await openSetup(browser);
    try {
      await s.run(50);
      assert.equal(await s.page.evaluate(() => document.querySelector("style").nonce), s.server.nonces[0]);
      assert.equal(await s.page.evaluate(() => getComputedStyle(document.body).backgroundColor), "rgb(8, 12, 19)");
      assert.equal((await s.state()).ver, "Version 2.9.0", "the page's script ran");
      assert.deepEqual(await s.violations(), []);
      assert.deepEqual(await inlineAttributes(s), []);

      const blocked = await s.page.evaluate(() => {
        const probe = document.createElement("div");
        probe.id = "probe";
        probe.setAttribute("style", "color: rgb(1, 2, 3)");
        probe.setAttribute("onclick", "window.__clicked = true");
        document.body.append(probe);
        const style = document.createElement("style");
        style.textContent = "#probe { width: 123px; }";
        document.head.append(style);
        const script = document.createElement("script");
        script.textContent = "window.__injected = true";
        document.body.append(script);
        probe.click();
        const css = getComputedStyle(probe);
        return {
          color: css.color === "rgb(1, 2, 3)",
          width: css.width === "123px",
          script: window.__injected === true,
          handler: window.__clicked === true,
        };
      });
      await s.page.waitForFunction(() => window.__fake.violations.length >= 4);
      assert.deepEqual(blocked, { color: false, width: false, script: false, handler: false });
      const directives = (await s.violations()).map((v) => v.directive).sort();
      assert.deepEqual(directives, ["script-src-attr", "script-src-elem", "style-src-attr", "style-src-elem"]);
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  });

  it("keeps markup free of inline style and handlers in every step, without violations", async () => {
    const s = await openSetup(browser);
    try {
      await s.startInstall();
      await s.emit("progress", 50);
      await s.run(3800);
      assert.deepEqual(await inlineAttributes(s), []);
      await s.settle("install", false, "Something went wrong. Try again.");
      assert.deepEqual(await inlineAttributes(s), []);
      await s.click("#again");
      await s.settle("install", true, null);
      await s.run(1000);
      assert.deepEqual((await s.state()).steps, ["s-done"]);
      assert.deepEqual(await inlineAttributes(s), []);
      assert.deepEqual(await s.violations(), []);
    } finally {
      await s.close();
    }
  });
});
