#!/usr/bin/env python3
"""The update on a file system too small for it: a tmpfs with a size limit,
mounted for each run, from just larger than the collection to larger than
the finished update, with the work directory (TMPDIR) once on another file
system and once on the small one.

usage: disk_full.py BUILD_DIR [FIXTURES_DIR]      (exit 77: not root, or no tmpfs)

After each run that runs out of space:
- exit code 1 and the status message on stderr;
- the collection is exactly as the steps reported on stdout left it: the
  archive whose rebuild failed, and every other one, unchanged from before
  that rebuild, readable, every entry's CRC right;
- nothing but the archives (and the files that were there before) in the
  collection directory, and no work directory left;
- a run with enough space then brings it to the state of an uninterrupted
  run, byte for byte.
A run that fits must end with exit code 0 in that state.
"""
import math
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stress"))
import kill_update  # noqa: E402

PAGE = 4096


def pages(files):
    return sum(max(1, math.ceil(len(data) / PAGE)) for data in files.values())


def mount_small(path, kib):
    os.makedirs(path, exist_ok=True)
    return subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={kib}k", "tmpfs", path],
                          capture_output=True).returncode == 0


def umount(path):
    subprocess.run(["umount", path], capture_output=True)


def one_run(update, kib, work_on_small):
    """Runs the update on a small file system; the problems found, and what happened."""
    mnt = os.path.join(update.scratch, "small")
    if not mount_small(mnt, kib):
        return ["mount failed"], "?"
    try:
        coll = os.path.join(mnt, "coll")
        os.makedirs(coll)
        for name, data in update.initial.items():
            with open(os.path.join(coll, name), "wb") as f:
                f.write(data)
        if work_on_small:
            tmp = os.path.join(mnt, "tmp")
            os.makedirs(tmp)
        else:
            tmp = update.fresh_tmp("tmp-elsewhere")
        out = subprocess.run([update.installer, "--batch", coll], capture_output=True, text=True,
                             stdin=subprocess.DEVNULL, env=update.run_env(tmp))
        problems = []
        now = kill_update.read_dir(coll)
        if out.returncode == 0:
            if now != update.final:
                problems.append("exit 0 but the collection is not the finished one")
            outcome = "fits"
        elif out.returncode == 1:
            steps = len(out.stdout.splitlines())
            message = out.stderr.strip()
            outcome = f"step {steps + 1} of {len(update.states) - 1} failed: {message}"
            if not message.startswith("vorn-update: "):
                problems.append(f"no status message on stderr: {out.stderr!r}")
            extra = sorted(n for n in now if not kill_update.is_archive(n) and update.initial.get(n) != now[n])
            if extra:
                problems.append(f"left in the collection directory: {extra}")
            state = {}
            for name, data in now.items():
                if kill_update.is_archive(name):
                    ids = update.ids_of(name, data)
                    if ids is None:
                        problems.append(f"{name}: fails vrn test")
                    state[name] = ids
            if state != update.states[steps]:
                diff = sorted(n for n in set(state) | set(update.states[steps])
                              if state.get(n) != update.states[steps].get(n))
                problems.append(f"not the state after the {steps} steps reported: {diff}")
            # With room to spare the update is finished as if nothing had happened.
            again = update.fresh_tmp("again")
            for name, data in now.items():
                with open(os.path.join(again, name), "wb") as f:
                    f.write(data)
            rerun = subprocess.run([update.installer, "--batch", again], capture_output=True, text=True,
                                   stdin=subprocess.DEVNULL, env=update.run_env(update.fresh_tmp("tmp-again")))
            if rerun.returncode != 0 or kill_update.read_dir(again) != update.final:
                problems.append("a run with enough space does not finish the update as an uninterrupted run")
        else:
            outcome = f"exit {out.returncode}"
            problems.append(f"exit code {out.returncode}: {out.stderr.strip()}")
        if os.listdir(tmp):
            problems.append(f"work directory left: {os.listdir(tmp)}")
        return problems, outcome
    finally:
        umount(mnt)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    if os.geteuid() != 0:
        print("skipped: mounting a small tmpfs needs root")
        return 77
    build = os.path.abspath(sys.argv[1])
    fixtures = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
    scratch = kill_update.make_scratch("disk-full.")
    try:
        if not mount_small(os.path.join(scratch, "probe"), 64):
            print("skipped: a tmpfs cannot be mounted here")
            return 77
        umount(os.path.join(scratch, "probe"))
        update = kill_update.Update(build, fixtures, scratch)
        base = pages(update.initial)
        growth = pages(update.final) - base
        largest = max(pages({n: d}) for n, d in update.final.items())
        packet = math.ceil(os.path.getsize(update.packet) / PAGE)
        # Work directory elsewhere: from room for one small rebuild to more
        # than the whole update needs.
        deltas = sorted({0, 3, 6, 8, 9, 10, 12} | {growth * k // 8 for k in range(1, 9)} | {growth + largest + 2})
        configs = [(False, base + d) for d in deltas]
        # Work directory on the small file system: around the room the
        # packet's copy asks for (twice its size), and above it.
        configs += [(True, base + 2 * packet + d) for d in (-3, -1, 0, 2, growth // 2, growth + largest + 2)]
        failures = 0
        ran_out = 0
        for work_on_small, size_pages in configs:
            problems, outcome = one_run(update, size_pages * PAGE // 1024, work_on_small)
            where = "work dir on the small fs" if work_on_small else "work dir elsewhere"
            print(f"{'FAIL' if problems else 'ok'}: {size_pages * 4}k, {where}: {outcome}")
            for p in problems:
                print(f"    {p}")
            failures += 1 if problems else 0
            ran_out += 0 if outcome == "fits" else 1
        print(f"disk-full ({update.data_name} data): {len(configs)} runs, {ran_out} out of space, {failures} failures")
        return 0 if failures == 0 else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
