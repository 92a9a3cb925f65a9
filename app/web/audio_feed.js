// The page's sound: plays the synthesiser's samples (16-bit stereo,
// interleaved, at the context's rate) in the order they come, and tells the
// page how many it has played, which is the clock the show runs by. When it
// runs dry it plays silence and its count stands still, so the picture waits
// for the sound.
class VelkorFeed extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.offset = 0;  // frames of chunks[0] already played
    this.played = 0;
    this.quanta = 0;
    this.dry = false;
    this.port.onmessage = (event) => {
      if (event.data === "reset") {
        this.chunks = [];
        this.offset = 0;
        this.played = 0;
        this.report();
      } else {
        this.chunks.push(event.data);
      }
    };
  }

  report() {
    this.port.postMessage({ played: this.played, time: currentTime });
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    let written = 0;
    while (written < left.length && this.chunks.length) {
      const chunk = this.chunks[0];
      const frames = Math.min(left.length - written, chunk.length / 2 - this.offset);
      for (let i = 0; i < frames; ++i) {
        left[written + i] = chunk[2 * (this.offset + i)] / 32768;
        right[written + i] = chunk[2 * (this.offset + i) + 1] / 32768;
      }
      written += frames;
      this.offset += frames;
      if (this.offset * 2 >= chunk.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    left.fill(0, written);
    right.fill(0, written);
    // Reported as of the start of this quantum, with the time it starts at:
    // every fourth quantum, and as it runs dry or starts again.
    const dry = written < left.length;
    if (++this.quanta % 4 === 0 || dry !== this.dry) this.report();
    this.dry = dry;
    this.played += written;
    return true;
  }
}

registerProcessor("velkor-feed", VelkorFeed);
