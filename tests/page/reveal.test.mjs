// The reveal: the hidden window is shown and then focused, two frames after
// the font and the picture are ready, or 1500 ms after the script starts,
// and never twice; without frames, a short while after either.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { launch, openSetup } from "./support/harness.mjs";

let browser;
before(async () => (browser = await launch()));
after(() => browser?.close());

const fontsLoaded = (s) => s.page.waitForFunction(() => document.fonts.status === "loaded");
const pictureDone = (s) => s.page.waitForFunction(() => document.getElementById("shot").complete);

// Runs the page clock in frame-sized steps until the window has been shown.
async function runUntilShown(s, limit) {
  for (let t = 0; t < limit; t += 16) {
    if ((await s.calls("show")).length) return;
    await s.run(16);
  }
}

async function revealCalls(s) {
  const calls = (await s.calls()).filter((c) => c.op === "show" || c.op === "focus");
  return calls.map((c) => c.op);
}

describe("reveal", () => {
  for (const [name, server] of [
    ["font and picture ready", {}],
    ["picture missing", { missing: ["/app.jpg"] }],
  ]) {
    it(`${name}: shows then focuses two frames later, well before 1500 ms, once`, async () => {
      const s = await openSetup(browser, { server, wait: false });
      try {
        await s.ready();
        await fontsLoaded(s);
        await pictureDone(s);
        const missing = await s.page.evaluate(() => document.getElementById("shot").naturalWidth === 0);
        assert.equal(missing, name === "picture missing");
        assert.deepEqual(await revealCalls(s), [], "waits for drawn frames before showing");
        await runUntilShown(s, 400);
        const [show] = await s.calls("show");
        assert.ok(show && show.at < 1500, `shown at ${show?.at} ms`);
        assert.deepEqual(await revealCalls(s), ["show", "focus"]);
        await s.run(3000);
        assert.deepEqual(await revealCalls(s), ["show", "focus"], "the 1500 ms fallback does not show again");
      } finally {
        await s.close();
      }
    });
  }

  for (const [name, path, other] of [
    ["picture hanging", "/app.jpg", fontsLoaded],
    ["font hanging", "/jakarta.woff2", pictureDone],
  ]) {
    it(`${name}: shows at 1500 ms, and not again when it arrives`, async () => {
      const s = await openSetup(browser, { server: { hang: [path] }, wait: false });
      try {
        await s.ready();
        await other(s);
        await s.page.waitForTimeout(300);
        await s.run(1499);
        assert.deepEqual(await revealCalls(s), []);
        await s.run(40);
        const [show] = await s.calls("show");
        assert.ok(show && show.at >= 1500, `shown at ${show?.at} ms`);
        assert.deepEqual(await revealCalls(s), ["show", "focus"]);

        s.server.release();
        await fontsLoaded(s);
        await pictureDone(s);
        await s.run(500);
        assert.deepEqual(await revealCalls(s), ["show", "focus"]);
      } finally {
        await s.close();
      }
    });
  }

  it("an image loaded but not yet decoded holds the reveal until it is", async () => {
    const s = await openSetup(browser, { shell: { holdDecode: true }, wait: false });
    try {
      await s.ready();
      await fontsLoaded(s);
      await pictureDone(s);
      await runUntilShown(s, 400);
      assert.deepEqual(await revealCalls(s), [], "not shown while the images are decoding");
      await s.page.evaluate(() => window.__fake.releaseDecode());
      await runUntilShown(s, 400);
      const [show] = await s.calls("show");
      assert.ok(show && show.at < 1500, `shown at ${show?.at} ms`);
    } finally {
      await s.close();
    }
  });

  // A web view that draws no frames for a window never shown: the wait for
  // frames is bounded, by a timer, and the window is still asked for once.
  for (const [name, server, from, to] of [
    ["font and picture ready", {}, 1000, 1500],
    ["font hanging", { hang: ["/jakarta.woff2"] }, 2500, 3000],
  ]) {
    it(`no frames, ${name}: shows then focuses all the same, once`, async () => {
      const s = await openSetup(browser, { server, shell: { noFrames: true }, wait: false });
      try {
        await s.ready();
        await pictureDone(s);
        if (!server.hang) await fontsLoaded(s);
        await s.page.waitForTimeout(300);
        await s.run(3000);
        const [show] = await s.calls("show");
        assert.ok(show && show.at >= from && show.at < to, `shown at ${show?.at} ms, wanted ${from} to ${to}`);
        assert.deepEqual(await revealCalls(s), ["show", "focus"]);
      } finally {
        await s.close();
      }
    });
  }

  it("a refused show is not followed by focus, nor retried at 1500 ms", async () => {
    const s = await openSetup(browser, { shell: { fail: ["show"] }, wait: false });
    try {
      await s.ready();
      await fontsLoaded(s);
      await pictureDone(s);
      await runUntilShown(s, 400);
      await s.run(3000);
      assert.deepEqual(await revealCalls(s), ["show"]);
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  });
});
