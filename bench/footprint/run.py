"""Memory and idle CPU of KELVO Desk against surf on the same static desk page.

Run by bench/footprint.sh inside a loopback-only network namespace:
  run.py APP RUNS
Each run starts one program, waits for the page's load report, takes the
process tree's PSS/RSS one second later and its CPU time (perf's task-clock,
threads that start or end meanwhile included) over two windows: "idle", the
ten seconds starting two seconds after the load, and "settled", the thirty
seconds starting thirty seconds after it, when the engines' deferred clean-up
after the load is over; thirty seconds hold one round of every periodic task
of the engine (its memory check polls every thirty seconds by default).
Both are given per ten seconds.
Then it stops the program. The two programs take turns; the medians and their
ratios come last. FOOTPRINT_DETAIL=1 adds, per run, the CPU of every thread
that ran in the idle window.
"""

import http.server
import os
import pathlib
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parent.parent
sys.path.insert(0, str(HERE.parent / "support"))
from proc_tree import process_name, start_display, stop, tree, tree_memory  # noqa: E402
PAGE = (HERE / "desk.html").read_bytes()
WIDTH, HEIGHT = 1440, 900
DETAIL = os.environ.get("FOOTPRINT_DETAIL") == "1"
IDLE_FROM, IDLE_SECONDS = 2, 10  # after the load
SETTLED_FROM, SETTLED_SECONDS = 30, 30
if os.environ.get("FOOTPRINT_QUICK") == "1":  # proves the bench runs; figures mean little
    IDLE_FROM, IDLE_SECONDS = 1, 1
    SETTLED_FROM, SETTLED_SECONDS = 2, 1


class DeskServer(http.server.ThreadingHTTPServer):
    """Serves the desk page for every path; POST /loaded marks the page's load."""

    def __init__(self):
        super().__init__(("127.0.0.1", 0), DeskHandler)
        self.loaded = threading.Event()
        self.loaded_at = 0.0

    def expect_load(self):
        self.loaded.clear()

    def wait_load(self, timeout):
        if not self.loaded.wait(timeout):
            raise RuntimeError("the page did not report its load")
        return self.loaded_at


class DeskHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    def do_POST(self):
        if self.path == "/loaded":
            self.server.loaded_at = time.monotonic()
            self.server.loaded.set()
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass












def thread_labels(pids):
    """Thread id -> "process/thread" of the living threads."""
    labels = {}
    for pid in pids:
        try:
            name = process_name(pid)
            for task in os.listdir(f"/proc/{pid}/task"):
                comm = pathlib.Path(f"/proc/{pid}/task/{task}/comm").read_text().strip()
                labels[int(task)] = f"{name}/{comm}"
        except OSError:
            continue
    return labels


def cpu_window(pids, seconds):
    """CPU ms per thread over the next `seconds`. perf counts each thread with
    what its children (threads or processes started meanwhile) used, ended
    ones included."""
    labels = thread_labels(pids)
    done = subprocess.run(["perf", "stat", "-x,", "--per-thread", "-e", "task-clock",
                           "-p", ",".join(map(str, pids)), "--", "sleep", str(seconds)],
                          capture_output=True, text=True, check=True)
    per_thread = {}
    for row in done.stderr.splitlines():
        fields = row.split(",")
        if len(fields) < 4 or fields[3] != "task-clock" or "-" not in fields[0]:
            continue
        tid = int(fields[0].rsplit("-", 1)[1])
        ms = float(fields[1]) if fields[1][:1].isdigit() else 0.0  # "<not counted>": never ran
        label = labels.get(tid, fields[0])
        per_thread[label] = per_thread.get(label, 0.0) + ms
    return per_thread


def sleep_until(moment):
    time.sleep(max(0.0, moment - time.monotonic()))




def start_kelvo(app, env, base):
    env = dict(env, QEV_DESK_HOST=base,
               PATH=f"{REPO}/desktop/qev-desk/tools/macos:{env['PATH']}")
    return subprocess.Popen([app], env=env, start_new_session=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def start_surf(env, base):
    # surf has no size option: it opens blank, is sized like the desk's window,
    # and is then sent to the page through its _SURF_GO property.
    process = subprocess.Popen(["surf"], env=env, start_new_session=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    xenv = {"DISPLAY": env["DISPLAY"], "PATH": env["PATH"]}
    found = subprocess.run(["timeout", "30", "xdotool", "search", "--sync", "--onlyvisible",
                            "--pid", str(process.pid)], env=xenv, capture_output=True, text=True)
    xid = found.stdout.split("\n")[0].strip()
    if not xid:
        stop(process)
        raise RuntimeError("surf showed no window")
    subprocess.run(["xdotool", "windowsize", "--sync", xid, str(WIDTH), str(HEIGHT)],
                   env=xenv, check=True, timeout=10)
    subprocess.run(["xprop", "-id", xid, "-f", "_SURF_GO", "8u", "-set", "_SURF_GO",
                    f"{base}/login"], env=xenv, check=True, timeout=10)
    return process


def measure(name, start, server, env):
    with tempfile.TemporaryDirectory(prefix="footprint-home-") as home:
        env = dict(env, HOME=home)
        server.expect_load()
        process = start(env)
        try:
            loaded = server.wait_load(60)
            sleep_until(loaded + 1)
            procs = tree_memory(process.pid)
            sleep_until(loaded + IDLE_FROM)
            idle = cpu_window(tree(process.pid), IDLE_SECONDS)
            sleep_until(loaded + SETTLED_FROM)
            settled = cpu_window(tree(process.pid), SETTLED_SECONDS)
        finally:
            stop(process)
    idle_ms = sum(idle.values()) * 10 / IDLE_SECONDS
    settled_ms = sum(settled.values()) * 10 / SETTLED_SECONDS
    total = {k: sum(m[k] for _, m in procs) for k in ("Pss", "Rss")}
    parts = ", ".join(f"{n} {m['Pss'] / 1024:.0f}/{m['Rss'] / 1024:.0f}"
                      f" (anon {m['Pss_Anon'] / 1024:.0f}, file {m['Pss_File'] / 1024:.0f},"
                      f" shmem {m['Pss_Shmem'] / 1024:.0f})"
                      for n, m in sorted(procs, key=lambda p: -p[1]["Pss"]))
    print(f"  {name:6} PSS {total['Pss'] / 1024:6.1f} MiB  RSS {total['Rss'] / 1024:6.1f} MiB"
          f"  CPU per 10 s: idle {idle_ms:5.1f} ms, settled {settled_ms:5.1f} ms"
          f"   PSS/RSS MiB: {parts}", flush=True)
    if DETAIL:
        for label, ms in sorted(idle.items(), key=lambda t: -t[1]):
            if ms > 0:
                print(f"         {ms:6.2f} ms  {label}")
    return total["Pss"], idle_ms, settled_ms




def main():
    app, runs = sys.argv[1], int(sys.argv[2])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    server = DeskServer()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    xvfb, display = start_display()
    env = {"DISPLAY": display, "PATH": os.environ["PATH"], "GSETTINGS_BACKEND": "memory",
           "NO_AT_BRIDGE": "1", "LANG": "C.UTF-8"}
    rows = {"kelvo": [], "surf": []}
    try:
        for run in range(1, runs + 1):
            print(f"run {run}", flush=True)
            rows["kelvo"].append(measure("kelvo", lambda e: start_kelvo(app, e, base), server, env))
            rows["surf"].append(measure("surf", lambda e: start_surf(e, base), server, env))
    finally:
        stop(xvfb)
        server.shutdown()

    def median(name, i):
        return statistics.median(r[i] for r in rows[name])

    pss_ratios = [k[0] / s[0] for k, s in zip(rows["kelvo"], rows["surf"])]
    print(f"median PSS: KELVO Desk {median('kelvo', 0) / 1024:.0f} MiB, "
          f"surf {median('surf', 0) / 1024:.0f} MiB")
    for i, window in ((1, "idle"), (2, "settled")):
        print(f"median {window} CPU per 10 s: KELVO Desk {median('kelvo', i):.1f} ms, "
              f"surf {median('surf', i):.1f} ms")
    print(f"PSS ratio KELVO/surf (median of runs): {statistics.median(pss_ratios):.2f} "
          f"(target <= 0.75)")
    for i, window in ((1, "idle"), (2, "settled")):
        surf = median("surf", i)
        ratio = f"{median('kelvo', i) / surf:.2f}" if surf > 0 else "n/a (surf used none)"
        print(f"{window} CPU ratio KELVO/surf (medians): {ratio} (target <= 1.00)")


if __name__ == "__main__":
    main()
