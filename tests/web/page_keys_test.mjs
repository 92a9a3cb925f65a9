// The page's keys: the table the build writes from the program's one set-1
// table (page_keys.js) with the page's key_bytes.js, as the page has them,
// send for every key what the page sent before its table was written from
// the program's, and the three grey keys the window sends too (the Windows
// keys and Menu), which the page now sends as well.
//   node tests/web/page_keys_test.mjs BUILD_WEB/page_keys.js app/web/key_bytes.js
import { readFileSync } from "node:fs";
import vm from "node:vm";

const [table, keyBytes] = process.argv.slice(2);
const page = vm.createContext({});
vm.runInContext(`${readFileSync(table, "utf8")}\n${readFileSync(keyBytes, "utf8")}\nthis.set1Bytes = set1Bytes;\nthis.kSet1 = kSet1;`, page);

// Make codes in hex; "e0 xx" for the grey keys. Backslash is the key of two USB usages.
const expected = {
  Escape: "01", Digit1: "02", Digit2: "03", Digit3: "04", Digit4: "05", Digit5: "06", Digit6: "07", Digit7: "08",
  Digit8: "09", Digit9: "0a", Digit0: "0b", Minus: "0c", Equal: "0d", Backspace: "0e", Tab: "0f", KeyQ: "10",
  KeyW: "11", KeyE: "12", KeyR: "13", KeyT: "14", KeyY: "15", KeyU: "16", KeyI: "17", KeyO: "18", KeyP: "19",
  BracketLeft: "1a", BracketRight: "1b", Enter: "1c", ControlLeft: "1d", KeyA: "1e", KeyS: "1f", KeyD: "20",
  KeyF: "21", KeyG: "22", KeyH: "23", KeyJ: "24", KeyK: "25", KeyL: "26", Semicolon: "27", Quote: "28",
  Backquote: "29", ShiftLeft: "2a", Backslash: "2b", KeyZ: "2c", KeyX: "2d", KeyC: "2e", KeyV: "2f", KeyB: "30",
  KeyN: "31", KeyM: "32", Comma: "33", Period: "34", Slash: "35", ShiftRight: "36", NumpadMultiply: "37",
  AltLeft: "38", Space: "39", CapsLock: "3a", F1: "3b", F2: "3c", F3: "3d", F4: "3e", F5: "3f", F6: "40", F7: "41",
  F8: "42", F9: "43", F10: "44", NumLock: "45", ScrollLock: "46", Numpad7: "47", Numpad8: "48", Numpad9: "49",
  NumpadSubtract: "4a", Numpad4: "4b", Numpad5: "4c", Numpad6: "4d", NumpadAdd: "4e", Numpad1: "4f", Numpad2: "50",
  Numpad3: "51", Numpad0: "52", NumpadDecimal: "53", IntlBackslash: "56", F11: "57", F12: "58", NumpadEnter: "e0 1c",
  ControlRight: "e0 1d", NumpadDivide: "e0 35", AltRight: "e0 38", Home: "e0 47", ArrowUp: "e0 48", PageUp: "e0 49",
  ArrowLeft: "e0 4b", ArrowRight: "e0 4d", End: "e0 4f", ArrowDown: "e0 50", PageDown: "e0 51", Insert: "e0 52",
  Delete: "e0 53", MetaLeft: "e0 5b", MetaRight: "e0 5c", ContextMenu: "e0 5d",
};
// Keys a PC/AT keyboard lacks or that are no key, which send nothing.
const silent = ["PrintScreen", "Pause", "F13", "NumpadEqual", "Fn", "", "toString", "constructor", "__proto__"];

const failures = [];
const hex = (bytes) => bytes.map((byte) => byte.toString(16).padStart(2, "0")).join(" ");
for (const [code, make] of Object.entries(expected)) {
  const press = make.split(" ").map((byte) => parseInt(byte, 16));
  const release = [...press.slice(0, -1), press[press.length - 1] | 0x80];
  const [down, up] = [hex(page.set1Bytes(code, false)), hex(page.set1Bytes(code, true))];
  if (down !== hex(press) || up !== hex(release)) {
    failures.push(`${code}: sends ${down} / ${up}, expected ${hex(press)} / ${hex(release)}`);
  }
}
for (const code of silent) {
  if (page.set1Bytes(code, false).length) failures.push(`${JSON.stringify(code)} sends ${hex(page.set1Bytes(code, false))}`);
}
const extra = [...page.kSet1.keys.keys()].filter((code) => !(code in expected));
if (extra.length) failures.push(`keys the page did not send before: ${extra.join(", ")}`);
if (failures.length) {
  console.error(failures.join("\n"));
  process.exit(1);
}
console.log(`${Object.keys(expected).length} keys (the 104 USB usages of the set-1 table) send their bytes, ${silent.length} send nothing`);
