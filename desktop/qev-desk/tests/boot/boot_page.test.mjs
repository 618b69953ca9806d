// Boot page behaviour in headless Chromium with a controlled clock.
// The page is served from a loopback server under the same kind of policy the shell sends
// (script admitted by hash, style by nonce), either as the shell's own host (qev.localhost,
// mapped to loopback: no film) or as plain HTTP on 127.0.0.1 (film plays, stubbed).
import { after, before, beforeEach, afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const bootDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../boot');
const SHELL_HOST = 'qev.localhost';
const STEP_TIMEOUT = 5000;

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.ttf': 'font/ttf',
  '.jpg': 'image/jpeg',
  '.mp4': 'video/mp4',
};

async function servedPage() {
  const html = await readFile(path.join(bootDir, 'index.html'), 'utf8');
  const scripts = [...html.matchAll(/<script\b[^>]*>([\s\S]*?)<\/script>/g)];
  assert.equal(scripts.length, 1, 'the page must hold exactly one script element');
  const scriptHash = createHash('sha256').update(scripts[0][1], 'utf8').digest('base64');
  return { html, scriptHash };
}

function startServer({ html, scriptHash }) {
  const server = http.createServer(async (req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    if (pathname === '/index.html') {
      const nonce = randomBytes(16).toString('base64');
      res.writeHead(200, {
        'content-type': contentTypes['.html'],
        'content-security-policy': [
          "default-src 'self'",
          "img-src 'self' data: blob:",
          "media-src 'self' blob: data:",
          `style-src 'self' 'unsafe-inline' 'nonce-${nonce}'`,
          "font-src 'self' data:",
          `script-src 'self' 'unsafe-inline' 'sha256-${scriptHash}'`,
        ].join('; '),
      });
      res.end(html.replace('__QEV_STYLE_NONCE__', nonce));
      return;
    }
    const file = path.join(bootDir, pathname);
    if (!file.startsWith(bootDir + path.sep)) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': contentTypes[path.extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

let browser;
let server;
let port;

before(async () => {
  server = await startServer(await servedPage());
  port = server.address().port;
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    timeout: 30000,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--host-resolver-rules=MAP ${SHELL_HOST} 127.0.0.1`,
    ],
  });
});

after(async () => {
  await browser?.close();
  if (server) await new Promise((resolve) => server.close(resolve));
});

// One boot page in a fresh context whose clock stands still until the test moves it.
// `at(ms)` moves it to ms after the page's script started.
async function openBoot({ shellHost = true, film = null, prepare = null } = {}) {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  context.setDefaultTimeout(STEP_TIMEOUT);
  const page = await context.newPage();
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  if (film) await page.addInitScript(film);
  await page.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => {
      window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`);
    });
  });

  const deskUrl = `http://127.0.0.1:${port}/login`;
  const deskHits = [];
  await page.route(`${deskUrl}**`, (route) => {
    deskHits.push(route.request().url());
    return route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>desk</title>' });
  });

  if (prepare) await prepare(page);

  const host = shellHost ? SHELL_HOST : '127.0.0.1';
  const bootUrl = `http://${host}:${port}/index.html`;
  await page.goto(bootUrl);

  let now = 0;
  const boot = {
    page,
    context,
    deskUrl,
    deskHits,
    bootUrl,
    async at(ms) {
      assert.ok(ms >= now, `clock cannot go back from ${now} to ${ms}`);
      await page.clock.runFor(ms - now);
      now = ms;
    },
    deskReady: (url) => page.evaluate((u) => window.__qevDeskReady(u), url),
    preflight: (report) => page.evaluate((r) => window.__qevPreflight(r), report),
    state: () => page.evaluate(() => {
      const gate = document.getElementById('gate-wrap');
      const button = document.getElementById('boot-skip');
      const status = document.getElementById('status');
      const list = document.getElementById('list');
      return {
        stage: status.textContent,
        stageClass: status.className,
        enter: gate.classList.contains('is-enter') && button.classList.contains('is-enter'),
        disabled: button.disabled,
        label: button.getAttribute('aria-label'),
        buttonShown: !button.hidden && button.getBoundingClientRect().height > 0,
        listShown: !list.hidden && list.getBoundingClientRect().height > 0,
        fill: parseFloat(button.style.getPropertyValue('--p')),
        items: [...list.children].map((li) => ({
          kind: li.className,
          title: li.querySelector('.t')?.textContent,
          detail: li.querySelector('.d')?.textContent,
        })),
      };
    }),
    async expectDesk(url = deskUrl) {
      await page.waitForURL(url, { timeout: STEP_TIMEOUT });
      assert.deepEqual(deskHits, [url]);
    },
    // A navigation request is issued asynchronously; give it a moment before saying none came.
    async expectStillBooting() {
      await page.waitForTimeout(150);
      assert.deepEqual(deskHits, []);
      assert.equal(page.url(), bootUrl);
    },
  };
  return boot;
}

let boot;
beforeEach(() => { boot = null; });
afterEach(async () => { await boot?.context.close(); });

const macChecks = [
  { id: 'platform', ok: true, fatal: true, title: 'macOS build', detail: 'Built for macOS.' },
  { id: 'arch', ok: false, fatal: true, title: 'Apple Silicon', detail: 'This Mac reports x86_64.' },
  { id: 'os', ok: true, fatal: true, title: 'macOS 14 or newer', detail: 'macOS 15.1' },
  { id: 'support', ok: true, fatal: true, title: 'Support folder', detail: 'Writable.' },
  { id: 'disk', ok: true, fatal: true, title: 'Free disk', detail: '120 GB free' },
  { id: 'ram', ok: false, fatal: false, title: '8 GB memory (recommended)', detail: '4 GB installed.' },
  { id: 'chrome', ok: true, fatal: false, title: 'Google Chrome', detail: 'Found.' },
  { id: 'glass', ok: true, fatal: false, title: 'Glass', detail: 'Vibrancy.' },
];

describe('served by the shell', () => {
  test('runs under the hash and nonce policy with its fonts and styles', async () => {
    boot = await openBoot();
    const { page } = boot;
    await boot.at(100);
    const look = await page.evaluate(async () => {
      await document.fonts.ready;
      const mark = getComputedStyle(document.querySelector('.mark'));
      const drag = document.querySelector('.boot-drag');
      return {
        violations: window.__violations,
        scripts: document.scripts.length,
        title: document.title,
        lang: document.documentElement.lang,
        markColor: mark.color,
        markWeight: mark.fontWeight,
        // Faces load when first used; load each one to prove its file is reachable.
        fonts: await Promise.all(['300', '400', '700', '900'].map(async (weight) => {
          const faces = await document.fonts.load(`${weight} 16px Montserrat`);
          return faces.map((face) => `${face.weight} ${face.status}`);
        })),
        dragHeight: drag.getBoundingClientRect().height,
        dragMarked: drag.hasAttribute('data-qev-drag-region'),
        filmPaused: document.querySelector('.boot-film').paused,
        filmPreload: document.querySelector('.boot-film').preload,
      };
    });
    assert.deepEqual(look, {
      violations: [],
      scripts: 1,
      title: 'KELVO Desk',
      lang: 'en',
      markColor: 'rgb(0, 92, 226)',
      markWeight: '900',
      fonts: [['300 loaded'], ['400 loaded'], ['700 loaded'], ['900 loaded']],
      dragHeight: 52,
      dragMarked: true,
      filmPaused: true,
      filmPreload: 'none',
    });
    const state = await boot.state();
    assert.equal(state.stage, 'Checking this Mac');
    assert.equal(state.label, 'Desk is still loading');
    assert.equal(state.disabled, true);
    assert.equal(state.listShown, false);
  });

  test('desk URL at 1 s: Ready at once, armed at 2.4 s, enters and leaves at 2.92 s', async () => {
    boot = await openBoot();
    await boot.at(700);
    assert.equal((await boot.state()).stage, 'Starting the desk');

    await boot.at(1000);
    await boot.deskReady(boot.deskUrl);
    assert.equal((await boot.state()).stage, 'Ready');

    // Without the desk URL the bar would stop at 78 %.
    await boot.at(1500);
    let state = await boot.state();
    assert.equal(state.stage, 'Ready');
    assert.ok(state.fill > 90, `fill ${state.fill}`);

    // The shell re-delivers the report on page loads; it must not pull the bar back.
    await boot.preflight({ ok: true, checks: macChecks.map((c) => ({ ...c, ok: true })) });
    assert.equal((await boot.state()).stage, 'Ready');

    await boot.at(2399);
    state = await boot.state();
    assert.equal(state.enter, false);
    assert.equal(state.disabled, true);
    assert.ok(state.fill > 99.9, `fill ${state.fill}`);

    await boot.at(2919);
    state = await boot.state();
    assert.equal(state.stage, 'Ready');
    assert.equal(state.enter, false);
    assert.ok(state.fill > 99.9, `fill ${state.fill}`);
    await boot.expectStillBooting();

    await boot.at(2920);
    await boot.expectDesk();
  });

  test('desk URL at 30 s: progress stages first, nothing at 22 s, leaves 520 ms after arrival', async () => {
    boot = await openBoot();
    await boot.at(699);
    assert.equal((await boot.state()).stage, 'Checking this Mac');
    await boot.at(700);
    assert.equal((await boot.state()).stage, 'Starting the desk');
    await boot.at(1499);
    assert.equal((await boot.state()).stage, 'Starting the desk');
    await boot.at(1500);
    assert.equal((await boot.state()).stage, 'Almost ready');

    await boot.at(2900);
    const held = await boot.state();
    assert.ok(Math.abs(held.fill - 78) < 0.5, `fill ${held.fill}`);

    await boot.at(22500);
    let state = await boot.state();
    assert.equal(state.enter, false);
    assert.equal(state.stage, 'Almost ready');
    await boot.expectStillBooting();

    await boot.at(30000);
    await boot.deskReady(boot.deskUrl);
    await boot.at(30519);
    state = await boot.state();
    assert.equal(state.stage, 'Ready');
    assert.equal(state.enter, false);
    await boot.expectStillBooting();

    await boot.at(30520);
    await boot.expectDesk();
  });

  test('a later desk URL replaces an earlier one before the page leaves', async () => {
    boot = await openBoot();
    await boot.at(1000);
    await boot.deskReady(`${boot.deskUrl}?first`);
    await boot.at(2000);
    await boot.deskReady(boot.deskUrl);
    await boot.at(2920);
    await boot.expectDesk(boot.deskUrl);
  });

  test('an empty or missing desk URL is ignored', async () => {
    boot = await openBoot();
    await boot.at(1000);
    await boot.deskReady('');
    await boot.page.evaluate(() => window.__qevDeskReady());
    await boot.at(3000);
    const state = await boot.state();
    assert.equal(state.stage, 'Almost ready');
    assert.equal(state.enter, false);
    assert.equal(state.disabled, true);
    await boot.at(23000);
    await boot.expectStillBooting();
  });

  test('a report with ok true after 1.5 s moves the bar back to 62 %', async () => {
    boot = await openBoot();
    await boot.at(2300);
    assert.ok(Math.abs((await boot.state()).fill - 78) < 0.5);

    await boot.preflight({ ok: true, checks: macChecks.map((c) => ({ ...c, ok: true })) });
    await boot.at(3300);
    const state = await boot.state();
    assert.equal(state.stage, 'Starting the desk');
    assert.equal(state.listShown, false);
    assert.ok(Math.abs(state.fill - 62) < 0.5, `fill ${state.fill}`);
  });

  test('a failed report lists every check and locks the page', async () => {
    boot = await openBoot();
    await boot.at(1000);
    const report = { ok: false, machine: 'x86_64', os: '13.6', arch: 'x86_64', checks: macChecks };
    await boot.preflight(report);
    // The shell delivers the report again on page loads; the list is rebuilt, not doubled.
    await boot.preflight(report);

    let state = await boot.state();
    assert.equal(state.listShown, true);
    assert.equal(state.buttonShown, false);
    assert.equal(state.stage, 'This Mac cannot run KELVO Desk.');
    assert.equal(state.stageClass, 'gate-stage bad');
    assert.deepEqual(state.items, [
      { kind: 'ok', title: 'Pass · macOS build', detail: 'Built for macOS.' },
      { kind: 'fail', title: 'Stop · Apple Silicon', detail: 'This Mac reports x86_64.' },
      { kind: 'ok', title: 'Pass · macOS 14 or newer', detail: 'macOS 15.1' },
      { kind: 'ok', title: 'Pass · Support folder', detail: 'Writable.' },
      { kind: 'ok', title: 'Pass · Free disk', detail: '120 GB free' },
      { kind: 'warn', title: 'Warn · 8 GB memory (recommended)', detail: '4 GB installed.' },
      { kind: 'ok', title: 'Pass · Google Chrome', detail: 'Found.' },
      { kind: 'ok', title: 'Pass · Glass', detail: 'Vibrancy.' },
    ]);
    const colours = await boot.page.evaluate(() => ({
      stage: getComputedStyle(document.getElementById('status')).color,
      titles: [...document.querySelectorAll('#list .t')].map((t) => getComputedStyle(t).color),
    }));
    assert.equal(colours.stage, 'rgb(255, 138, 154)');
    assert.deepEqual(new Set(colours.titles), new Set(['rgb(142, 224, 176)', 'rgb(255, 138, 154)', 'rgb(255, 211, 122)']));

    // Timers go on but change nothing visible.
    await boot.at(23000);
    state = await boot.state();
    assert.equal(state.stage, 'This Mac cannot run KELVO Desk.');
    assert.equal(state.items.length, 8);
    await boot.expectStillBooting();
  });

  test('check titles and details are shown as text, never as markup', async () => {
    boot = await openBoot();
    await boot.preflight({
      ok: false,
      checks: [{ id: 'arch', ok: false, fatal: true, title: '<b>x</b>', detail: '<img src=x onerror="document.title=1">' }],
    });
    const state = await boot.state();
    assert.deepEqual(state.items, [
      { kind: 'fail', title: 'Stop · <b>x</b>', detail: '<img src=x onerror="document.title=1">' },
    ]);
    const injected = await boot.page.evaluate(() => document.querySelectorAll('#list b, #list img').length);
    assert.equal(injected, 0);
  });

  test('a failed report without checks leaves an empty list under the failure text', async () => {
    boot = await openBoot();
    await boot.preflight({ ok: false });
    const state = await boot.state();
    assert.deepEqual(state.items, []);
    assert.equal(state.stage, 'This Mac cannot run KELVO Desk.');
    assert.equal(state.buttonShown, false);
  });

  test('a host failure written into the status line stays and keeps the button disabled', async () => {
    boot = await openBoot();
    await boot.at(500);
    const failure = 'ports 7480–7489 are busy with other processes';
    await boot.page.evaluate((text) => {
      const status = document.getElementById('status');
      status.textContent = text;
      status.className = 'bad';
    }, failure);
    await boot.preflight({ ok: true, checks: [] });
    await boot.at(3000);
    const state = await boot.state();
    assert.equal(state.stage, failure);
    assert.equal(state.stageClass, 'bad');
    assert.equal(state.listShown, false);
    assert.equal(state.disabled, true);
    assert.equal(state.enter, false);
    const colour = await boot.page.evaluate(() => getComputedStyle(document.getElementById('status')).color);
    assert.equal(colour, 'rgb(255, 138, 154)');
  });

  test('a long unbroken failure wraps inside the page', async () => {
    boot = await openBoot();
    await boot.at(500);
    const failure = `Host spawned but /login did not answer on http://127.0.0.1:7480. ${'x'.repeat(800)}`;
    const box = await boot.page.evaluate((text) => {
      const status = document.getElementById('status');
      status.textContent = text;
      status.className = 'bad';
      const rect = status.getBoundingClientRect();
      return { left: rect.left, right: rect.right, top: rect.top, bottom: rect.bottom,
        lineHeight: parseFloat(getComputedStyle(status).lineHeight),
        overflows: status.scrollWidth > status.clientWidth,
        width: innerWidth, height: innerHeight };
    }, failure);
    assert.equal(box.overflows, false);
    assert.ok(box.left >= 0 && box.right <= box.width, `inside horizontally: ${JSON.stringify(box)}`);
    assert.ok(box.top >= 0 && box.bottom <= box.height, `inside vertically: ${JSON.stringify(box)}`);
    assert.ok(box.bottom - box.top > 5 * box.lineHeight, 'wrapped over several lines');
  });
});

// Stand-ins for the film: playback is not tied to the page clock, so the stub decides
// when play() settles and, through the page's own (controlled) timers, when the film ends.
const filmEndingAt = (ms) => `
  HTMLMediaElement.prototype.play = function () {
    window.__playCalls = (window.__playCalls || 0) + 1;
    ${ms === null ? '' : `setTimeout(() => this.dispatchEvent(new Event('ended')), ${ms});`}
    return Promise.resolve();
  };`;
const filmRefused = `
  HTMLMediaElement.prototype.play = function () {
    window.__playCalls = (window.__playCalls || 0) + 1;
    return Promise.reject(new DOMException('refused', 'NotAllowedError'));
  };`;

// A film whose request fails (404) only once released.
const heldFilm = () => {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  return {
    release,
    prepare: (page) => page.route('**/intro.mp4', async (route) => {
      await held;
      await route.fulfill({ status: 404, body: '' });
    }),
  };
};

describe('served over plain HTTP', () => {
  test('under the shell host the film is never asked to play', async () => {
    boot = await openBoot({ film: filmEndingAt(18000) });
    assert.equal(await boot.page.evaluate(() => window.__playCalls ?? 0), 0);
  });

  test('with a playing film the Enter state waits; pressing Enter leaves at once', async () => {
    boot = await openBoot({ shellHost: false, film: filmEndingAt(18000) });
    assert.equal(await boot.page.evaluate(() => window.__playCalls), 1);
    await boot.at(3000);
    await boot.deskReady(boot.deskUrl);
    await boot.at(3519);
    assert.equal((await boot.state()).enter, false);
    await boot.at(3520);
    const state = await boot.state();
    assert.equal(state.enter, true);
    assert.equal(state.disabled, false);
    assert.equal(state.label, 'Enter now');

    await boot.at(10000);
    await boot.expectStillBooting();
    await boot.page.click('#boot-skip');
    await boot.expectDesk();
  });

  test('with a playing film and no press, the film end leaves', async () => {
    boot = await openBoot({ shellHost: false, film: filmEndingAt(18000) });
    await boot.at(3000);
    await boot.deskReady(boot.deskUrl);
    await boot.at(17999);
    assert.equal((await boot.state()).enter, true);
    await boot.expectStillBooting();
    await boot.at(18000);
    await boot.expectDesk();
  });

  test('a film that neither ends nor fails is given up at 22 s', async () => {
    boot = await openBoot({ shellHost: false, film: filmEndingAt(null) });
    await boot.at(3000);
    await boot.deskReady(boot.deskUrl);
    await boot.at(21999);
    await boot.expectStillBooting();
    await boot.at(22000);
    await boot.expectDesk();
  });

  test('a film that ends before the desk is ready leaves 520 ms after the desk URL', async () => {
    boot = await openBoot({ shellHost: false, film: filmEndingAt(5000) });
    await boot.at(5000);
    assert.equal((await boot.state()).stage, 'Opening when ready');
    await boot.at(6000);
    await boot.deskReady(boot.deskUrl);
    await boot.at(6519);
    await boot.expectStillBooting();
    await boot.at(6520);
    await boot.expectDesk();
  });

  test('a film that fails to load leaves from the Enter state at once', async () => {
    const film = heldFilm();
    try {
      boot = await openBoot({ shellHost: false, prepare: film.prepare });
      await boot.at(3000);
      await boot.deskReady(boot.deskUrl);
      await boot.at(3520);
      assert.equal((await boot.state()).enter, true);
      await boot.expectStillBooting();
      film.release();
      await boot.expectDesk();
    } finally {
      film.release();
    }
  });

  test('a film that fails after the desk URL and before the Enter state leaves from it', async () => {
    const film = heldFilm();
    try {
      boot = await openBoot({ shellHost: false, prepare: film.prepare });
      await boot.at(1000);
      await boot.deskReady(boot.deskUrl);
      film.release();
      await boot.page.waitForFunction(() =>
        document.querySelector('.boot-film').networkState === HTMLMediaElement.NETWORK_NO_SOURCE);
      await boot.expectStillBooting();
      await boot.at(2919);
      await boot.expectStillBooting();
      await boot.at(2920);
      await boot.expectDesk();
    } finally {
      film.release();
    }
  });

  test('a refused play request counts as an ended film', async () => {
    boot = await openBoot({ shellHost: false, film: filmRefused });
    await boot.at(1000);
    await boot.deskReady(boot.deskUrl);
    await boot.at(2919);
    await boot.expectStillBooting();
    await boot.at(2920);
    await boot.expectDesk();
  });
});
