// The page's look: screenshots of the four steps at 760 x 540 (saved to
// artifacts/ for a person to look at) with a few pixels checked, the layout's
// key measures, and the page's files.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { launch, openSetup } from "./support/harness.mjs";
import { readPixels } from "./support/pixels.mjs";
import { loadBundle } from "./support/server.mjs";

const ARTIFACTS = fileURLToPath(new URL("./artifacts/", import.meta.url));
const ROOT = new URL("../../", import.meta.url);
const LONG_SENTENCE =
  "Fendrake is open. Right-click its icon by the clock (it may be under the ^ arrow), press Quit, then press Try again.";

let browser;
before(async () => {
  browser = await launch();
  mkdirSync(ARTIFACTS, { recursive: true });
});
after(() => browser?.close());

const near = (actual, expected, tolerance, what) =>
  assert.ok(
    actual.slice(0, 3).every((v, i) => Math.abs(v - expected[i]) <= tolerance),
    `${what}: ${actual} is not within ${tolerance} of ${expected}`
  );

async function shoot(s, name) {
  await s.page.mouse.move(2, 300);
  await s.run(50);
  await s.page.evaluate(() => document.fonts.ready);
  const png = await s.page.screenshot({ path: `${ARTIFACTS}${name}.png`, animations: "disabled" });
  const button = await s.page.evaluate(() => {
    const b = document.querySelector(".step:not([hidden]) .btn");
    if (!b) return null;
    const r = b.getBoundingClientRect();
    return [Math.round(r.left + 10), Math.round(r.top + r.height / 2)];
  });
  const shot = await readPixels(browser, png, [[3, 536], [756, 536], ...(button ? [button] : [])]);
  assert.equal(shot.width, 760);
  assert.equal(shot.height, 540);
  near(shot.points[0], [8, 12, 19], 3, `${name}: background, bottom left`);
  near(shot.points[1], [8, 12, 19], 3, `${name}: background, bottom right`);
  // Half-way down the vertical gradient from #ffcb4f to #f2ac18.
  if (button) near(shot.points[2], [248, 187, 51], 10, `${name}: gold button`);
  return Boolean(button);
}

const box = (s, selector) =>
  s.page.evaluate((sel) => {
    const r = document.querySelector(sel).getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, right: r.right };
  }, selector);

describe("the four steps", () => {
  it("start: title bar, tilted picture, panel and the gold button", async () => {
    const s = await openSetup(browser);
    try {
      assert.ok(await shoot(s, "1-start"));
      assert.deepEqual(await box(s, ".bar"), { left: 0, top: 0, width: 760, height: 44, right: 760 });
      const [min, close] = [await box(s, "#min"), await box(s, "#close")];
      assert.deepEqual([min.width, min.height, close.width, close.height], [42, 32, 42, 32]);
      assert.equal(close.right, 760 - 6);
      assert.ok(min.right <= close.left);
      const go = await box(s, "#go");
      assert.ok(go.width >= 280 && go.height === 52, JSON.stringify(go));
      const frame = await s.page.evaluate(() => {
        const f = document.querySelector(".shot");
        return { left: f.offsetLeft, width: f.offsetWidth, top: f.offsetTop, transform: getComputedStyle(f).transformOrigin };
      });
      assert.deepEqual(frame, { left: 60, width: 640, top: 6, transform: "320px 0px" });
      const page = await s.page.evaluate(() => ({
        scroll: document.scrollingElement.scrollHeight,
        font: getComputedStyle(document.body).fontFamily,
        jakarta: document.fonts.check('800 30px "Jakarta"'),
        select: getComputedStyle(document.body).userSelect,
        drag: [...document.querySelectorAll("[data-shell-drag]")].map((e) => e.className),
        through: document.elementFromPoint(60, 22).className,
        title: getComputedStyle(document.getElementById("title")).fontSize,
      }));
      assert.deepEqual(page, {
        scroll: 540,
        font: 'Jakarta, "Segoe UI", system-ui, sans-serif',
        jakarta: true,
        select: "none",
        drag: ["bar", "sp", "stage"],
        through: "bar",
        title: "30px",
      });
    } finally {
      await s.close();
    }
  });

  it("busy: progress block, four stages on one line, a tip", async () => {
    const s = await openSetup(browser, { shell: { info: { installed: true } } });
    try {
      await s.startInstall();
      await s.emit("status", "Installing…");
      await s.emit("progress", 42);
      await s.page.waitForTimeout(400);
      assert.equal(await shoot(s, "2-busy"), false, "the busy step has no gold button");
      const prog = await box(s, ".prog");
      assert.equal(prog.width, 440);
      assert.equal((await box(s, ".track")).height, 8);
      const labels = await Promise.all([1, 2, 3, 4].map((k) => box(s, `#st${k}`)));
      assert.equal(new Set(labels.map((l) => Math.round(l.top))).size, 1, "one line");
      assert.equal(labels[0].left, prog.left);
      assert.equal(labels[3].right, prog.right);
      const fill = await box(s, "#fill");
      assert.ok(Math.abs(fill.width - 440 * 0.42) < 1, `fill ${fill.width}`);
    } finally {
      await s.close();
    }
  });

  it("done: check mark in the title and the open button", async () => {
    const s = await openSetup(browser);
    try {
      await s.startInstall();
      await s.settle("install", true, null);
      await s.run(450);
      await s.page.waitForTimeout(600);
      assert.ok(await shoot(s, "3-done"));
      const check = await box(s, "#title .chk");
      assert.deepEqual([check.width, check.height], [30, 30]);
    } finally {
      await s.close();
    }
  });

  it("error: a long sentence wraps within 440 px, centred, above Try again", async () => {
    const s = await openSetup(browser);
    try {
      await s.startInstall();
      await s.settle("install", false, LONG_SENTENCE);
      await s.page.waitForTimeout(400);
      assert.ok(await shoot(s, "4-error"));
      const err = await box(s, "#err");
      const again = await box(s, "#again");
      assert.ok(err.width <= 440 && err.height > 21 * 1.5, JSON.stringify(err));
      assert.ok(Math.abs(err.left + err.width / 2 - 380) <= 1, "centred");
      assert.ok(again.top >= err.top + err.height + 16 - 0.5, "the button row sits below");
      assert.equal((await box(s, "#sub")).height, 22);
    } finally {
      await s.close();
    }
  });
});

describe("the page's files", () => {
  it("the font is the package's Latin subset, variable, and covers the typographic marks", async () => {
    const shipped = readFileSync(new URL("ui/jakarta.woff2", ROOT));
    const pkg = readFileSync(
      new URL("./node_modules/@fontsource-variable/plus-jakarta-sans/files/plus-jakarta-sans-latin-wght-normal.woff2", import.meta.url)
    );
    assert.ok(shipped.equals(pkg));
    assert.ok(loadBundle().files.get("/jakarta.woff2").body.equals(pkg));

    const s = await openSetup(browser);
    try {
      await s.page.evaluate(() => document.fonts.load('400 16px "Jakarta"'));
      // A character the font has measures the same whatever fallback follows it.
      const covered = await s.page.evaluate(() => {
        const g = document.createElement("canvas").getContext("2d");
        const width = (text, family) => ((g.font = `400 40px ${family}`), g.measureText(text).width);
        const has = (ch) => width(ch, '"Jakarta", monospace') === width(ch, '"Jakarta", serif');
        return Object.fromEntries(["’", "“", "”", "…", "·", "–", "—", "é", "Ж"].map((ch) => [ch, has(ch)]));
      });
      assert.deepEqual(covered, { "’": true, "“": true, "”": true, "…": true, "·": true, "–": true, "—": true, é: true, Ж: false });
      const widths = await s.page.evaluate(() => {
        const g = document.createElement("canvas").getContext("2d");
        return [400, 600, 700, 800].map((w) => ((g.font = `${w} 40px "Jakarta"`), g.measureText("Fendrake Setup").width));
      });
      assert.ok(widths[0] < widths[1] && widths[1] < widths[2] && widths[2] < widths[3], `${widths}`);
    } finally {
      await s.close();
    }
  });

  it("the picture is a 1440 x 590 three-component JPEG and the logo a 512 x 512 RGBA PNG", async () => {
    const jpg = readFileSync(new URL("ui/app.jpg", ROOT));
    let at = 2;
    while (jpg[at] === 0xff && ![0xc0, 0xc1, 0xc2].includes(jpg[at + 1])) at += 2 + jpg.readUInt16BE(at + 2);
    assert.deepEqual([jpg.readUInt16BE(at + 7), jpg.readUInt16BE(at + 5), jpg[at + 9]], [1440, 590, 3]);

    const logo = readFileSync(new URL("ui/logo.png", ROOT));
    assert.deepEqual([logo.readUInt32BE(16), logo.readUInt32BE(20), logo[25]], [512, 512, 6]);
    const alpha = await readPixels(browser, logo, [[2, 2], [256, 256]]);
    assert.equal(alpha.points[0][3], 0, "transparent outside the round mark");
    assert.equal(alpha.points[1][3], 255);
  });

  it("the icons come in 32, 128 and 16 to 256 px", () => {
    for (const size of [32, 128]) {
      const png = readFileSync(new URL(`icons/${size}x${size}.png`, ROOT));
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20), png[25]], [size, size, 6]);
    }
    const ico = readFileSync(new URL("icons/icon.ico", ROOT));
    assert.deepEqual([ico.readUInt16LE(0), ico.readUInt16LE(2)], [0, 1]);
    const sizes = [];
    for (let i = 0; i < ico.readUInt16LE(4); i++) {
      const entry = 6 + 16 * i;
      sizes.push(ico[entry] || 256);
      assert.equal(ico.readUInt16LE(entry + 6), 32, "32-bit colour");
    }
    assert.deepEqual(sizes.sort((a, b) => a - b), [16, 24, 32, 48, 64, 128, 256]);
  });
});
