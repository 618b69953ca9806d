// Every shell operation the permission list grants, called by a desk page in
// the real app: the answer each gives, state read back where an operation
// changes it, the same calls refused from an origin outside the list, what
// the list keeps closed, and hostile arguments with the window answering
// throughout.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, truncateSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import zlib from "node:zlib";

import {
  appEnvironment, mainWindow, portAnswers, pressKeys, repoRoot, startApp, startDisplay, startTestHost,
  stopProcess, waitFor, xdotool,
} from "./harness.mjs";

const granted = JSON.parse(
  readFileSync(path.join(repoRoot, "desktop/qev-desk/permissions/main.json"), "utf8")).operations;

let display;
const fixtureFolders = [];
before(async () => {
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
  for (const folder of fixtureFolders) rmSync(folder, { recursive: true, force: true });
});

// A valid PNG of the given size, one colour, without compression tricks.
function png(width, height, rgba = [255, 0, 0, 255]) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const out = Buffer.alloc(8 + data.length + 4);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array(width).fill(rgba).flat())]);
  const pixels = width * height <= 1 << 16 ? zlib.deflateSync(Buffer.concat(Array(height).fill(row))) : Buffer.alloc(0);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
    chunk("IDAT", pixels), chunk("IEND", Buffer.alloc(0))]);
}

// Files a page may name as images: good ones and every kind that must be refused.
function imageFixtures() {
  const folder = mkdtempSync(path.join(os.tmpdir(), "qev-images-"));
  fixtureFolders.push(folder);
  const file = (name, bytes) => {
    writeFileSync(path.join(folder, name), bytes);
    return path.join(folder, name);
  };
  const huge = file("huge.png", Buffer.alloc(0));
  truncateSync(huge, 1 << 30);
  const fifo = path.join(folder, "pipe.png");
  execFileSync("mkfifo", [fifo]);
  return {
    good: file("logo.png", png(3, 2, [0, 128, 255, 255])),
    bomb: file("bomb.png", png(100000, 100000)),
    huge,
    fifo,
    folder,
  };
}

// Runs `pageScript` in the desk page and waits for its report.
async function inDesk(pageScript, { env = {}, handle, whileRunning } = {}) {
  assert.equal(await portAnswers(7480), false, "port 7480 must be free for this test");
  const host = await startTestHost({ port: 7480, pageScript, handle });
  const app = startApp(appEnvironment(display.display, env));
  try {
    const window = await mainWindow(display.display, app);
    if (whileRunning) await whileRunning({ host, app, window });
    const report = await waitFor("the page's report", () => host.reports.find((r) => r.done), 60000);
    return { report, host, stderr: app.stderr() };
  } finally {
    await stopProcess(app.child, "SIGKILL");
    await host.stop();
  }
}

// Page-side helpers every script below starts with.
const pagePrelude = `
const inApp = document.documentElement.getAttribute("data-shell") === "desktop" && location.pathname === "/login";
const results = {};
const called = new Set();
async function step(label, name, args) {
  called.add(name);
  try { results[label] = { ok: true, value: await qev.invoke(name, args) }; }
  catch (error) { results[label] = { ok: false, value: error }; }
  return results[label].value;
}
const nextEvent = (list, ms = 3000) => new Promise((resolve) => {
  const deadline = performance.now() + ms;
  (function wait() { if (list.length || performance.now() > deadline) resolve(list.shift() ?? null); else setTimeout(wait, 20); })();
});
const report = (value) => fetch("/report", { method: "POST", body: JSON.stringify(value) });
`;

describe("shell operations", { concurrency: false }, () => {
  test("an admitted page calls every granted operation and gets the answer the table states", async () => {
    const images = imageFixtures();
    const script = `${pagePrelude}
    if (inApp) (async () => {
      // application
      for (const name of ["name", "version", "identifier", "package_kind", "shell_version", "supports_multiple_windows"])
        await step("app." + name, "app." + name);
      const themes = [];
      called.add("app.listen"); called.add("app.unlisten");
      results["app.listen"] = { ok: true, value: await qev.app.listen("theme", (e) => themes.push(e)) };
      results["app.unlisten"] = { ok: true, value: await qev.app.unlisten(results["app.listen"].value) };
      await step("app.listen bad", "app.listen", { event: "reboot", handler: 1 });

      // events: emitted and heard, to the window and to nobody, then silence
      const heard = [];
      called.add("event.listen"); called.add("event.unlisten");
      const id = await qev.event.listen("cue/next", (e) => heard.push(e));
      results["event.listen"] = { ok: true, value: id };
      await step("event.emit", "event.emit", { event: "cue/next", payload: { take: 2 } });
      results["event heard"] = { ok: true, value: await nextEvent(heard) };
      await step("event.emit_to", "event.emit_to", { target: "main", event: "cue/next", payload: "to main" });
      results["event heard by target"] = { ok: true, value: await nextEvent(heard) };
      await step("event.emit_to other", "event.emit_to", { target: "elsewhere", event: "cue/next" });
      results["event for another target"] = { ok: true, value: await nextEvent(heard, 500) };
      results["event.unlisten"] = { ok: true, value: await qev.event.unlisten(id) };
      await step("event.emit after unlisten", "event.emit", { event: "cue/next" });
      results["event after unlisten"] = { ok: true, value: await nextEvent(heard, 500) };

      // images
      const blank = await step("image.new", "image.new", { width: 2, height: 1 });
      await step("image.size", "image.size", { rid: blank });
      await step("image.rgba", "image.rgba", { rid: blank });
      const red = await step("image.new rgba", "image.new", { width: 1, height: 1, rgba: [255, 0, 0, 255] });
      await step("image.rgba red", "image.rgba", { rid: red });
      const decoded = await step("image.from_bytes", "image.from_bytes", { bytes: ${JSON.stringify(png(2, 2).toString("base64"))} });
      await step("image.size decoded", "image.size", { rid: decoded });
      const read = await step("image.from_path", "image.from_path", { path: ${JSON.stringify(images.good)} });
      await step("image.size read", "image.size", { rid: read });

      // resources
      await step("resources.close", "resources.close", { rid: blank });
      await step("image.size closed", "image.size", { rid: blank });

      // paths
      await step("path.resolve_directory", "path.resolve_directory", { directory: "home" });
      await step("path.resolve_directory app_data", "path.resolve_directory", { directory: "app_data", path: "cues" });
      await step("path.resolve", "path.resolve", { paths: ["/shows", "../cues", "a.txt"] });
      await step("path.normalize", "path.normalize", { path: "/a//b/../c" });
      await step("path.join", "path.join", { paths: ["a", "b", "../c.mp4"] });
      await step("path.dirname", "path.dirname", { path: "/a/b/c.mp4" });
      await step("path.basename", "path.basename", { path: "/a/b/c.mp4", ext: ".mp4" });
      await step("path.extname", "path.extname", { path: "/a/b/c.mp4" });
      await step("path.is_absolute", "path.is_absolute", { path: "/a" });

      // web views
      for (const name of ["list", "position", "size"]) await step("webview." + name, "webview." + name);
      await step("webview.toggle_devtools", "webview.toggle_devtools");
      await step("webview.toggle_devtools again", "webview.toggle_devtools");

      // windows
      for (const name of ["list", "title", "theme", "inner_position", "outer_position", "inner_size", "outer_size",
                          "scale_factor", "current_monitor", "primary_monitor", "available_monitors", "cursor_position",
                          "activity_name", "scene_identifier", "is_focused", "is_fullscreen", "is_maximized",
                          "is_minimized", "is_visible", "is_enabled", "is_decorated", "is_closable", "is_maximizable",
                          "is_minimizable", "is_resizable", "is_always_on_top"])
        await step("window." + name, "window." + name);
      await step("window.monitor_from_point", "window.monitor_from_point", { x: 10, y: 10 });
      await step("window.monitor_from_point outside", "window.monitor_from_point", { x: -5000, y: -5000 });
      await step("window.toggle_maximize", "window.toggle_maximize");
      await step("window.toggle_maximize back", "window.toggle_maximize");

      // menus: built, read, moved, changed and read back, installed; a shortcut reaches the page
      const menuEvents = [];
      await qev.event.listen("menu", (e) => menuEvents.push(e.payload));
      const ping = await step("menu.new item", "menu.new", { kind: "item", id: "ping", text: "Ping", accelerator: "CmdOrCtrl+Shift+P" });
      const wrap = await step("menu.new check", "menu.new", { kind: "check", id: "wrap", text: "Wrap", checked: false });
      const sub = await step("menu.new submenu", "menu.new", { kind: "submenu", text: "Page", items: [ping] });
      const bar = await step("menu.new", "menu.new", { kind: "menu", items: [sub] });
      await step("menu.default", "menu.default");
      await step("menu.append", "menu.append", { rid: sub, items: [wrap] });
      const gap = await step("menu.new separator", "menu.new", { kind: "separator" });
      await step("menu.prepend", "menu.prepend", { rid: sub, items: [gap] });
      const extra = await step("menu.new extra", "menu.new", { kind: "item", id: "extra", text: "Extra" });
      await step("menu.insert", "menu.insert", { rid: sub, items: [extra], position: 1 });
      await step("menu.items", "menu.items", { rid: sub });
      await step("menu.get", "menu.get", { rid: sub, id: "wrap" });
      await step("menu.remove", "menu.remove", { rid: sub, item: extra });
      await step("menu.remove_at", "menu.remove_at", { rid: sub, position: 0 });
      await step("menu.items after", "menu.items", { rid: sub });
      await step("menu.text", "menu.text", { rid: ping });
      await step("menu.set_text", "menu.set_text", { rid: ping, value: "Ping host" });
      await step("menu.text after", "menu.text", { rid: ping });
      await step("menu.is_enabled", "menu.is_enabled", { rid: ping });
      await step("menu.set_enabled", "menu.set_enabled", { rid: wrap, value: false });
      await step("menu.is_enabled after", "menu.is_enabled", { rid: wrap });
      await step("menu.is_checked", "menu.is_checked", { rid: wrap });
      await step("menu.set_checked", "menu.set_checked", { rid: wrap, value: true });
      await step("menu.is_checked after", "menu.is_checked", { rid: wrap });
      await step("menu.set_accelerator", "menu.set_accelerator", { rid: ping, accelerator: "CmdOrCtrl+Shift+K" });
      await step("menu.set_accelerator bad", "menu.set_accelerator", { rid: ping, accelerator: 5 });
      await step("menu.set_icon", "menu.set_icon", { rid: ping, icon: read });
      await step("menu.set_as_app_menu", "menu.set_as_app_menu", { rid: bar });
      await step("menu.set_as_window_menu", "menu.set_as_window_menu", { rid: bar });
      await step("menu.set_as_windows_menu", "menu.set_as_windows_menu", { rid: sub });
      await step("menu.set_as_help_menu", "menu.set_as_help_menu", { rid: sub });
      report({ menuInstalled: true });
      results["menu shortcut"] = { ok: true, value: await nextEvent(menuEvents, 15000) };

      // tray icons: made, found, changed, removed
      const tray = await step("tray.new", "tray.new", { id: "desk", tooltip: "Desk", icon: read });
      const trayRid = tray && tray.rid;
      await step("tray.get_by_id", "tray.get_by_id", { id: "desk" });
      await step("tray.new same id", "tray.new", { id: "desk" });
      await step("tray.set_icon", "tray.set_icon", { rid: trayRid, icon: decoded });
      await step("tray.set_icon_as_template", "tray.set_icon_as_template", { rid: trayRid, value: true });
      await step("tray.set_menu", "tray.set_menu", { rid: trayRid, menu: bar });
      await step("tray.set_menu item", "tray.set_menu", { rid: trayRid, menu: ping });
      await step("tray.set_title", "tray.set_title", { rid: trayRid, title: "On air" });
      await step("tray.set_tooltip", "tray.set_tooltip", { rid: trayRid, tooltip: "The Varnel Show" });
      await step("tray.set_visible", "tray.set_visible", { rid: trayRid, value: false });
      await step("tray.set_temp_dir_path", "tray.set_temp_dir_path", { rid: trayRid, path: ${JSON.stringify(images.folder)} });
      await step("tray.set_temp_dir_path relative", "tray.set_temp_dir_path", { rid: trayRid, path: "icons" });
      await step("tray.set_show_menu_on_left_click", "tray.set_show_menu_on_left_click", { rid: trayRid, value: false });
      await step("tray.set_menu_on_left_click", "tray.set_menu_on_left_click", { rid: trayRid, value: true });
      await step("tray.remove_by_id", "tray.remove_by_id", { id: "desk" });
      await step("tray.get_by_id after", "tray.get_by_id", { id: "desk" });

      // dialogs: one open, the others refused while it is
      called.add("dialog.message");
      const message = qev.invoke("dialog.message", { message: "Cue loaded", options: { title: "Desk" } });
      for (;;) {
        await step("dialog.open", "dialog.open", { options: { title: "Open a rundown" } });
        if (results["dialog.open"].ok === false) break;
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      await step("dialog.save", "dialog.save", { options: { title: "Save the rundown" } });
      report({ dialogOpen: true });
      try { results["dialog.message"] = { ok: true, value: await message }; }
      catch (error) { results["dialog.message"] = { ok: false, value: error }; }

      // Last, as both may hold the pointer: a pop-up menu, from the user's
      // click as pop-ups must be, and a window drag.
      await new Promise((resolve) => {
        document.addEventListener("click", () => {
          step("menu.popup", "menu.popup", { rid: bar, at: { x: 200, y: 200 } }).then(resolve);
        }, { once: true });
        report({ popupReady: true });
      });
      await step("window.start_dragging", "window.start_dragging");
      report({ done: true, results, called: [...called] });
    })();`;
    const { report, stderr } = await inDesk(script, {
      env: { XDG_DATA_HOME: undefined },
      whileRunning: async ({ host, window }) => {
        await waitFor("the page's menu in the menu bar", () => host.reports.find((r) => r.menuInstalled), 60000);
        pressKeys(display.display, window, "ctrl+shift+k");
        await waitFor("the page dialog", () => host.reports.find((r) => r.dialogOpen), 60000);
        const dialog = await waitFor("the dialog's window", () =>
          (xdotool(display.display, "search", "--onlyvisible", "--name", "^Desk$") ?? "").split("\n").find((w) => w && w !== window));
        xdotool(display.display, "windowfocus", "--sync", dialog);
        xdotool(display.display, "key", "--clearmodifiers", "Return");
        await waitFor("the page waiting for a click", () => host.reports.find((r) => r.popupReady), 60000);
        xdotool(display.display, "mousemove", "--window", window, "400", "400");
        xdotool(display.display, "click", "1");
      },
    });
    const r = report.results;
    const value = (label) => {
      assert.ok(r[label], `${label} was called`);
      assert.equal(r[label].ok, true, `${label}: ${JSON.stringify(r[label].value)}`);
      return r[label].value;
    };
    const refused = (label) => {
      assert.equal(r[label]?.ok, false, `${label} is refused: ${JSON.stringify(r[label])}`);
      return r[label].value;
    };
    const isPosition = (v) => typeof v?.x === "number" && typeof v?.y === "number";
    const isSize = (v) => v?.width > 0 && v?.height > 0;
    const isMonitor = (v) => typeof v?.name === "string" && isPosition(v.position) && isSize(v.size) &&
      isPosition(v.work_area?.position) && isSize(v.work_area?.size) && v.scale_factor >= 1;

    assert.equal(value("app.name"), "KELVO Desk");
    assert.match(value("app.version"), /^\d+\.\d+\.\d+/);
    assert.match(value("app.identifier"), /\./);
    assert.equal(value("app.package_kind"), null, "run from the build folder, not a package");
    assert.match(value("app.shell_version"), /^WebKitGTK \d+\.\d+\.\d+$/);
    assert.equal(value("app.supports_multiple_windows"), false);
    assert.equal(typeof value("app.listen"), "number");
    assert.equal(value("app.unlisten"), null);
    assert.match(refused("app.listen bad"), /Unknown application event/);

    assert.equal(typeof value("event.listen"), "number");
    assert.deepEqual(value("event heard"), { event: "cue/next", payload: { take: 2 } });
    assert.deepEqual(value("event heard by target"), { event: "cue/next", payload: "to main" });
    assert.equal(value("event for another target"), null);
    assert.equal(value("event after unlisten"), null);

    assert.equal(typeof value("image.new"), "number");
    assert.deepEqual(value("image.size"), { width: 2, height: 1 });
    assert.equal(value("image.rgba"), Buffer.alloc(8).toString("base64"));
    assert.equal(value("image.rgba red"), Buffer.from([255, 0, 0, 255]).toString("base64"));
    assert.deepEqual(value("image.size decoded"), { width: 2, height: 2 });
    assert.deepEqual(value("image.size read"), { width: 3, height: 2 });
    assert.equal(value("resources.close"), null);
    assert.match(refused("image.size closed"), /^Unknown resource \d+/);

    assert.match(value("path.resolve_directory"), /^\/.*qev-e2e-home-[^/]+$/);
    assert.equal(value("path.resolve_directory app_data"), `${value("path.resolve_directory")}/.local/share/${value("app.identifier")}/cues`);
    assert.equal(value("path.resolve"), "/cues/a.txt");
    assert.equal(value("path.normalize"), "/a/c");
    assert.equal(value("path.join"), "a/c.mp4");
    assert.equal(value("path.dirname"), "/a/b");
    assert.equal(value("path.basename"), "c");
    assert.equal(value("path.extname"), ".mp4");
    assert.equal(value("path.is_absolute"), true);

    assert.deepEqual(value("webview.list"), [{ label: "main", window: "main" }]);
    assert.ok(isPosition(value("webview.position")));
    assert.ok(isSize(value("webview.size")));
    assert.equal(value("webview.toggle_devtools"), null);

    assert.deepEqual(value("window.list"), ["main"]);
    assert.equal(value("window.title"), "KELVO Desk");
    assert.ok(["light", "dark"].includes(value("window.theme")));
    for (const label of ["window.inner_position", "window.outer_position", "window.cursor_position"])
      assert.ok(isPosition(value(label)), label);
    assert.deepEqual(value("window.inner_size"), { width: 1440, height: 900 });
    assert.ok(isSize(value("window.outer_size")));
    assert.equal(value("window.scale_factor"), 1);
    assert.ok(isMonitor(value("window.current_monitor")));
    assert.ok(isMonitor(value("window.primary_monitor")));
    assert.ok(value("window.available_monitors").length >= 1 && value("window.available_monitors").every(isMonitor));
    assert.deepEqual(value("window.monitor_from_point"), value("window.primary_monitor"));
    assert.equal(value("window.monitor_from_point outside"), null);
    assert.equal(value("window.activity_name"), null);
    assert.equal(value("window.scene_identifier"), null);
    for (const flag of ["is_focused", "is_fullscreen", "is_maximized", "is_minimized", "is_visible", "is_enabled",
                        "is_decorated", "is_closable", "is_maximizable", "is_minimizable", "is_resizable", "is_always_on_top"])
      assert.equal(typeof value(`window.${flag}`), "boolean", flag);
    assert.equal(value("window.is_visible"), true);
    assert.equal(value("window.is_fullscreen"), false);
    assert.equal(value("window.toggle_maximize"), null);
    assert.equal(value("window.start_dragging"), null);

    const ids = (items) => items.map((item) => item.id);
    for (const label of ["menu.new", "menu.new item", "menu.new check", "menu.new submenu", "menu.default"])
      assert.equal(typeof value(label), "number", label);
    assert.deepEqual(ids(value("menu.items")), ["", "extra", "ping", "wrap"], "a separator has no id");
    assert.equal(value("menu.get").id, "wrap");
    assert.equal(value("menu.remove_at"), value("menu.new separator"));
    assert.deepEqual(ids(value("menu.items after")), ["ping", "wrap"]);
    assert.equal(value("menu.text"), "Ping");
    assert.equal(value("menu.text after"), "Ping host");
    assert.equal(value("menu.is_enabled"), true);
    assert.equal(value("menu.is_enabled after"), false);
    assert.equal(value("menu.is_checked"), false);
    assert.equal(value("menu.is_checked after"), true);
    for (const label of ["menu.append", "menu.prepend", "menu.insert", "menu.remove", "menu.set_text", "menu.set_enabled",
                         "menu.set_checked", "menu.set_accelerator", "menu.set_icon", "menu.set_as_app_menu",
                         "menu.set_as_windows_menu", "menu.set_as_help_menu", "menu.popup"])
      assert.equal(value(label), null, label);
    assert.equal(value("menu.set_as_window_menu"), value("menu.new"), "the menu installed before");
    assert.match(refused("menu.set_accelerator bad"), /^Invalid argument `accelerator`/);
    assert.deepEqual(value("menu shortcut"), { id: "ping", rid: value("menu.new item") }, "the page's shortcut reached it");

    assert.equal(value("tray.new").id, "desk");
    assert.equal(value("tray.get_by_id"), value("tray.new").rid);
    assert.match(refused("tray.new same id"), /desk/);
    for (const label of ["tray.set_icon", "tray.set_icon_as_template", "tray.set_menu", "tray.set_title", "tray.set_tooltip",
                         "tray.set_visible", "tray.set_temp_dir_path", "tray.set_show_menu_on_left_click",
                         "tray.set_menu_on_left_click"])
      assert.equal(value(label), null, label);
    assert.match(refused("tray.set_menu item"), /not a menu|menu/);
    assert.match(refused("tray.set_temp_dir_path relative"), /absolute path/);
    assert.equal(value("tray.remove_by_id"), true);
    assert.equal(value("tray.get_by_id after"), null);

    assert.equal(value("dialog.message"), null, "the message box answered when Return closed it");
    assert.equal(refused("dialog.open"), "Another dialog is already open.");
    assert.equal(refused("dialog.save"), "Another dialog is already open.");

    assert.deepEqual([...report.called].sort(), [...granted].sort(), "every granted operation was called");
    assert.doesNotMatch(stderr, /CRITICAL/);
  });

  test("a page from an origin outside the list is refused every operation", async () => {
    const outsider = await startTestHost({
      host: "127.0.0.9",
      pageScript: `if (location.pathname === "/login") (async () => {
        const answers = {};
        for (const name of ${JSON.stringify(granted)}) {
          try { answers[name] = "answered " + JSON.stringify(await qev.invoke(name, {})); }
          catch (error) { answers[name] = error; }
        }
        fetch("/report", { method: "POST", body: JSON.stringify({ done: true, answers }) });
      })();`,
    });
    const app = startApp(appEnvironment(display.display, { QEV_DESK_HOST: outsider.base }));
    try {
      const outside = await waitFor("the outside page's report", () => outsider.reports.find((r) => r.done), 60000);
      for (const name of granted)
        assert.equal(outside.answers[name], `Command ${name} not allowed by ACL`, name);
    } finally {
      await stopProcess(app.child, "SIGKILL");
      await outsider.stop();
    }
  });

  test("what the list keeps closed stays closed for an admitted page", async () => {
    const closed = ["window.set_size", "window.set_position", "window.close", "window.create", "window.minimize",
                    "window.set_fullscreen", "webview.create", "webview.close", "fs.read_file", "fs.write_file",
                    "shell.open", "path.read_dir"];
    const script = `${pagePrelude}
    if (inApp) (async () => {
      for (const name of ${JSON.stringify(closed)}) await step(name, name, { width: 10, height: 10, path: "/etc/passwd" });
      report({ done: true, results });
    })();`;
    const { report } = await inDesk(script);
    for (const name of closed)
      assert.deepEqual(report.results[name], { ok: false, value: `Command ${name} not allowed by ACL` }, name);
  });

  test("hostile arguments are refused clearly, the window answers throughout and nothing stays behind the page", async () => {
    const images = imageFixtures();
    const script = `${pagePrelude}
    if (inApp) (async () => {
      // The window keeps answering while the page throws bad work at the shell.
      let slowest = 0, stop = false;
      const watch = (async () => {
        while (!stop) {
          const start = performance.now();
          await qev.invoke("window.is_focused");
          slowest = Math.max(slowest, performance.now() - start);
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
      })();
      const cases = [
        ["image.from_path", { path: ${JSON.stringify(images.folder)} }],
        ["image.from_path", { path: ${JSON.stringify(images.fifo)} }],
        ["image.from_path", { path: "/dev/zero" }],
        ["image.from_path", { path: ${JSON.stringify(images.huge)} }],
        ["image.from_path", { path: ${JSON.stringify(images.bomb)} }],
        ["image.from_path", { path: ${JSON.stringify(path.join(images.folder, "missing.png"))} }],
        ["image.from_bytes", { bytes: "not base64!" }],
        ["image.from_bytes", { bytes: [1, 2, 300] }],
        ["image.from_bytes", { bytes: [1, 2, 3] }],
        ["image.new", { width: 100000, height: 100000 }],
        ["image.new", { width: 2, height: 2, rgba: [0, 0, 0, 0] }],
        ["image.new", { width: "2", height: 2 }],
        ["image.size", {}],
        ["image.size", { rid: 999999 }],
        ["image.size", { rid: -1 }],
        ["resources.close", { rid: 424242 }],
        ["window.monitor_from_point", { x: "left", y: 0 }],
        ["path.join", { paths: [1, 2] }],
        ["path.resolve_directory", { directory: "app_data", path: "../../.ssh" }],
        ["event.emit", { event: "" }],
        ["event.listen", { event: "x".repeat(300), handler: 1 }],
        ["dialog.message", { message: "x", options: { buttons: "all" } }],
        ["app.unlisten", { id: "one" }],
      ];
      const answers = [];
      for (const [name, args] of cases) {
        try { answers.push({ name, ok: true, value: await qev.invoke(name, args) }); }
        catch (error) { answers.push({ name, ok: false, value: error }); }
      }
      stop = true;
      await watch;
      report({ done: true, answers, slowest });
    })();`;
    const { report } = await inDesk(script);
    const expected = [
      /^Not a regular file: /, /^Not a regular file: /, /^Not a regular file: \/dev\/zero/,
      /^Image file too large: /, /^Image too large: 100000 × 100000 pixels/, /No such file or directory/,
      /not base64/, /expected an array of bytes/, /Unsupported image format/,
      /^Image too large: 100000 × 100000 pixels/, /RGBA data has 4 bytes/, /^Invalid argument `width`: expected a number/,
      /^Missing argument `rid`/, /^Unknown resource 999999/, /^Invalid argument `rid`: expected a whole number/,
      /^Unknown resource 424242/, /^Invalid argument `x`: expected a number/,
      /^Invalid argument `paths`: expected an array of strings/, /stays inside the folder/,
      /^Invalid event name/, /^Invalid event name/, /^Invalid argument `options.buttons`/,
      /^Invalid argument `id`: expected a number/,
    ];
    assert.equal(report.answers.length, expected.length);
    report.answers.forEach((answer, i) => {
      assert.equal(answer.ok, false, `${answer.name}: ${JSON.stringify(answer.value)}`);
      assert.match(answer.value, expected[i], answer.name);
    });
    assert.ok(report.slowest < 100, `a window query took ${report.slowest} ms`);
  });

  test("a flood of resources stops at the page's bound, and each new page starts with nothing held", async () => {
    // Five pages in turn fill the bound; were anything left behind by the
    // ones before, the window-wide bound would stop a later page short.
    const script = `${pagePrelude}
    if (inApp) (async () => {
      const rounds = JSON.parse(sessionStorage.getItem("rounds") || "[]");
      let held = 0, refusal = null;
      while (!refusal) {
        const batch = await Promise.allSettled(Array.from({ length: 32 }, () => qev.invoke("image.new", { width: 1, height: 1 })));
        held += batch.filter((b) => b.status === "fulfilled").length;
        refusal = batch.find((b) => b.status === "rejected" && !String(b.reason).includes("at once"))?.reason ?? null;
        if (held > 20000) break;
      }
      const start = performance.now();
      await qev.invoke("window.title");
      rounds.push({ held, refusal, queryMs: performance.now() - start });
      sessionStorage.setItem("rounds", JSON.stringify(rounds));
      if (rounds.length < 5) location.reload();
      else report({ done: true, rounds });
    })();`;
    const { report } = await inDesk(script);
    assert.equal(report.rounds.length, 5);
    for (const round of report.rounds) {
      assert.equal(round.held, 4096);
      assert.equal(round.refusal, "Too many resources: a page may hold 4096; release some first");
      assert.ok(round.queryMs < 100, `a window query took ${round.queryMs} ms with the bound reached`);
    }
  });
});
