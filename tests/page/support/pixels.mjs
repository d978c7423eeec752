// Pixels of a PNG, read in the browser's blank page (harness.mjs): its size,
// the colour (RGBA) at each point, and for each box the colours (RGB) found
// inside it (deduplicated). The blank page holds nothing between reads (each
// read decodes into a canvas of its own).
import { blankPage } from "./harness.mjs";

export async function readPixels(browser, png, points, boxes = []) {
  const page = await blankPage(browser);
  return page.evaluate(
    async ([data, pts, bxs]) => {
      const img = new Image();
      img.src = `data:image/png;base64,${data}`;
      await img.decode();
      const canvas = document.createElement("canvas");
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const g = canvas.getContext("2d");
      g.drawImage(img, 0, 0);
      const at = ([x, y]) => [...g.getImageData(x, y, 1, 1).data];
      const inside = ({ x, y, width, height }) => {
        const d = g.getImageData(x, y, width, height).data;
        const seen = new Set();
        for (let i = 0; i < d.length; i += 4) seen.add(`${d[i]},${d[i + 1]},${d[i + 2]}`);
        return [...seen].map((c) => c.split(",").map(Number));
      };
      return { width: img.naturalWidth, height: img.naturalHeight, points: pts.map(at), boxes: bxs.map(inside) };
    },
    [png.toString("base64"), points, boxes]
  );
}
