// The real qev-desk binary under Xvfb, updating itself from a feed host of
// the test's own: a link planted where the download once went receives
// nothing, an update ended during its signature check leaves no tool
// running and no image attached, at once on Quit, at the next start after
// the app was killed, and an app killed while it installs leaves the
// installed package as it was and its staging copy to the next start.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, lstatSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  mainWindow, packagedApp, pressKeys, sleep, standIns, startDisplay, startFeedHost, startPackagedApp, stopProcess,
  waitFor,
} from "./harness.mjs";

const identifier = process.env.QEV_APP_IDENTIFIER;
const team = "QEVTEAM001";

let display;
const leftovers = new Set();
before(async () => {
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
  for (const pid of leftovers) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {}
  }
});

function cmdline(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").join(" ");
  } catch {
    return "";
  }
}

function alive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}

function processesMatching(text) {
  return readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .map(Number)
    .filter((pid) => pid !== process.pid && alive(pid) && cmdline(pid).includes(text));
}

// Signs as a release is signed: with the team's Developer ID, notarized and stapled.
function sign(app) {
  execFileSync(path.join(standIns, "codesign"), ["--force", "--sign", `Developer ID Application: The Varnel Show (${team})`, app]);
  execFileSync(path.join(standIns, "stapler"), ["staple", app]);
}

// A disk image for the stand-in hdiutil holding KELVO Desk.app with this
// application's identifier, over a million bytes, unsigned unless `signed`.
function makeImage(folder, { signed = false } = {}) {
  const volume = path.join(folder, "volume");
  const contents = path.join(volume, "KELVO Desk.app/Contents");
  mkdirSync(path.join(contents, "MacOS"), { recursive: true });
  writeFileSync(path.join(contents, "Info.plist"),
    `<plist><dict><key>CFBundleIdentifier</key><string>${identifier}</string></dict></plist>\n`);
  writeFileSync(path.join(contents, "MacOS/qev-desk"), "#!/bin/sh\n", { mode: 0o755 });
  writeFileSync(path.join(contents, "MacOS/padding"), Buffer.alloc(1_200_000, 0x50));
  if (signed) sign(path.join(volume, "KELVO Desk.app"));
  const image = path.join(folder, "image.dmg");
  execFileSync(path.join(standIns, "hdiutil"), ["create", "-volname", "KELVO Desk", "-srcfolder", volume, image]);
  return readFileSync(image);
}

const wholeImage = (image) => (response) => {
  response.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": image.length });
  response.end(image);
};

async function ended(app, limitMs = 15000) {
  const result = await Promise.race([app.exited, sleep(limitMs).then(() => null)]);
  assert.ok(result, "the app ended");
  return result;
}

// Volumes and device records the stand-in hdiutil holds for the app.
function attached(temp) {
  const root = path.join(temp, "qev-standin");
  return ["Volumes", "dev"].flatMap((folder) => {
    try {
      return readdirSync(path.join(root, folder)).map((name) => `${folder}/${name}`);
    } catch {
      return [];
    }
  });
}

const jobLeftovers = (temp) => readdirSync(temp).filter((name) => name.startsWith("KELVO-Desk"));

// Every entry of a package, links not followed: type, mode and content hash.
function tree(folder, below = "") {
  return readdirSync(path.join(folder, below)).sort().flatMap((name) => {
    const entry = path.join(below, name);
    const stat = lstatSync(path.join(folder, entry));
    const content = stat.isFile() ? createHash("sha256").update(readFileSync(path.join(folder, entry))).digest("hex") : "";
    const shown = `${entry} ${stat.mode.toString(8)} ${content}`;
    return stat.isDirectory() ? [shown, ...tree(folder, entry)] : [shown];
  });
}

const stagingCopies = (folder) => readdirSync(folder).filter((name) => name.startsWith(".KELVO Desk.app.staging-"));

describe("update tools and downloads", { concurrency: false }, () => {
  test("a dangling link planted at the download path receives nothing and is removed", async () => {
    const packaged = packagedApp();
    const host = await startFeedHost(wholeImage(makeImage(packaged.folder)));
    const target = path.join(packaged.folder, "outside", "written-through-the-link.dmg");
    const planted = path.join(packaged.temp, "KELVO-Desk_0.1.8_aarch64.dmg");
    mkdirSync(path.dirname(target));
    execFileSync("ln", ["-s", target, planted]);
    const app = startPackagedApp(display.display, packaged);
    try {
      const window = await mainWindow(display.display, app);
      const job = await waitFor("the finished update job", () => host.reports[0], 40000);
      assert.equal(job.error, "The chosen app’s code signature is not valid. Refusing to replace KELVO Desk.",
        "the download reached the signature check");
      assert.equal(existsSync(target), false, "nothing was written through the link");
      assert.throws(() => lstatSync(planted), "the link is gone");
      assert.deepEqual(jobLeftovers(packaged.temp), []);
      pressKeys(display.display, window, "ctrl+q");
      await ended(app);
    } catch (error) {
      error.message += `\n${app.stderr()}`;
      throw error;
    } finally {
      await stopProcess(app.child, "SIGKILL");
      await host.stop();
    }
  });

  // The app ends while codesign, slowed down, checks the package on the
  // attached image.
  async function endDuringSignatureCheck(end) {
    const packaged = packagedApp();
    const host = await startFeedHost(wholeImage(makeImage(packaged.folder)));
    const app = startPackagedApp(display.display, packaged, { QEV_STANDIN_CODESIGN_DELAY: "60" });
    let checks = [];
    try {
      const window = await mainWindow(display.display, app);
      checks = await waitFor("the signature check", () => {
        const found = processesMatching(packaged.temp).filter((pid) => cmdline(pid).includes("codesign"));
        return found.length ? found : null;
      }, 40000);
      checks.forEach((pid) => leftovers.add(pid));
      assert.equal(attached(packaged.temp).length, 2, "the image is attached during the check");
      const result = await end({ app, window });
      return { packaged, result, checks };
    } catch (error) {
      error.message += `\n${app.stderr()}`;
      throw error;
    } finally {
      await stopProcess(app.child, "SIGKILL");
      await host.stop();
    }
  }

  test("Quit during the signature check leaves no tool running and no image attached", async () => {
    const { packaged, result } = await endDuringSignatureCheck(async ({ app, window }) => {
      pressKeys(display.display, window, "ctrl+q");
      return ended(app);
    });
    assert.deepEqual(result, { code: 0, signal: null });
    assert.deepEqual(processesMatching(packaged.temp).map(cmdline), [], "no tool left running");
    assert.deepEqual(attached(packaged.temp), [], "no image left attached");
    assert.deepEqual(jobLeftovers(packaged.temp), [], "no download left");
  });

  test("an image left attached by a killed app is detached at the next start", async () => {
    const { packaged, result, checks } = await endDuringSignatureCheck(async ({ app }) => {
      app.child.kill("SIGKILL");
      return ended(app);
    });
    assert.equal(result.signal, "SIGKILL");
    // Nothing can stop a tool of a killed app; the test does.
    for (const pid of checks) if (alive(pid)) process.kill(pid, "SIGKILL");
    assert.equal(attached(packaged.temp).length, 2, "the killed app left its image attached");

    const next = startPackagedApp(display.display, packaged, { QEV_DESK_HOST: "http://127.0.0.1:7481" });
    try {
      const window = await mainWindow(display.display, next);
      await waitFor("the left image detached", () => attached(packaged.temp).length === 0, 20000);
      pressKeys(display.display, window, "ctrl+q");
      assert.deepEqual(await ended(next), { code: 0, signal: null });
    } catch (error) {
      error.message += `\n${next.stderr()}`;
      throw error;
    } finally {
      await stopProcess(next.child, "SIGKILL");
    }
  });

  test("an app killed while it installs leaves the installed package as it was; the next start removes its staging copy", async () => {
    const packaged = packagedApp();
    const installed = path.join(packaged.folder, "KELVO Desk.app");
    sign(installed);
    const before = tree(installed);
    const host = await startFeedHost(wholeImage(makeImage(packaged.folder, { signed: true })));
    // Each signature check takes a second: the staged copy stays long enough to be caught.
    const app = startPackagedApp(display.display, packaged, { QEV_STANDIN_CODESIGN_DELAY: "1" });
    try {
      await mainWindow(display.display, app);
      await waitFor("the staging copy", () => stagingCopies(packaged.folder).length === 1, 40000, 20);
      app.child.kill("SIGKILL");
      assert.equal((await ended(app)).signal, "SIGKILL");
    } catch (error) {
      error.message += `\n${app.stderr()}`;
      throw error;
    } finally {
      await stopProcess(app.child, "SIGKILL");
      await host.stop();
    }
    // Nothing can stop a tool of a killed app; the test does.
    for (const pid of processesMatching(packaged.folder)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {}
    }
    assert.deepEqual(tree(installed), before, "the installed package is as it was");
    assert.equal(stagingCopies(packaged.folder).length, 1, "the killed app left its staging copy");

    const next = startPackagedApp(display.display, packaged, { QEV_DESK_HOST: "http://127.0.0.1:7481" });
    try {
      const window = await mainWindow(display.display, next);
      assert.deepEqual(stagingCopies(packaged.folder), [], "the staging copy is gone once the window shows");
      assert.deepEqual(tree(installed), before);
      pressKeys(display.display, window, "ctrl+q");
      assert.deepEqual(await ended(next), { code: 0, signal: null });
    } catch (error) {
      error.message += `\n${next.stderr()}`;
      throw error;
    } finally {
      await stopProcess(next.child, "SIGKILL");
    }
  });
});
