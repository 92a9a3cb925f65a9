// Firefox ESR for the browser test (browsers.py), driven by puppeteer-core
// over WebDriver BiDi: Debian's firefox-esr, headless, no browser of
// puppeteer's own. Reads one command a line on standard input as JSON
// {"op": NAME, "args": [...]}, and answers each with one line
// {"value": ...} or {"error": MESSAGE}.
//   node firefox_driver.mjs
import readline from "node:readline";

import puppeteer from "puppeteer-core";

const kFirefox = "/usr/bin/firefox-esr";
const kKeyHeldMs = 100;
const kTapHeldMs = 50;
const kBetweenTapsMs = 120;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const browser = await puppeteer.launch({
  browser: "firefox",
  executablePath: kFirefox,
  headless: true,
  // Nothing to fetch on a closed network: no updates, no remote settings.
  extraPrefsFirefox: {
    "app.update.enabled": false,
    "services.settings.server": "data:,",
    "network.connectivity-service.enabled": false,
    "browser.region.network.url": "",
  },
});
let page = (await browser.pages())[0] ?? (await browser.newPage());
let background = null;

async function middleOf(id) {
  const element = await page.$(`#${id}`);
  if (!element) throw new Error(`no element #${id}`);
  const box = await element.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

const ops = {
  async open(url) {
    await page.goto(url);
  },
  evaluate(expression) {
    return page.evaluate(expression);
  },
  async click(id) {
    const { x, y } = await middleOf(id);
    await page.mouse.click(x, y);
  },
  async clickAt(id, x, y) {
    const element = await page.$(`#${id}`);
    if (!element) throw new Error(`no element #${id}`);
    const box = await element.boundingBox();
    await page.mouse.click(box.x + x, box.y + y);
  },
  async doubleClick(id) {
    const { x, y } = await middleOf(id);
    await page.mouse.click(x, y, { count: 2 });
  },
  async press(key) {
    await page.keyboard.down(key);
    await sleep(kKeyHeldMs);
    await page.keyboard.up(key);
  },
  async tap(id, times) {
    const { x, y } = await middleOf(id);
    for (let tap = 0; tap < times; ++tap) {
      if (tap) await sleep(kBetweenTapsMs);
      const finger = await page.touchscreen.touchStart(x, y);
      await sleep(kTapHeldMs);
      await finger.end();
    }
  },
  async windowSize(width, height) {
    await page.setViewport({ width, height });
  },
  async screenshot(path) {
    await page.screenshot({ path });
  },
  async hide() {
    background = await browser.newPage();
    await background.bringToFront();
  },
  async show() {
    await background.close();
    background = null;
    await page.bringToFront();
  },
  async quit() {
    await browser.close();
  },
};

const lines = readline.createInterface({ input: process.stdin });
for await (const line of lines) {
  const { op, args } = JSON.parse(line);
  let answer;
  try {
    answer = { value: (await ops[op](...args)) ?? null };
  } catch (error) {
    answer = { error: `${op}: ${error.message}` };
  }
  process.stdout.write(`${JSON.stringify(answer)}\n`);
  if (op === "quit") break;
}
await browser.close().catch(() => {});
