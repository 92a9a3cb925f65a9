// The page around the show. The module runs the program and hands over each
// frame's picture and sound; this script plays the sound, shows each picture
// when the sound reaches the end of its frame, passes keys and taps on as
// the PC keyboard's set-1 scan codes (key_bytes.js), and lets the program
// run only a little ahead of what is heard. It is a player too: the player
// keys (page_keys.js, from the program's table), a seek bar over the bottom
// of the picture drawn as the window draws it (its look and label from the
// module), links to a moment (#t=42.5, #t=0:42.5, #t=40,50 as W3C media
// fragments have them: with an end it plays to it and pauses), and S or the
// bar's button to share the moment on screen. Query: ?opl=NAME picks the synthesiser's emulator,
// ?card=NAME the card it is heard on (--card's names), ?keys=FRAME:KEY,... plays a scripted viewer as --keys does, ?crt=1 starts
// in the CRT look (crt_webgl.js), which C turns on and off. The picture is
// scaled sharp by the program to the screen's own pixels and shown one to
// one; ?scaling=nearest shows the frames as they are, scaled by the browser
// pixel by pixel. A show that stands (paused, or ended) and finds the page's
// size changed has the module make the frames it holds again for it.
// ?inspect=1 opens it with the inspector beside the picture, which I shows
// and hides: the module paints it for the frame on screen, with the scan
// line under the pointer named.

// How far, in seconds of show, the program may run ahead of what is heard:
// enough that the sound never runs dry between two animation frames.
const kLead = 0.1;
// Pictures kept for showing: those made ahead, and the one on screen.
const kPictures = 12;
const kGraphicsWidth = 320;
const kScanLines = 400;
// The show's sound rate when there is no sound to ask.
const kWallRate = 48000;
// The sound's render quantum asked for, in sample frames: four times the 128
// every engine has by default, so that the sound's thread wakes a quarter as
// often, while the context's time still moves on in steps (11.6 ms at
// 44.1 kHz) shorter than an animation frame's. Engines that cannot choose
// (Firefox, WebKit) keep 128.
const kRenderQuantum = 512;
// How long the sound may take to start before the page says that the
// browser holds it back: well past the 1.7 s Firefox with a sound server
// takes, and the 3 s of the test of a slow start.
const kSoundHeldMs = 4000;
// The canvases' name while the show plays.
const kPlaying = "the show plays; Space ends the title screen and its music, any other key answers, P pauses, " +
                 "M mutes, Left and Right seek, S shares the moment";
// How long the page's word on sharing stays.
const kSaidMs = 5000;
// The bar's parts, as shares of its height: the track's row, and within it
// the band of the phases; the marker's width; the label's letters.
const kTrackRow = 0.45;
const kTrackBand = 0.4;
const kMarkerWidth = 0.12;
const kLabelSize = 0.3;

const params = new URLSearchParams(location.search);
const canvas = document.getElementById("screen");
const context2d = canvas.getContext("2d", { alpha: false });
const notice = document.getElementById("notice");
const soundNote = document.getElementById("sound-note");
const consoleLog = document.getElementById("console");
const seekBar = document.getElementById("seek-bar");
const seekSlider = document.getElementById("seek");
const seekTrack = document.getElementById("seek-track");
const seekLabel = document.getElementById("seek-label");
const shareButton = document.getElementById("share");
const shareNote = document.getElementById("share-note");
const shareSaid = document.getElementById("share-said");
const shareAddress = document.getElementById("share-address");
const sharp = params.get("scaling") !== "nearest";
const crtCanvas = document.getElementById("crt");
let crtScreen;  // made when the look is first asked for; null where it cannot be had
let crtWanted = params.get("crt") === "1";
const inspectorCanvas = document.getElementById("inspector");
const inspectorContext = inspectorCanvas.getContext("2d", { alpha: false });
let inspecting = params.get("inspect") === "1";
let hoveredLine = -1;  // the scan line under the pointer, or none
// The picture on the canvas (or the look's): each frame's changed rows
// applied to it in turn, up to the frame shown.
let shownImage = null;
let repaint = false;  // the canvas shown must be drawn whole

const shown = { frame: 0, mode: "graphics", samples: 0, ended: false, exitCode: null, transcript: "" };
// { context, volume, feed, begun } once there is a context; feed once its
// worklet is loaded; begun once the feed has been told where to begin.
let audio = null;
// Which leg of the sound: each run of the show starts one, and so does each
// pause; what the sound says of an earlier leg is stale.
let leg = 0;
let soundWatch = null;  // the timer that looks whether the sound has started
let unheard = [];  // sound made before the feed began: { left, right, at } from `at` (sample frames) on
let lastPointer = null;  // the kind of pointer last pressed: "mouse", "touch" or "pen"
let module = null;
let running = false;
// Made ahead, oldest first: { number, end, width, height, frameWidth, top, bottom, rows }, the
// bytes of the rows [top, bottom) in which the frame's picture differs from the one before.
let pictures = [];
let spareRows = [];  // buffers for rows, as long as a whole picture of the size now made
let lastMade = 0;  // the number of the newest frame made
let finalFrame = -1;  // the number of the program's last frame, once it has ended
let exitCode = null;
let keyBytes = [];
let waiting = null;  // resolves the program's wait for room to run ahead
let keysHeld = new Set();  // page keys held, whose release goes nowhere
let pausedByViewer = false;
// What this run showed when, for the page's tests to read afterwards:
// [page time s, show time s, frame shown, going by the sound's clock], one
// as the run starts and one whenever the frame shown or the clock changes.
let shownTrace = [];
let runErrors = [];  // what the program wrote to its standard error in this run
let remade = null;  // the picture the module has just made again (velkor_remake)
// The run as a player. A seek drops what was made ahead; the frame sought
// comes next (`sought`), and is shown alone in the animation frame it is due.
let seeking = false;  // asked of the module, its frame not come yet
let soughtFrame = null;  // the frame asked for, until it is shown
let seekWaiters = [];  // { resolve, reject } of window.velkor.seek, for the frame sought last
let holding = null;  // resolves the run's wait on its last screen
let held = false;  // the run holds its last screen, and waits for a seek
let startAt = 0;  // the frame a link names, sought as the run's first frame comes
let stopAt = 0;  // the frame a link's end names, where the show pauses
let told = null;  // what the module has just told of the timeline (velkor_bar)
let look = null;  // the bar's look, from the module
let barTimer = null;  // hides the bar after its idle time
let ariaSecond = null;  // the whole second the slider's value last told
let dragging = false;
let dragFraction = null;  // where the pointer drags to, sought in the next animation frame
let pointerAt = "";  // where the pointer last moved to
let refused = "";  // why the moment asked for is none
let saidTimer = null;

// The show's clock in seconds: each run's starts as the wall clock's and
// goes on as the sound's once it plays. It stands still while the page is
// hidden or paused, and goes on after that by the wall clock again until the
// sound, begun afresh where the show is, plays: a context may take a second
// to resume.
const clock = {
  queued: 0,  // sample frames made
  played: 0,  // as last reported, at context time `reportedAt`
  reportedAt: 0,
  rate: kWallRate,
  wallBase: 0,  // show time at wallStart
  wallStart: null,  // performance.now() when the wall clock last started; null: standing
  useWall: true,
  now() {
    if (!this.useWall) {
      const heard = this.played + (audio.context.currentTime - this.reportedAt) * this.rate;
      return Math.min(heard, this.queued) / this.rate;
    }
    if (this.wallStart === null) return this.wallBase;
    return this.wallBase + (performance.now() - this.wallStart) / 1000;
  },
  stand() {
    this.wallBase = this.now();
    this.wallStart = null;
    this.useWall = true;
  },
  go() {
    if (this.wallStart === null) this.wallStart = performance.now();
  },
  // Show time `time` now, by the wall clock: going on from it, or standing.
  setAt(time, going) {
    this.wallBase = time;
    this.wallStart = going ? performance.now() : null;
    this.useWall = true;
  },
  // The sound reports that it was at sample frame `played` at context time `time`.
  heard(played, time) {
    this.played = played;
    this.reportedAt = time;
    this.useWall = false;
  },
  reset() {
    this.queued = 0;
    this.useWall = true;
    this.wallBase = 0;
    this.wallStart = document.hidden ? null : performance.now();
  },
};

function showNotice(...parts) {
  notice.replaceChildren(...parts);
  notice.hidden = false;
}

// The canvases' name for a screen reader, which says what to do now.
function labelScreen(label) {
  for (const screen of [canvas, crtCanvas]) {
    screen.setAttribute("aria-label", `velkor, a party invitation intro of 1998: ${label}`);
  }
}
labelScreen("click, tap or press a key to start the show with sound");

// The console text as it comes, put into the page's log (which a screen
// reader reads as it grows) at most once an animation frame.
let unlogged = "";
function logConsole() {
  if (!unlogged) return;
  const lines = unlogged.split("\n");
  unlogged = "";
  let line = consoleLog.lastElementChild;
  lines.forEach((text, index) => {
    if (index > 0 || !line) {
      line = document.createElement("p");
      consoleLog.append(line);
    }
    line.textContent += text;
  });
}

// Hands the chunks' samples over to the feed (they are no longer the page's).
function handToFeed(chunks) {
  for (const chunk of chunks) shown.samples += chunk.left.length;
  audio.feed.port.postMessage({ chunks }, chunks.flatMap((chunk) => [chunk.left.buffer, chunk.right.buffer]));
}

// What the feed says of this run: that it runs and asks where the show is,
// or where it is now. The first report after that hands the show over from
// the wall clock to the sound's: the feed begins at the wall clock's place,
// so the picture goes on without a jump, however long the sound took.
function fromFeed(message) {
  if ("begin" in message) {
    if (message.begin !== leg) return;
    audio.feed.port.postMessage({ from: Math.round(clock.now() * clock.rate) });
    audio.begun = true;
    handToFeed(unheard);
    unheard = [];
    return;
  }
  if (message.leg !== leg) return;
  clock.heard(message.played, message.time);
  pump();
}

// Makes the sound's context at once, for the show's rate, and starts the
// sound in the background: the show plays by the wall clock meanwhile, and
// in silence if there is no sound or it never starts.
function startSound() {
  let context = null;
  // An engine that knows the render quantum's hint but refuses this one gets the default.
  for (const options of [{ renderSizeHint: kRenderQuantum }, {}]) {
    try {
      context = new AudioContext({ latencyHint: "interactive", ...options });
      break;
    } catch (error) {
      if (!("renderSizeHint" in options)) {
        console.warn("velkor: no sound:", error);
        return;
      }
    }
  }
  audio = { context, volume: new GainNode(context), feed: null, begun: false };
  clock.rate = context.sampleRate;
  context.addEventListener("statechange", () => {
    if (context.state === "running") soundNote.hidden = true;
  });
  const start = async () => {
    // A data URL: a page opened from a file may not load blob URLs into a worklet.
    await context.audioWorklet.addModule(`data:text/javascript,${encodeURIComponent(audioFeedSource)}`);
    const feed = new AudioWorkletNode(context, "velkor-feed", { numberOfInputs: 0, outputChannelCount: [2] });
    feed.port.onmessage = (event) => fromFeed(event.data);
    feed.port.postMessage({ reset: leg });
    feed.connect(audio.volume).connect(context.destination);
    audio.feed = feed;
  };
  start().catch((error) => {
    console.warn("velkor: no sound:", error);
    audio = null;
    context.close().catch(() => {});
  });
  updatePause();
}

// Asks the sound to start, where it has not: a browser lets it only in the
// handler of an event that shows that the viewer is there (a click, a key,
// the end of a tap; not the start of one), and may hold it back even then.
// Says so on the page where it has not started a while after.
function wakeSound() {
  if (!audio || audio.context.state === "running" || pausedByViewer || document.hidden) return;
  audio.context.resume().catch(() => {});
  clearTimeout(soundWatch);
  soundWatch = setTimeout(() => {
    if (!audio) return;
    // An engine that tells that the sound may play is not holding it back: there is no device.
    const allowed = navigator.getAutoplayPolicy && navigator.getAutoplayPolicy(audio.context) === "allowed";
    soundNote.hidden = !running || pausedByViewer || allowed || audio.context.state === "running";
  }, kSoundHeldMs);
}

// A buffer of `length` bytes, a whole picture's; the spares of another size go.
function takeRows(length) {
  const index = spareRows.findIndex((rows) => rows.length === length);
  if (index >= 0) return spareRows.splice(index, 1)[0];
  spareRows = [];
  return new Uint8ClampedArray(length);
}

function roomAhead() {
  if (pictures.length >= kPictures - 1) return false;
  const newest = pictures.length ? pictures[pictures.length - 1].end : 0;
  return newest - clock.now() < kLead;
}


// Lets the waiting program go on once there is room.
function pump() {
  if (waiting && roomAhead()) {
    const resolve = waiting;
    waiting = null;
    resolve();
  }
}

const page = {
  // Rows [top, bottom) of the picture differ from the frame made before it;
  // `sought` is the frame a seek asked for, which comes whole.
  frame(number, width, height, rgba, top, bottom, samples, frameWidth, frameHeight, sought) {
    if (startAt) {
      // A link's moment: sought once the run waits, and this frame is not shown.
      const target = startAt;
      startAt = 0;
      queueMicrotask(() => seekFrame(target, true));
      return new Promise((resolve) => {
        waiting = resolve;
      });
    }
    if (seeking && !sought) return undefined;
    seeking = false;
    if (samples.length) {
      // Made into the feed's floats here, once, rather than in the sound's real-time thread.
      const frames = samples.length / 2;
      const chunk = { left: new Float32Array(frames), right: new Float32Array(frames), at: clock.queued };
      for (let i = 0; i < frames; ++i) {
        chunk.left[i] = samples[2 * i] / 32768;
        chunk.right[i] = samples[2 * i + 1] / 32768;
      }
      clock.queued += frames;
      if (audio && audio.begun) {
        handToFeed([chunk]);
      } else if (audio) {
        // Kept for the sound to begin with, once it starts, while not yet past.
        const past = clock.now() * clock.rate;
        unheard = unheard.filter((kept) => kept.at + kept.left.length > past);
        unheard.push(chunk);
      }
    }
    // Due once the sound has been heard up to the frame's end. Only the rows
    // that changed are kept: the picture shown takes them in turn.
    const rows = takeRows(width * height * 4);
    rows.set(rgba.subarray(top * width * 4, bottom * width * 4));
    pictures.push({ number, end: clock.queued / clock.rate, width, height, frameWidth, frameHeight, top, bottom,
                    rows, sought });
    lastMade = number;
    // Due at once, and shown once the next animation frame comes.
    if (sought) clock.setAt(clock.queued / clock.rate, false);
    if (roomAhead()) return undefined;
    return new Promise((resolve) => {
      waiting = resolve;
    });
  },
  // The size in the screen's pixels of the largest 4:3 that fits the page,
  // which the program scales each frame to; none for nearest scaling and for
  // the CRT look, which take the frames as they are.
  screenSize() {
    if (!sharp || crtOn()) return null;
    const ratio = window.devicePixelRatio || 1;
    const room = { width: Math.round(innerWidth * ratio), height: Math.round(innerHeight * ratio) };
    if (inspecting && module) {
      module._velkor_inspector_split(room.width, room.height);
      return [page.split.width, page.split.height];
    }
    const width = Math.min(room.width, Math.floor((room.height * 4) / 3));
    return [width, Math.min(room.height, Math.round((width * 3) / 4))];
  },
  inspecting() {
    return inspecting;
  },
  inspector(number, width, height, rgba) {
    if (inspectorCanvas.width !== width || inspectorCanvas.height !== height) {
      inspectorCanvas.width = width;
      inspectorCanvas.height = height;
    }
    inspectorContext.putImageData(new ImageData(rgba, width, height), 0, 0);
    placeInspector();
  },
  takeKeys(room) {
    return keyBytes.splice(0, room);
  },
  // The frames the module keeps to make again: from the one on screen on,
  // or after a seek back the first one made since.
  oldestHeld() {
    return pictures.length && pictures[0].number < shown.frame ? pictures[0].number : shown.frame;
  },
  // The program has ended with frame `number`: the run waits for a seek.
  hold(number) {
    held = true;
    finalFrame = number;
    return new Promise((resolve) => {
      holding = resolve;
    });
  },
  bar(timeline) {
    told = timeline;
  },
  barLook(given) {
    look = given;
    const [red, green, blue] = look.ground;
    seekBar.style.background = `rgba(${red}, ${green}, ${blue}, ${look.groundOpacity})`;
    seekBar.style.color = `rgb(${look.text.join(", ")})`;
    seekBar.hidden = false;
    placeBar();
  },
  momentRefused(reason) {
    refused = reason;
  },
  remade(number, width, height, rgba, frameWidth, frameHeight) {
    remade = { number, width, height, rgba, frameWidth, frameHeight };
  },
  // The size the CRT look is wanted at, and the module's tables for it.
  crtSize() {
    return crtOn() ? crtScreen.wanted : { width: 0, height: 0 };
  },
  crtTables(tables) {
    if (crtScreen) crtScreen.take(tables);
  },
};

// Whether the CRT look is asked for and can be had; asks for it at the
// size of the largest 4:3 that fits, as the page's style has it, in whole
// device pixels: the look's fine grille would blur if the canvas were
// stretched by a fraction of a pixel.
function crtOn() {
  if (!crtWanted) return false;
  if (crtScreen === undefined) crtScreen = makeCrtScreen(crtCanvas);
  if (!crtScreen) return false;
  const scale = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.floor(Math.min(innerWidth, (innerHeight * 4) / 3) * scale));
  const height = Math.max(1, Math.floor(Math.min(innerHeight, (innerWidth * 3) / 4) * scale));
  crtScreen.want(width, height);
  return true;
}

// Puts `image` on the canvas the look asks for, the rows [top, bottom) that
// changed since the picture before (all of them after a change of canvas).
function showImage(image, top, bottom) {
  const crt = crtOn() && crtScreen.ready(image);
  if (crt === crtCanvas.hidden) {
    crtCanvas.hidden = !crt;
    canvas.hidden = crt;
    repaint = true;
  }
  const whole = repaint;
  repaint = false;
  if (crt) {
    crtScreen.draw(image, top, bottom, whole);
    return;
  }
  const { width, height } = image;
  if (whole || canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    placeCanvas(image.frameWidth !== width);
    top = 0;
    bottom = height;
  }
  if (top < bottom) context2d.putImageData(image, 0, 0, 0, top, width, bottom - top);
}

// A picture scaled to the screen's pixels is shown one to one: the canvas
// takes its size and lies on whole pixels, centred. Frames as they are take
// the page's style: the largest 4:3, scaled pixel by pixel.
let placedOnScreenPixels = false;
function placeCanvas(onScreenPixels) {
  placedOnScreenPixels = onScreenPixels;
  if (!onScreenPixels) {
    canvas.removeAttribute("style");
    return;
  }
  const ratio = window.devicePixelRatio || 1;
  const split = inspecting && page.split && page.split.width === canvas.width ? page.split : null;
  const left = split ? split.x : Math.floor((Math.round(innerWidth * ratio) - canvas.width) / 2);
  const top = Math.floor((Math.round(innerHeight * ratio) - canvas.height) / 2);
  Object.assign(canvas.style, {
    position: "absolute",
    left: `${left / ratio}px`,
    top: `${top / ratio}px`,
    width: `${canvas.width / ratio}px`,
    height: `${canvas.height / ratio}px`,
  });
}
// Until the next frame comes at the new size, the picture keeps its size, centred.
window.addEventListener("resize", () => {
  if (placedOnScreenPixels) placeCanvas(true);
  updateBar();
});

// The inspector at the picture's right, as high as it: where the module
// scales the picture, in the room the split left; else over the right of
// the page, as high as the page's style makes the picture.
function placeInspector() {
  const ratio = window.devicePixelRatio || 1;
  const picture = (crtCanvas.hidden ? canvas : crtCanvas).getBoundingClientRect();
  const split = inspecting && placedOnScreenPixels && page.split ? page.split : null;
  const width = inspectorCanvas.width / ratio;
  Object.assign(inspectorCanvas.style, {
    left: `${split ? split.inspectorX / ratio : Math.max(innerWidth - width, 0)}px`,
    top: `${picture.top}px`,
    width: `${width}px`,
    height: `${inspectorCanvas.height / ratio}px`,
  });
}

// Has the module paint the inspector of the frame on screen, as high as the picture.
function showInspector() {
  inspectorCanvas.hidden = !inspecting;
  if (!inspecting || !module || !shown.frame) return;
  const ratio = window.devicePixelRatio || 1;
  const screen = crtCanvas.hidden ? canvas : crtCanvas;
  const height = Math.round(screen.getBoundingClientRect().height * ratio);
  // Called straight, as velkor_remake is, while the run sleeps. A frame made
  // while the inspector was off has no record: the next one shows it.
  if (!module._velkor_inspector(shown.frame, height, hoveredLine)) inspectorCanvas.hidden = true;
}

function toggleInspector() {
  inspecting = !inspecting;
  showInspector();
  repaint = true;
}

// The pointer on the picture or the inspector names the scan line under it.
for (const target of [canvas, crtCanvas, inspectorCanvas]) {
  target.addEventListener("pointermove", (event) => {
    const box = target.getBoundingClientRect();
    const line = Math.floor(((event.clientY - box.top) / box.height) * kScanLines);
    const hovered = line >= 0 && line < kScanLines ? line : -1;
    if (hovered === hoveredLine) return;
    hoveredLine = hovered;
    showInspector();
  });
  target.addEventListener("pointerleave", () => {
    hoveredLine = -1;
    showInspector();
  });
}

// Whether `image` is the picture the page wants now: scaled to its size, or
// the frame itself, with the CRT look's tables where that is on.
function fitsPage(image) {
  const [width, height] = page.screenSize() ?? [image.frameWidth, image.frameHeight];
  return image.width === width && image.height === height && (!crtOn() || crtScreen.ready(image));
}

// A show that stands (paused, or ended) has the module make the frame on
// screen and those made ahead again for the page as it is now: a playing
// show's next frames come at the new size anyway.
function refitStanding() {
  if (!shownImage || !(pausedByViewer || shown.ended) || fitsPage(shownImage)) return;
  // Called straight, not through ccall, which would take the sleeping run's
  // promise for this call's.
  const remake = (number) => {
    remade = null;
    module._velkor_remake(number);
    return remade;
  };
  for (const picture of pictures) {
    const made = remake(picture.number);
    if (made) {
      Object.assign(picture, { width: made.width, height: made.height, top: 0, bottom: made.height, rows: made.rgba,
                               frameWidth: made.frameWidth, frameHeight: made.frameHeight });
    }
  }
  const made = remake(shown.frame);
  if (!made) return;
  shownImage = new ImageData(made.rgba, made.width, made.height);
  shownImage.frameWidth = made.frameWidth;
  shownImage.frameHeight = made.frameHeight;
  repaint = true;
  showImage(shownImage, 0, made.height);
  showInspector();
}

function toggleCrt() {
  crtWanted = !crtWanted;
  if (shownImage) showImage(shownImage, 0, 0);
}

function showEnd() {
  shown.ended = true;
  shown.exitCode = exitCode;
  soundNote.hidden = true;
  if (!held && exitCode !== 0) {
    seekBar.hidden = true;
    const reason = runErrors.length ? `: ${runErrors.join(" ")}` : "";
    showNotice(`The show could not run (exit code ${exitCode})${reason}`);
    labelScreen("the show could not run");
    return;
  }
  const again = document.createElement("button");
  again.id = "again";
  again.textContent = "Play again";
  again.onclick = (event) => {
    event.stopPropagation();
    if (held) {
      beginAccount();
      seekFrame(1);
    } else {
      play();
    }
  };
  showNotice(again);
  labelScreen("the show has ended; the button below it plays it again, and the player keys go back in it");
}

function draw() {
  requestAnimationFrame(draw);
  followDrag();
  const now = clock.now();
  // A seek's frame, and a link's end, are shown alone: the pictures after them wait.
  let due = -1;
  while (due + 1 < pictures.length && pictures[due + 1].end <= now) {
    ++due;
    if (pictures[due].sought || pictures[due].number === stopAt) break;
  }
  if (due >= 0) {
    // Only the rows that changed since the picture on the canvas go to it: the
    // canvas stays untouched (and is not composited again) while the show stands still.
    let top = Infinity;
    let bottom = 0;
    let last = null;
    for (const picture of pictures.splice(0, due + 1)) {
      const { width, height, rows } = picture;
      // A picture of a new size comes whole.
      if (!shownImage || shownImage.width !== width || shownImage.height !== height) {
        shownImage = new ImageData(width, height);
      }
      shownImage.data.set(rows.subarray(0, (picture.bottom - picture.top) * width * 4), picture.top * width * 4);
      shownImage.frameWidth = picture.frameWidth;
      shownImage.frameHeight = picture.frameHeight;
      top = Math.min(top, picture.top);
      bottom = Math.max(bottom, picture.bottom);
      spareRows.push(rows);
      last = picture;
    }
    showImage(shownImage, Math.min(top, bottom), bottom);
    shown.frame = last.number;
    shown.mode = last.frameWidth === kGraphicsWidth ? "graphics" : "text";
    if (last.number === stopAt) {
      stopAt = 0;
      if (!pausedByViewer) togglePause();
      clock.setAt(last.end, false);
    }
    if (last.sought) {
      // The show goes on from the frame sought, by the wall clock until its sound begins.
      if (clock.useWall) clock.setAt(last.end, !(pausedByViewer || document.hidden));
      soughtFrame = null;
      const waiters = seekWaiters;
      seekWaiters = [];
      const state = velkorState();
      for (const waiter of waiters) waiter.resolve(state);
    }
    updateBar(last.sought);
    showInspector();
  }
  const last = shownTrace[shownTrace.length - 1];
  if (last[2] !== shown.frame || last[3] !== !clock.useWall) {
    shownTrace.push([performance.now() / 1000, now, shown.frame, !clock.useWall]);
  }
  if (!shown.ended && shown.frame === finalFrame && (held || !running)) showEnd();
  refitStanding();
  logConsole();
  pump();
}

// What the page tells of a run (its console text, its sound and its
// trace), from its start: a new run's, or the same run's played again.
function beginAccount() {
  notice.hidden = true;
  Object.assign(shown, { samples: 0, ended: false, exitCode: null, transcript: "" });
  runErrors = [];
  unlogged = "";
  consoleLog.replaceChildren();
  labelScreen(kPlaying);
  shownTrace = [[performance.now() / 1000, 0, 0, false]];
}

// The pictures made ahead and the sound handed on are dropped, and the sound
// begins afresh: each run of the show starts a leg of its own, and so does a seek.
function dropMadeAhead() {
  spareRows.push(...pictures.map((picture) => picture.rows));
  pictures = [];
  keyBytes = [];
  ++leg;
  unheard = [];
  if (audio && audio.feed) audio.feed.port.postMessage({ reset: leg });
  if (audio) audio.begun = false;
}

async function play() {
  beginAccount();
  shown.frame = 0;
  dropMadeAhead();
  lastMade = 0;
  finalFrame = -1;
  exitCode = null;
  held = false;
  seeking = false;
  soughtFrame = null;
  clock.reset();
  const link = linkedMoment();
  startAt = link && link.start > 1 ? link.start : 0;
  stopAt = link ? link.end : 0;
  running = true;
  exitCode = await module.ccall("velkor_play", "number", ["string", "string", "number", "string"],
                                [params.get("opl") || "", params.get("keys") || "", clock.rate,
                                 params.get("card") || ""], { async: true });
  running = false;
  held = false;
  seeking = false;
  finalFrame = lastMade;
}

// The frame the text names as a moment ("42.5", "0:42.5"), read by the
// module as the program reads --from; 0 where it names none (`refused` says why).
function momentFrame(text) {
  page.moment = text;
  refused = "";
  return module._velkor_moment();
}

// The moment the page's address names, { start, end } as frames (end 0:
// none): #t=START[,END], as W3C media fragments have it (an empty start is
// the beginning; "npt:" may come first). Says why where it names none.
function linkedMoment() {
  const text = new URLSearchParams(location.hash.slice(1)).get("t");
  if (text === null) return null;
  const [from, to, ...more] = text.replace(/^npt:/, "").split(",");
  const start = from === "" ? 1 : momentFrame(from);
  const end = to === undefined || !start ? 0 : momentFrame(to);
  if (!start || more.length || (to !== undefined && (!end || end < start))) {
    say(`The link's #t=${text} names no moment: ${refused || "its end comes before its start"}.`);
    return null;
  }
  return { start, end };
}

// Has the run go to frame `frame` (the module holds it within the timeline).
// While the show stands, a frame already made is shown from what is held;
// else the run plays its way there. Drops a link's end unless `fromLink`.
function seekFrame(frame, fromLink = false) {
  if (!running || !module) return;
  if (!fromLink) stopAt = 0;
  for (const waiter of seekWaiters) waiter.reject(new DOMException("a later seek came first", "AbortError"));
  seekWaiters = [];
  soughtFrame = frame;
  const made = pictures.find((picture) => picture.number === frame);
  if (made && !seeking && (pausedByViewer || document.hidden)) {
    made.sought = true;
    clock.setAt(made.end, false);
    return;
  }
  dropMadeAhead();
  clock.stand();
  seeking = true;
  held = false;
  finalFrame = -1;
  if (shown.ended) {
    shown.ended = false;
    notice.hidden = true;
    labelScreen(kPlaying);
  }
  // The program's console text is told again from here on.
  shown.transcript = "";
  unlogged = "";
  consoleLog.replaceChildren();
  module._velkor_seek(frame);
  if (holding) {
    const resolve = holding;
    holding = null;
    resolve();
  }
  pump();
}

// What the module tells of the timeline with frame `frame` on screen, or null while no run plays.
function timelineAt(frame) {
  told = null;
  if (module && running && module._velkor_bar(Math.max(frame, 1))) return told;
  return null;
}

// The bar over the bottom of the picture: as wide as it, a share of its
// height (at least the look's least, and a finger's where it is touched).
function placeBar() {
  const picture = crtCanvas.hidden ? canvas : crtCanvas;
  const box = picture.getBoundingClientRect();
  const touch = lastPointer === "touch" || matchMedia("(pointer: coarse)").matches;
  const height = Math.round(Math.max(box.height * look.heightShare, look.minimumHeight, touch ? look.touchHeight : 0));
  Object.assign(seekBar.style, {
    left: `${box.left}px`,
    top: `${box.bottom - height}px`,
    width: `${box.width}px`,
    height: `${height}px`,
    fontSize: `${Math.max(10, Math.round(height * kLabelSize))}px`,
    gridTemplateRows: `${kTrackRow * 100}% 1fr`,
  });
}

// Draws the track: each phase in its colour, the part played brighter, and the marker.
function drawTrack(timeline) {
  const ratio = window.devicePixelRatio || 1;
  const box = seekTrack.getBoundingClientRect();
  const width = Math.max(1, Math.round(box.width * ratio));
  const height = Math.max(1, Math.round(box.height * ratio));
  if (seekTrack.width !== width || seekTrack.height !== height) {
    seekTrack.width = width;
    seekTrack.height = height;
  }
  const context = seekTrack.getContext("2d");
  context.clearRect(0, 0, width, height);
  const band = Math.max(2, Math.round(height * kTrackBand));
  const top = Math.round((height - band) / 2);
  const at = Math.round(Math.min(Math.max(timeline.position, 0), 1) * width);
  for (const segment of timeline.segments) {
    const from = Math.round(segment.from * width);
    const to = Math.round(segment.to * width);
    context.fillStyle = `rgb(${look.played[segment.phase].join(", ")})`;
    context.fillRect(from, top, Math.max(0, Math.min(to, at) - from), band);
    context.fillStyle = `rgb(${look.phase[segment.phase].join(", ")})`;
    context.fillRect(Math.max(from, at), top, Math.max(0, to - Math.max(from, at)), band);
  }
  const marker = Math.max(2, Math.round(height * kMarkerWidth));
  context.fillStyle = `rgb(${look.marker.join(", ")})`;
  context.fillRect(Math.min(Math.max(at - marker / 2, 0), width - marker), 0, marker, height);
}

// The bar and the slider's value for the frame on screen: drawn while the
// bar shows; told to a screen reader each whole second, and at once after a seek.
function updateBar(now = false) {
  if (seekBar.hidden || !look) return;
  const timeline = timelineAt(shown.frame);
  if (!timeline) return;
  const second = Math.floor(timeline.time);
  if (now || second !== ariaSecond) {
    ariaSecond = second;
    seekSlider.setAttribute("aria-valuemax", timeline.duration.toFixed(1));
    seekSlider.setAttribute("aria-valuenow", timeline.time.toFixed(1));
    seekSlider.setAttribute("aria-valuetext", timeline.label);
  }
  // Placed while idle too: the bar's place takes a touch that shows it.
  placeBar();
  if (seekBar.classList.contains("idle")) return;
  seekLabel.textContent = timeline.label;
  drawTrack(timeline);
}

// Shows the bar, for its idle time from now on; it stays while dragged or
// while the keyboard's focus is in it.
function showBar() {
  if (seekBar.hidden || !look) return;
  seekBar.classList.remove("idle");
  clearTimeout(barTimer);
  const idle = () => {
    if (dragging || seekBar.contains(document.activeElement)) {
      barTimer = setTimeout(idle, look.idleMs);
      return;
    }
    seekBar.classList.add("idle");
  };
  barTimer = setTimeout(idle, look.idleMs);
  updateBar(true);
}

// Seeks where the pointer drags to, once an animation frame.
function followDrag() {
  if (dragFraction === null || seeking) return;
  const target = module._velkor_frame_at_bar(dragFraction);
  dragFraction = null;
  if (target >= 1 && target !== (soughtFrame ?? shown.frame)) seekFrame(target);
}

function dragTo(event) {
  const box = seekSlider.getBoundingClientRect();
  dragFraction = (event.clientX - box.left) / box.width;
}

// Says `text` at the top of the page for a while, as a status a screen reader reads.
function say(text) {
  shareSaid.textContent = text;
  shareAddress.hidden = true;
  shareNote.hidden = false;
  clearTimeout(saidTimer);
  saidTimer = setTimeout(() => {
    shareNote.hidden = true;
  }, kSaidMs);
}

// Copies the page's address at the moment on screen (#t=, to the frame) to
// the clipboard; where the clipboard is refused, shows it, selected.
async function share() {
  const timeline = timelineAt(shown.frame);
  if (!timeline) return;
  showBar();
  const address = `${location.href.split("#")[0]}#t=${timeline.seconds}`;
  try {
    if (!navigator.clipboard) throw new Error("no clipboard");
    await navigator.clipboard.writeText(address);
    say(`Copied the link to ${timeline.moment}: ${address}`);
  } catch (error) {
    say(`The clipboard is not to be had: copy the link to ${timeline.moment} from here.`);
    clearTimeout(saidTimer);
    shareAddress.value = address;
    shareAddress.hidden = false;
    shareAddress.focus();
    shareAddress.select();
  }
}

function closeShare() {
  shareNote.hidden = true;
}

// Picture, program and sound stand still together while the page is hidden
// or the viewer has paused it. Going on, the show does not wait for the
// sound: the wall clock carries it until the sound begins again where the
// show is.
function updatePause() {
  if (document.hidden || pausedByViewer) {
    ++leg;
    clock.stand();
    if (audio) audio.context.suspend().catch(() => {});
  } else {
    clock.go();
    if (audio && audio.feed) audio.feed.port.postMessage({ again: leg });
    // A context that will not start only leaves the show on the wall clock.
    wakeSound();
  }
}

function togglePause() {
  pausedByViewer = !pausedByViewer;
  updatePause();
}

function toggleMute() {
  if (audio) audio.volume.gain.value = audio.volume.gain.value ? 0 : 1;
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else if (document.documentElement.requestFullscreen) {
    document.documentElement.requestFullscreen().catch(() => {});
  }
}

let started = false;
async function start() {
  if (started) return;
  started = true;
  showNotice("Loading&hellip;");
  startSound();
  // The program's console text comes byte by byte on its standard output.
  try {
    module = await loadVelkor({
      page,
      stdout: (byte) => {
        const text = String.fromCharCode(byte);
        shown.transcript += text;
        unlogged += text;
      },
      printErr: (line) => {
        runErrors.push(line);
        console.warn(line);
      },
    });
  } catch (error) {
    showNotice(`This browser cannot run the show (${error.message}).`);
    labelScreen("this browser cannot run the show");
    return;
  }
  requestAnimationFrame(draw);
  play().catch((error) => console.error("velkor:", error));
}

// The player keys in the page's list of its keys, as the program lists them.
document.getElementById("player-keys").textContent =
  kPlayerKeys.help.map(([keys, action]) => `${keys}: ${action}`).join(". ") + ".";

function sendKey(bytes) {
  if (running && !held) keyBytes.push(...bytes);
}

// The page's own keys, as the window has them, and S to share; they do not reach the show.
const kPageKeys = {
  KeyF: toggleFullscreen, KeyP: togglePause, Pause: togglePause, KeyM: toggleMute, KeyC: toggleCrt, KeyS: share,
  KeyI: toggleInspector,
};

// A player key seeks from the frame on screen, as the module's player has it; stepping a frame pauses.
function usePlayerKey({ usage, stepsFrame }) {
  showBar();
  if (stepsFrame && !pausedByViewer) togglePause();
  const target = module._velkor_key_target(usage, shown.frame);
  if (target >= 1 && target !== shown.frame) seekFrame(target);
}

document.addEventListener("keydown", (event) => {
  if (!started) {
    keysHeld.add(event.code);
    start();
    return;
  }
  if (event.target === shareAddress) {
    if (event.code === "Escape") closeShare();
    return;
  }
  if (event.ctrlKey || event.metaKey) return;
  const playerKey = kPlayerKeys.keys.get(event.code);
  if (playerKey && !event.altKey && running) {
    // Held down, a key seeks again once the frame it asked for is on screen.
    event.preventDefault();
    keysHeld.add(event.code);
    if (!event.repeat || soughtFrame === null) usePlayerKey(playerKey);
    return;
  }
  if (event.repeat) return;
  if (event.code in kPageKeys && !event.altKey) {
    keysHeld.add(event.code);
    kPageKeys[event.code]();
    return;
  }
  if (event.code === "Escape" && document.fullscreenElement) {
    keysHeld.add(event.code);
    document.exitFullscreen();
    return;
  }
  // Keys go to the show while it runs, but for Tab, which moves the focus
  // (to the seek bar and the page's buttons), and Enter or Space on a button.
  // Else they go to the page (Tab to the button, Enter to press it).
  if (event.code === "Tab") {
    // The bar shows while the focus is in it; not every engine tells the focus of a window in the background.
    setTimeout(() => {
      if (seekBar.contains(document.activeElement)) showBar();
    });
    return;
  }
  if (event.target.closest("button") && (event.code === "Enter" || event.code === "Space")) return;
  if (!running || held) return;
  const bytes = set1Bytes(event.code, false);
  if (bytes.length) {
    event.preventDefault();
    sendKey(bytes);
  }
});
document.addEventListener("keyup", (event) => {
  if (keysHeld.delete(event.code) || !running || held || event.code === "Tab") return;
  const bytes = set1Bytes(event.code, true);
  if (bytes.length) {
    event.preventDefault();
    sendKey(bytes);
  }
});
// A tap on one of the page's buttons or on the seek bar is no space bar.
const onPageParts = (event) => event.target.closest("button, #seek-bar, #share-note");
const tapsShow = (event) => event.pointerType === "touch" && !onPageParts(event);
document.addEventListener("pointerdown", (event) => {
  lastPointer = event.pointerType;
  if (!started) {
    start();
    return;
  }
  if (event.pointerType === "touch") showBar();
  if (tapsShow(event)) sendKey(set1Bytes("Space", false));
});
// A pointer that moves shows the bar; browsers also send moves for one that
// stands still while the page under it changes, which do not.
document.addEventListener("pointermove", (event) => {
  const at = `${event.clientX},${event.clientY}`;
  if (at === pointerAt) return;
  pointerAt = at;
  if (started) showBar();
});
// Clicking or dragging on the bar seeks; a finger's first touch of a hidden bar only shows it.
seekSlider.addEventListener("pointerdown", (event) => {
  if (event.button > 0 || !running) return;
  const hidden = seekBar.classList.contains("idle");
  showBar();
  if (hidden && event.pointerType === "touch") return;
  // A pointer made by script cannot be captured; the drag follows it over the slider alone.
  try {
    seekSlider.setPointerCapture(event.pointerId);
  } catch (error) {}
  dragging = true;
  dragTo(event);
});
seekSlider.addEventListener("pointermove", (event) => {
  if (dragging) dragTo(event);
});
for (const type of ["pointerup", "pointercancel"]) {
  seekSlider.addEventListener(type, (event) => {
    if (!dragging) return;
    if (type === "pointerup") dragTo(event);
    dragging = false;
  });
}
// The slider takes the focus from the keyboard, not from a pointer (which
// would keep the bar shown).
seekSlider.addEventListener("mousedown", (event) => event.preventDefault());
seekSlider.addEventListener("focus", showBar);
shareButton.addEventListener("click", (event) => {
  // A button pressed by a pointer keeps no focus, which the space bar would press again.
  if (event.detail > 0) shareButton.blur();
  share();
});
shareAddress.addEventListener("blur", closeShare);
window.addEventListener("hashchange", () => {
  if (!running || !module) return;
  const link = linkedMoment();
  if (!link) return;
  seekFrame(link.start, true);
  stopAt = link.end;
});
document.addEventListener("pointerup", (event) => {
  if (started && tapsShow(event)) sendKey(set1Bytes("Space", true));
});
// The events in whose handlers a browser lets the sound start.
for (const type of ["pointerup", "touchend", "click", "keydown"]) document.addEventListener(type, wakeSound);
// Two quick taps (two answers on a touch screen) make a double click too:
// only a mouse's toggles full screen.
document.addEventListener("dblclick", (event) => {
  if (lastPointer === "mouse" && !onPageParts(event)) toggleFullscreen();
});
document.addEventListener("visibilitychange", updatePause);

// The page as tests and embedding see it: the frame on the canvas and its
// time, the timeline's end and the phase (null before a run plays).
function velkorState() {
  const timeline = shown.frame ? timelineAt(shown.frame) : null;
  return { ...shown, audio: audio ? audio.context.state : "none", crt: !crtCanvas.hidden,
           inspector: inspecting && !inspectorCanvas.hidden ? inspectorCanvas.width : 0,
           time: timeline ? timeline.time : null, duration: timeline ? timeline.duration : null,
           phase: timeline ? timeline.phase : null };
}

Object.defineProperty(window, "velkor", {
  value: Object.freeze({
    state: velkorState,
    trace: () => shownTrace.map((entry) => [...entry]),
    // Resolves with the state once the picture of the moment (seconds, or
    // text as a link has it) is on the canvas; rejects a moment that is none,
    // before the show plays, or where a later seek comes first.
    seek(moment) {
      if (!running || !module) return Promise.reject(new Error("velkor: the show does not play yet"));
      const frame = momentFrame(typeof moment === "number" ? moment.toFixed(6) : String(moment));
      if (!frame) return Promise.reject(new RangeError(`velkor: ${refused}`));
      return new Promise((resolve, reject) => {
        seekFrame(frame);
        seekWaiters.push({ resolve, reject });
      });
    },
  }),
});
