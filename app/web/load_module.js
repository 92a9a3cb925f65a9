// The module's WebAssembly comes inlined gzip-compressed and base64-encoded
// (packedWasm), a third of its size as plain base64; the browser unpacks it.
async function loadVelkor(options) {
  const packed = Uint8Array.from(atob(packedWasm), (c) => c.charCodeAt(0));
  const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream("gzip"));
  const wasmBinary = await new Response(stream).arrayBuffer();
  return createVelkor({ ...options, wasmBinary });
}
