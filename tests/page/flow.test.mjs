// Install, finish, open and fail: the page's road from the start step to the
// closed window, driven through the fake shell with the clock under control.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { launch, openSetup } from "./support/harness.mjs";

let browser;
before(async () => (browser = await launch()));
after(() => browser?.close());

const SENTENCE = "Fendrake didn’t finish installing (you still have 2.8.1). Close Fendrake if it’s open, then try again.";

describe("install", () => {
  it("shows the busy step, then finishes 450 ms after success with the done step", async () => {
    const s = await openSetup(browser);
    try {
      await s.click("#go");
      let st = await s.state();
      assert.deepEqual(st.steps, ["s-busy"]);
      assert.equal(st.title, "Installing Fendrake");
      assert.equal(st.sub, "About half a minute.");
      assert.equal(st.stageText, "Getting ready…");
      assert.equal(st.pct, "0%");
      assert.equal(st.fill, "0%");
      assert.deepEqual(st.stages, ["on", "", "", ""]);
      assert.equal(await s.invoked("install"), 1);

      await s.emit("progress", 40);
      await s.settle("install", true, null);
      st = await s.state();
      assert.deepEqual(st.steps, ["s-busy"]);
      assert.deepEqual(st.stages, ["done", "done", "done", "on"]);
      assert.equal(st.stageText, "Done");
      assert.equal(st.pct, "100%");
      assert.equal(st.fill, "100%");

      await s.run(449);
      assert.deepEqual((await s.state()).steps, ["s-busy"]);
      await s.run(1);
      st = await s.state();
      assert.deepEqual(st.steps, ["s-done"]);
      assert.equal(st.title, "Fendrake is ready");
      assert.ok(st.check, "the title holds the check mark");
      assert.equal(st.sub, "More FPS, less lag. <b>One click.</b>");
      assert.equal(st.open, "Open Fendrake");
      assert.equal(st.focus, "open");
      assert.deepEqual(await s.violations(), []);
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  });
});
