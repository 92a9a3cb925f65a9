// Runs the page's WebAssembly under node for a scripted run and holds it
// against the native program's run with the same keys: every frame byte for
// byte against the native PNG frames, the live sound sample for sample
// against the native WAV file, every register write of the song (with its
// time) against the native VGM capture, and the console text against the
// native program's standard output.
//   node exactness.js MODULE NATIVE_DIR KEYS EMULATOR RATE CARD
// NATIVE_DIR holds frame-NNNNNN.png, song.wav, song.vgm and stdout.txt from
//   velkor --headless --keys KEYS --png NATIVE_DIR --opl EMULATOR --rate RATE
//          --card CARD --wav NATIVE_DIR/song.wav --vgm NATIVE_DIR/song.vgm
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

const [modulePath, nativeDir, keys, emulator, rate, card] = process.argv.slice(2);
if (!card) {
  console.error("usage: node exactness.js MODULE NATIVE_DIR KEYS EMULATOR RATE CARD");
  process.exit(2);
}

// The RGB bytes of a PNG as velkor writes it: 8-bit RGB, or 8-bit indices
// into a palette where the frame has few enough colours; not interlaced.
function decodePng(file) {
  const bytes = fs.readFileSync(file);
  let offset = 8;
  let width = 0;
  let height = 0;
  let colourType = 0;
  let palette = null;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString("latin1", offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colourType = body[9];
      if (body[8] !== 8 || (colourType !== 2 && colourType !== 3) || body[12] !== 0) {
        throw new Error(`${file}: neither 8-bit RGB nor 8-bit palette`);
      }
    } else if (type === "PLTE") {
      palette = body;
    } else if (type === "IDAT") {
      data.push(body);
    }
    offset += 12 + length;
  }
  if (colourType === 3 && !palette) throw new Error(`${file}: palette picture without PLTE`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const pixelBytes = colourType === 2 ? 3 : 1;
  const stride = width * pixelBytes;
  const samples = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= pixelBytes ? samples[y * stride + x - pixelBytes] : 0;
      const up = y > 0 ? samples[(y - 1) * stride + x] : 0;
      const upLeft = x >= pixelBytes && y > 0 ? samples[(y - 1) * stride + x - pixelBytes] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      } else if (filter !== 0) throw new Error(`${file}: filter ${filter}`);
      samples[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  if (colourType === 2) return { width, height, rgb: samples };
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < samples.length; ++i) {
    if (samples[i] * 3 + 2 >= palette.length) throw new Error(`${file}: index ${samples[i]} past the palette`);
    palette.copy(rgb, i * 3, samples[i] * 3, samples[i] * 3 + 3);
  }
  return { width, height, rgb };
}

// The YM3812 writes of a VGM file, each with the sample (1/44,100 s) it falls on.
function vgmWrites(file) {
  const bytes = fs.readFileSync(file);
  if (bytes.toString("latin1", 0, 4) !== "Vgm ") throw new Error(`${file}: not a VGM file`);
  const writes = [];
  let sample = 0n;
  let offset = 0x34 + bytes.readUInt32LE(0x34);
  for (;;) {
    const command = bytes[offset];
    if (command === 0x5a) {
      writes.push(`${sample} ${bytes[offset + 1]} ${bytes[offset + 2]}`);
      offset += 3;
    } else if (command === 0x61) {
      sample += BigInt(bytes.readUInt16LE(offset + 1));
      offset += 3;
    } else if (command === 0x62) {
      sample += 735n;
      offset += 1;
    } else if (command >= 0x70 && command <= 0x7f) {
      sample += BigInt(command - 0x6f);
      offset += 1;
    } else if (command === 0x66) {
      return writes;
    } else {
      throw new Error(`${file}: unexpected VGM command ${command} at ${offset}`);
    }
  }
}

// The sample data of a WAV file as velkor writes it.
function wavSamples(file) {
  const bytes = fs.readFileSync(file);
  let offset = 12;
  while (offset < bytes.length) {
    const id = bytes.toString("latin1", offset, offset + 4);
    const size = bytes.readUInt32LE(offset + 4);
    if (id === "data") return bytes.subarray(offset + 8, offset + 8 + size);
    offset += 8 + size + (size & 1);
  }
  throw new Error(`${file}: no data chunk`);
}

function framePath(number) {
  return path.join(nativeDir, `frame-${String(number).padStart(6, "0")}.png`);
}

async function main() {
  const nativeWrites = vgmWrites(path.join(nativeDir, "song.vgm"));
  const nativeText = fs.readFileSync(path.join(nativeDir, "stdout.txt"), "latin1");
  const nativeSound = wavSamples(path.join(nativeDir, "song.wav"));
  let soundAt = 0;  // bytes of the native sound matched so far
  let soundFault = null;
  const writes = [];
  let transcript = "";
  let frames = 0;
  const faults = [];
  let previous = null;  // the frame before: { width, height, rgba }
  const page = {
    frame(number, width, height, rgba, top, bottom, samples) {
      // The page redraws only the rows it is told have changed: every other row must be as before.
      const sameSize = previous && previous.width === width && previous.height === height;
      const rowBytes = width * 4;
      for (let row = 0; row < height; ++row) {
        const said = row >= top && row < bottom;
        if (said) continue;
        const same = sameSize && Buffer.compare(Buffer.from(rgba.subarray(row * rowBytes, (row + 1) * rowBytes)),
                                                previous.rgba.subarray(row * rowBytes, (row + 1) * rowBytes)) === 0;
        if (!same) {
          faults.push(`frame ${number}: row ${row} changed outside the rows [${top}, ${bottom}) said to change`);
          break;
        }
      }
      previous = { width, height, rgba: Buffer.from(rgba) };
      const bytes = Buffer.from(samples.buffer, samples.byteOffset, samples.byteLength);
      if (!soundFault && !bytes.equals(nativeSound.subarray(soundAt, soundAt + bytes.length))) {
        soundFault = `the sound of frame ${number} differs from the native sound`;
      }
      soundAt += bytes.length;
      ++frames;
      if (number !== frames) faults.push(`frame ${frames} came as number ${number}`);
      const file = framePath(number);
      if (!fs.existsSync(file)) {
        faults.push(`frame ${number}: the native run has no such frame`);
        return;
      }
      const native = decodePng(file);
      if (native.width !== width || native.height !== height) {
        faults.push(`frame ${number}: ${width}x${height}, native ${native.width}x${native.height}`);
        return;
      }
      for (let i = 0, j = 0; i < native.rgb.length; i += 3, j += 4) {
        if (rgba[j] !== native.rgb[i] || rgba[j + 1] !== native.rgb[i + 1] || rgba[j + 2] !== native.rgb[i + 2] ||
            rgba[j + 3] !== 255) {
          const pixel = i / 3;
          faults.push(`frame ${number}: pixel (${pixel % width}, ${Math.floor(pixel / width)}) differs`);
          break;
        }
      }
    },
    takeKeys() {
      return [];
    },
    oplWrite(time, reg, value) {
      writes.push(`${(BigInt(time) * 44100n) / 25175000n} ${reg} ${value}`);
    },
  };
  const createVelkor = require(path.resolve(modulePath));
  const module = await createVelkor({
    page,
    stdout: (byte) => {
      transcript += String.fromCharCode(byte);
    },
  });
  const exitCode = await module.ccall("velkor_play", "number", ["string", "string", "number", "string"],
                                      [emulator, keys, Number(rate), card], { async: true });
  if (exitCode !== 0) faults.push(`exit code ${exitCode}`);
  if (soundFault) faults.push(soundFault);
  if (!soundFault && soundAt !== nativeSound.length) {
    faults.push(`${soundAt / 4} sound samples, native ${nativeSound.length / 4}`);
  }
  const captured = await module.ccall("velkor_capture_writes", "number", ["string"], [keys], { async: true });
  if (captured !== 0) faults.push(`the run for the register writes ended with exit code ${captured}`);
  if (fs.existsSync(framePath(frames + 1))) faults.push(`the native run has more frames than ${frames}`);
  if (transcript !== nativeText) {
    faults.push(`console text differs:\n${JSON.stringify(transcript)}\nnative:\n${JSON.stringify(nativeText)}`);
  }
  if (writes.length !== nativeWrites.length) {
    faults.push(`${writes.length} register writes, native ${nativeWrites.length}`);
  }
  const firstOff = writes.findIndex((write, i) => write !== nativeWrites[i]);
  if (firstOff >= 0) faults.push(`register write ${firstOff}: "${writes[firstOff]}", native "${nativeWrites[firstOff]}"`);
  if (faults.length) {
    console.error(faults.slice(0, 20).join("\n"));
    process.exit(1);
  }
  console.log(`exactness: ${frames} frames, ${soundAt / 4} samples of sound, ${writes.length} register writes ` +
              "and the console text as native");
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
