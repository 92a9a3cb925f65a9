// The page's sound: plays the synthesiser's samples (made floats by the
// page, a channel each, at the context's rate) at their places in the show and tells
// the page where it is, which is the clock the show runs by once the sound
// has started. Each run of the show, and each going on after a pause, starts
// on the wall clock: as soon as the sound runs, the feed asks the page where
// the show is and begins there, however long the sound took to start. When it
// runs dry it plays silence and its place stands still, so the picture waits
// for the sound.

// How often, in sample frames played, the feed tells the page where it is
// (46 ms at 44.1 kHz): the page's clock goes on by the context's time between.
const kReportFrames = 2048;

class VelkorFeed extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];  // { left, right, at }: `at` is the show's sample frame of the first
    this.position = null;  // the show's sample frame played next; null: not begun
    this.leg = 0;  // which leg of the sound the page is on: a run of the show, or its part after a pause
    this.asked = false;
    this.unreported = 0;  // sample frames played since the last report
    this.dry = false;
    this.port.onmessage = (event) => {
      const message = event.data;
      if (message.chunks) {
        this.chunks.push(...message.chunks);
      } else if ("from" in message) {
        this.position = message.from;
        this.report(this.position);
      } else if ("reset" in message) {
        this.leg = message.reset;
        this.chunks = [];
        this.position = null;
        this.asked = false;
      } else if ("again" in message) {
        // The show goes on after a pause: its sound begins again where the show is by then.
        this.leg = message.again;
        this.position = null;
        this.asked = false;
      }
    };
  }

  report(played) {
    this.port.postMessage({ leg: this.leg, played, time: currentTime });
    this.unreported = 0;
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    if (this.position === null) {
      if (!this.asked) this.port.postMessage({ begin: this.leg });
      this.asked = true;
      return true;
    }
    const start = this.position;
    let written = 0;
    while (written < left.length && this.chunks.length) {
      const chunk = this.chunks[0];
      const end = chunk.at + chunk.left.length;
      if (end <= this.position) {
        this.chunks.shift();
        continue;
      }
      const offset = this.position - chunk.at;
      const frames = Math.min(left.length - written, end - chunk.at - offset);
      left.set(chunk.left.subarray(offset, offset + frames), written);
      right.set(chunk.right.subarray(offset, offset + frames), written);
      written += frames;
      this.position += frames;
    }
    left.fill(0, written);
    right.fill(0, written);
    // Reported as of the start of this quantum, with the time it starts at:
    // every kReportFrames, and as it runs dry or starts again.
    const dry = written < left.length;
    this.unreported += left.length;
    if (this.unreported >= kReportFrames || dry !== this.dry) this.report(start);
    this.dry = dry;
    return true;
  }
}

registerProcessor("velkor-feed", VelkorFeed);
