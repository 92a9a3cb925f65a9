// The bytes the PC keyboard sends as the key at `code` (KeyboardEvent.code,
// which names a key by its place, as set 1 does) goes down or, `released`,
// comes up; none for a key a PC/AT keyboard lacks. kSet1 is the build's key
// table (page_keys.js, written from the program's own).
function set1Bytes(code, released) {
  const key = kSet1.keys.get(code);
  if (!key) return [];
  const byte = key.make | (released ? kSet1.breakBit : 0);
  return key.extended ? [kSet1.extendedPrefix, byte] : [byte];
}
