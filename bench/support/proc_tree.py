"""Process trees, their memory and a private X display, for the benchmarks
that run the real app under Xvfb."""

import os
import pathlib
import signal
import subprocess


def stat_fields(pid):
    text = pathlib.Path(f"/proc/{pid}/stat").read_text()
    return text[text.rindex(")") + 2:].split()  # fields from "state" on


def children_map():
    kids = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                ppid = int(stat_fields(int(entry))[1])
            except (OSError, IndexError, ValueError):
                continue
            kids.setdefault(ppid, []).append(int(entry))
    return kids


def tree(root):
    kids = children_map()
    pids, todo = [], [root]
    while todo:
        pid = todo.pop()
        pids.append(pid)
        todo.extend(kids.get(pid, []))
    return pids


def process_name(pid):
    try:
        return os.path.basename(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        return pathlib.Path(f"/proc/{pid}/comm").read_text().strip()


def memory(pid):
    """kiB figures of smaps_rollup: Rss, Pss and its anonymous/file/shmem parts."""
    fields = {}
    for line in pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()[1:]:
        key, value = line.split(":", 1)
        fields[key] = int(value.split()[0])
    return {k: fields.get(k, 0) for k in ("Rss", "Pss", "Pss_Anon", "Pss_File", "Pss_Shmem")}


def tree_memory(root):
    """(name, memory) of every living process of the tree under `root`."""
    found = []
    for pid in tree(root):
        try:
            found.append((process_name(pid), memory(pid)))
        except OSError:
            continue
    return found


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def start_display():
    """A private Xvfb; returns the process and its display name."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1600x1000x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                            start_new_session=True, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        stop(xvfb)
        raise RuntimeError("Xvfb did not start")
    return xvfb, f":{number}"
