// The busy step under `status` and `progress` events, and the tip rotation.
// One page serves each table: every case starts a fresh install from the
// error step ("Try again"), which also proves that a retry starts clean.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { launch, openSetup } from "./support/harness.mjs";

let browser;
before(async () => (browser = await launch()));
after(() => browser?.close());

const STAGE = {
  1: [["on", "", "", ""], "Getting ready…"],
  2: [["done", "on", "", ""], "Installing…"],
  3: [["done", "done", "on", ""], "Checking it’s all there…"],
};

// Runs each case on a fresh install: `before` events first, then `event`.
async function runCases(s, cases, check) {
  let first = true;
  for (const c of cases) {
    await s.click(first ? "#go" : "#again");
    first = false;
    for (const [event, payload] of c.before ?? []) await s.emit(event, payload);
    await s.emit(...c.event);
    await check(c, await s.state());
    await s.settle("install", false, "stop");
  }
}

describe("status events", () => {
  it("mark the stage in order: clos, install, check; anything else is ignored", async () => {
    const toStage3 = [["status", "Checking…"]];
    const cases = [
      { event: ["status", "Closing Fendrake…"], before: toStage3, stage: 1, text: "Closing Fendrake…" },
      { event: ["status", "Installing…"], before: toStage3, stage: 2 },
      { event: ["status", "Checking…"], stage: 3 },
      { event: ["status", "CHECKING"], stage: 3 },
      { event: ["status", "Done"], before: toStage3, stage: 3 },
      { event: ["status", "Done"], stage: 1 },
      { event: ["status", "Closing the old one, then install"], before: toStage3, stage: 1, text: "Closing the old one, then install" },
      { event: ["status", "install closing"], stage: 1, text: "install closing" },
      { event: ["status", null], before: toStage3, stage: 3 },
      { event: ["status", ""], before: toStage3, stage: 3 },
      { event: ["status", undefined], before: toStage3, stage: 3 },
    ];
    const s = await openSetup(browser);
    try {
      await runCases(s, cases, (c, st) => {
        const [classes, text] = STAGE[c.stage];
        assert.deepEqual(st.stages, classes, JSON.stringify(c));
        assert.equal(st.stageText, c.text ?? text, JSON.stringify(c));
      });
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  });
});

describe("progress events", () => {
  it("clamp to 0..100, move the bar, and mark stage 2 only strictly between 0 and 97", async () => {
    const toStage3 = [["status", "Checking…"]];
    const cases = [
      { event: ["progress", null], pct: 0, stage: 3 },
      { event: ["progress", "abc"], pct: 0, stage: 3 },
      { event: ["progress", ""], pct: 0, stage: 3 },
      { event: ["progress", undefined], pct: 0, stage: 3 },
      { event: ["progress", -5], pct: 0, stage: 3 },
      { event: ["progress", 0], pct: 0, stage: 3 },
      { event: ["progress", 140], pct: 100, stage: 3 },
      { event: ["progress", 96], pct: 96, stage: 2 },
      { event: ["progress", 97], pct: 97, stage: 3 },
      { event: ["progress", 100], pct: 100, stage: 3 },
      { event: ["progress", 1], pct: 1, stage: 2 },
      { event: ["progress", "42"], pct: 42, stage: 2 },
      { event: ["progress", 42.0], pct: 42, stage: 2 },
      { event: ["progress", 97], before: [["progress", 50]], pct: 97, stage: 2 },
    ].map((c) => ({ ...c, before: c.before ?? toStage3 }));
    const s = await openSetup(browser);
    try {
      await runCases(s, cases, (c, st) => {
        assert.equal(st.pct, `${c.pct}%`, JSON.stringify(c));
        assert.equal(st.fill, `${c.pct}%`, JSON.stringify(c));
        const [classes, text] = STAGE[c.stage];
        assert.deepEqual(st.stages, classes, JSON.stringify(c));
        assert.equal(st.stageText, text, JSON.stringify(c));
      });
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  });

  it("a retry after an error starts from stage 1, 0 % and the first tip", async () => {
    const s = await openSetup(browser);
    try {
      await s.startInstall();
      const firstTip = (await s.state()).tip;
      await s.emit("progress", 63);
      await s.emit("status", "Checking…");
      await s.run(3800 * 2);
      assert.notEqual((await s.state()).tip, firstTip);
      await s.settle("install", false, "stop");
      await s.click("#again");
      let st = await s.state();
      assert.deepEqual(st.steps, ["s-busy"]);
      assert.deepEqual(st.stages, ["on", "", "", ""]);
      assert.equal(st.stageText, "Getting ready…");
      assert.equal(st.pct, "0%");
      assert.equal(st.fill, "0%");
      assert.equal(st.title, "Installing Fendrake");
      assert.equal(st.sub, "About half a minute.");
      await s.run(300);
      assert.equal((await s.state()).tip, firstTip);
      assert.equal(await s.invoked("install"), 2);
    } finally {
      await s.close();
    }
  });
});

describe("tips", () => {
  it("fade out, swap after 300 ms, come every 3800 ms in order and wrap after six", async () => {
    const s = await openSetup(browser);
    try {
      await s.click("#go");
      let st = await s.state();
      assert.equal(st.tip, "");
      assert.equal(st.tipOpacity, "0");
      await s.run(299);
      assert.equal((await s.state()).tip, "");
      await s.run(1);
      const seen = [];
      for (let i = 0; i < 8; i++) {
        st = await s.state();
        assert.equal(st.tipOpacity, "1");
        seen.push(st.tip);
        await s.run(3499);
        assert.equal((await s.state()).tipOpacity, "1");
        await s.run(1);
        st = await s.state();
        assert.equal(st.tipOpacity, "0", "fades out 3800 ms after the last fade");
        await s.run(299);
        assert.equal((await s.state()).tip, seen[i], "swaps only 300 ms after the fade starts");
        await s.run(1);
      }
      assert.equal(new Set(seen.slice(0, 6)).size, 6, "six different tips");
      assert.equal(seen[6], seen[0]);
      assert.equal(seen[7], seen[1]);

      // The form of the six tips: one bold phrase each, five lead with it (one
      // with a colon), one carries it inside; 49 to 96 visible characters.
      const forms = await s.page.evaluate((tips) => {
        const el = document.createElement("p");
        return tips.map((html) => {
          el.innerHTML = html;
          const bold = el.querySelectorAll("b");
          return { bolds: bold.length, leads: html.startsWith("<b>"), colon: /^<b>[^<]*:<\/b>/.test(html), length: el.textContent.length };
        });
      }, seen.slice(0, 6));
      assert.ok(forms.every((f) => f.bolds === 1), JSON.stringify(forms));
      assert.equal(forms.filter((f) => f.leads).length, 5);
      assert.equal(forms.filter((f) => f.colon).length, 1);
      const lengths = forms.map((f) => f.length);
      assert.ok(Math.min(...lengths) >= 49 && Math.max(...lengths) <= 96, `${lengths}`);

      // The rotation stops with the install; a swap already due still lands.
      await s.run(3500);
      const due = (await s.state()).tip;
      assert.equal((await s.state()).tipOpacity, "0");
      await s.settle("install", true, null);
      await s.run(300);
      const landed = (await s.state()).tip;
      assert.notEqual(landed, due);
      await s.run(3800 * 3);
      assert.equal((await s.state()).tip, landed);
      assert.equal((await s.state()).tipOpacity, "1");
    } finally {
      await s.close();
    }
  });

  it("each tip stays on one line of the 20 px tip line", async () => {
    const s = await openSetup(browser);
    try {
      await s.startInstall();
      for (let i = 0; i < 6; i++) {
        const box = await s.page.evaluate(() => {
          const tip = document.getElementById("tip");
          const range = document.createRange();
          range.selectNodeContents(tip);
          const lines = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
          return { height: tip.clientHeight, lines: lines.size, over: tip.scrollWidth > tip.clientWidth };
        });
        assert.deepEqual(box, { height: 20, lines: 1, over: false }, `tip ${i + 1}`);
        await s.run(3800);
      }
    } finally {
      await s.close();
    }
  });
});
