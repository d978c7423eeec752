// Serves the processed page the way the shell does: every file from the asset
// table's bundle (Brotli-decompressed), /index.html with a fresh style nonce
// and the Content-Security-Policy carrying that nonce and the script hash.
// Knobs per server: paths to answer 404 (`missing`) or to hold unanswered
// until release() (`hang`).
import { createServer } from "node:http";
import { randomBytes } from "node:crypto";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliDecompressSync } from "node:zlib";

export const BASE_POLICY =
  "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; " +
  "font-src 'self'; script-src 'self' 'unsafe-inline'";

export function bundleDir() {
  const dir = process.env.FENDRAKE_PAGE_BUNDLE;
  if (!dir) throw new Error("FENDRAKE_PAGE_BUNDLE must name the page bundle built by fendrake_pageproc");
  return dir;
}

export function loadBundle(dir = bundleDir()) {
  const manifest = JSON.parse(readFileSync(join(dir, "manifest.json"), "utf8"));
  const files = new Map();
  for (const f of manifest.files) {
    const body = brotliDecompressSync(readFileSync(join(dir, f.brotli)));
    if (body.length !== f.size) throw new Error(`${f.path}: ${body.length} bytes, table says ${f.size}`);
    files.set(f.path, { type: f.type, body });
  }
  return { manifest, files };
}

// The policy as the shell sends it: the nonce joins style-src, the hash script-src.
export function policyFor(nonce, hash) {
  return BASE_POLICY.split("; ")
    .map((d) => (d.startsWith("style-src ") ? `${d} 'nonce-${nonce}'` : d.startsWith("script-src ") ? `${d} ${hash}` : d))
    .join("; ");
}

export async function startServer({ missing = [], hang = [] } = {}) {
  const { manifest, files } = loadBundle();
  const held = new Set();
  const nonces = [];
  let holding = true;
  const server = createServer((req, res) => {
    const path = new URL(req.url, "http://x").pathname;
    if (holding && hang.includes(path)) {
      held.add({ req, res });
      return;
    }
    serve(path, res);
  });
  const serve = (path, res) => {
    const file = files.get(path);
    if (!file || missing.includes(path)) {
      res.writeHead(404, { "content-type": "text/plain" }).end("not found");
      return;
    }
    let body = file.body;
    const headers = { "content-type": file.type, "cache-control": "no-store" };
    const hash = manifest.scriptHashes[path];
    if (hash) {
      const nonce = randomBytes(18).toString("base64");
      nonces.push(nonce);
      body = Buffer.from(body.toString("utf8").replace(manifest.styleNoncePlaceholder, nonce), "utf8");
      headers["content-security-policy"] = policyFor(nonce, hash);
    }
    res.writeHead(200, headers).end(body);
  };
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    nonces,
    // Answers the held requests after all, and every later one at once.
    release() {
      holding = false;
      for (const { req, res } of held) serve(new URL(req.url, "http://x").pathname, res);
      held.clear();
    },
    async close() {
      for (const { res } of held) res.destroy();
      server.closeAllConnections();
      await new Promise((ok) => server.close(ok));
    },
  };
}
