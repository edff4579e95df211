#!/usr/bin/env python3
"""Kills the installer (vorn-update --batch) with SIGKILL in the middle of an
update, again and again, and checks what the collection holds afterwards.

usage: kill_update.py COUNT BUILD_DIR [FIXTURES_DIR] [--seed N]

The packet and collection are the sample ones when FIXTURES_DIR holds them,
else the demo data. One uninterrupted run, traced call by call through the
file layer's crash-test hook (VORN_FS_TRACE), gives the final state and the
moments to stop at. Each trial copies the collection afresh and stops a run
either after a random delay or right after a chosen file-layer call
(VORN_KILL_CALL, VORN_KILL_AFTER_CALLS): in the removal, during a rebuild's
writes, after its flush, after its rename, around the temporary snippet
file, or anywhere else. After each kill:
- every archive passes `vrn test` (readable, every entry's CRC right);
- the collection as a whole is the state after some number of the run's
  steps, each step (one removal, one install) done whole or not at all: so
  every archive holds its old or its new entries, and no snippet that is
  not withdrawn is lost;
- the directory holds nothing but its archives, its other files from
  before, and the temporary file of the one rebuild that was cut short;
- a second run ends with exit code 0 and leaves the directory byte for byte
  as the uninterrupted run did, with no temporary file and no work directory.
Exit code 0 when every trial passed, 1 otherwise.
"""
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

REWRITE_EXT = ".)2("


def vrn_json(vrn, path):
    out = subprocess.run([vrn, "list", "--json", path], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    return json.loads(out.stdout)


def read_dir(path):
    files = {}
    for name in os.listdir(path):
        with open(os.path.join(path, name), "rb") as f:
            files[name] = f.read()
    return files


def is_archive(name):
    return name.upper().endswith(".VRN")


class Update:
    """The installer, its data, the uninterrupted run and the states between."""

    def __init__(self, build, fixtures, scratch):
        self.vrn = os.path.join(build, "vrn")
        self.scratch = scratch
        sample = fixtures and os.path.isfile(os.path.join(fixtures, "packet", "SAMPLE.VRN"))
        if sample:
            self.packet = os.path.join(fixtures, "packet", "SAMPLE.VRN")
            self.collection = os.path.join(fixtures, "collection")
            self.data_name = "sample"
        else:
            here = os.path.dirname(os.path.abspath(__file__))
            demo = os.path.join(scratch, "demo")
            subprocess.run(["bash", os.path.join(here, "..", "..", "demo", "make-demo-data.sh"), self.vrn, demo],
                           check=True, stdout=subprocess.DEVNULL)
            self.packet = os.path.join(demo, "PACKET.VRN")
            self.collection = os.path.join(demo, "collection")
            self.data_name = "demo"
        self.installer = os.path.join(scratch, "installer")
        subprocess.run([self.vrn, "installer", self.packet, "-o", self.installer], check=True,
                       stdout=subprocess.DEVNULL)
        self.initial = read_dir(self.collection)
        self.reference_run()
        self.build_states()
        self.build_kill_points()

    def fresh_copy(self, name):
        path = os.path.join(self.scratch, name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        for file, data in self.initial.items():
            with open(os.path.join(path, file), "wb") as f:
                f.write(data)
        return path

    def fresh_tmp(self, name):
        path = os.path.join(self.scratch, name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path

    def run_env(self, tmp, extra=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith("VORN")}
        env["TMPDIR"] = tmp
        env.update(extra or {})
        return env

    def reference_run(self):
        coll = self.fresh_copy("reference")
        tmp = self.fresh_tmp("tmp-reference")
        trace = os.path.join(self.scratch, "trace")
        started = time.monotonic()
        out = subprocess.run([self.installer, "--batch", coll], capture_output=True, text=True,
                             env=self.run_env(tmp, {"VORN_FS_TRACE": trace}), stdin=subprocess.DEVNULL)
        self.duration = time.monotonic() - started
        if out.returncode != 0:
            raise SystemExit(f"the uninterrupted run failed ({out.returncode}): {out.stderr}")
        self.reference_stdout = out.stdout.splitlines()
        self.final = read_dir(coll)
        self.coll_dir = coll
        with open(trace, encoding="utf-8", errors="replace") as f:
            self.trace = [line.rstrip("\n").split(" ", 3) for line in f]

    def ids_of(self, name, data):
        """The snippet ids of an archive's entries, or None when it fails `vrn test`."""
        for known in (self.initial, self.final):
            if known.get(name) == data:
                return self.known_ids[(id(known), name)]
        path = os.path.join(self.scratch, "probe-" + name)
        with open(path, "wb") as f:
            f.write(data)
        try:
            if subprocess.run([self.vrn, "test", path], capture_output=True).returncode != 0:
                return None
            listing = vrn_json(self.vrn, path)
            return None if listing is None else frozenset(e["snippetId"] for e in listing["entries"])
        finally:
            os.remove(path)

    def build_states(self):
        self.known_ids = {}
        for known in (self.initial, self.final):
            for name, data in known.items():
                if not is_archive(name):
                    continue
                path = os.path.join(self.scratch, "probe-" + name)
                with open(path, "wb") as f:
                    f.write(data)
                if subprocess.run([self.vrn, "test", path], capture_output=True).returncode != 0:
                    raise SystemExit(f"{name} of the {'initial' if known is self.initial else 'final'} state "
                                     "fails vrn test")
                listing = vrn_json(self.vrn, path)
                os.remove(path)
                self.known_ids[(id(known), name)] = frozenset(e["snippetId"] for e in listing["entries"])
        packet = vrn_json(self.vrn, self.packet)["entries"]
        state = {n: self.known_ids[(id(self.initial), n)] for n in self.initial if is_archive(n)}
        self.states = [dict(state)]
        self.withdrawn = set()
        for line in self.reference_stdout:
            words = line.split()
            if words[0] == "removed":
                archive, sid = words[1], int(words[2], 16)
                self.withdrawn.add(sid)
                if line.endswith("(archive deleted)"):
                    del state[archive]
                else:
                    state[archive] = state[archive] - {sid}
            else:
                entry = packet[int(words[0]) - 1]
                if words[2] == "installed":
                    archive = entry["archiveName"].upper()
                    state[archive] = state.get(archive, frozenset()) | {entry["snippetId"]}
            self.states.append(dict(state))
        final_ids = {n: self.known_ids[(id(self.final), n)] for n in self.final if is_archive(n)}
        if final_ids != state:
            raise SystemExit("the uninterrupted run's output does not explain its final state")
        self.state_index = {frozenset(s.items()): k for k, s in enumerate(self.states)}
        self.kept = set().union(*[ids for ids in self.states[0].values()]) - self.withdrawn

    def build_kill_points(self):
        """Sorts the traced calls by the phase they belong to."""
        coll = self.coll_dir + "/"
        fd_paths = {}
        phase = "start-up"
        self.points = {}
        for kind, nth, handle, *rest in self.trace:
            paths = rest[0] if rest else ""
            if kind in ("open", "create", "create-exclusive"):
                fd_paths[handle] = paths
            path = paths if paths else fd_paths.get(handle, "")
            if phase == "start-up" and coll in path:
                phase = "removal"
            if phase == "removal" and path.endswith(".PAS") and coll not in path:
                phase = "install"
            if path.endswith(".PAS") and coll not in path:
                group = "snippet file"
            elif REWRITE_EXT in path and kind == "write":
                group = "rebuild write"
            elif REWRITE_EXT in path and kind in ("sync", "truncate", "close", "create-exclusive"):
                group = "rebuild flush"
            elif kind in ("rename", "sync-dir"):
                group = "rebuild rename"
            elif kind == "remove" and coll in path:
                group = "remove"
            else:
                group = "other"
            if phase != "install":
                group = phase + (" " + group if group not in ("snippet file", "other") else "")
            self.points.setdefault(group, []).append((kind, int(nth)))


def check_after_kill(update, coll):
    """The problems of a collection after a killed run, and the snippets lost."""
    problems = []
    now = read_dir(coll)
    state = {}
    for name, data in now.items():
        if name.endswith(REWRITE_EXT):
            continue
        if not is_archive(name):
            if update.initial.get(name) != data:
                problems.append(f"{name}: not an archive of the collection")
            continue
        ids = update.ids_of(name, data)
        if ids is None:
            problems.append(f"{name}: fails vrn test")
            continue
        state[name] = ids
    present = set().union(*state.values()) if state else set()
    lost = update.kept - present
    if lost:
        problems.append(f"snippets lost: {sorted(f'{i:08X}' for i in lost)}")
    step = update.state_index.get(frozenset(state.items()))
    if step is None and not problems:
        near = min(update.states, key=lambda s: len(set(s.items()) ^ set(state.items())))
        diff = sorted(n for n in set(near) | set(state) if near.get(n) != state.get(n))
        problems.append(f"not a state between two steps (archives off the nearest: {diff})")
    leftovers = [n for n in now if n.endswith(REWRITE_EXT)]
    if len(leftovers) > 1:
        problems.append(f"more than one temporary file: {leftovers}")
    return problems, len(lost), step


def make_scratch(prefix):
    """A scratch directory, in memory where that is possible: the runs
    flush every rebuild, which costs nothing there."""
    base = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    return tempfile.mkdtemp(prefix=prefix, dir=base)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--seed")]
    seed = next((int(a.split("=", 1)[1]) for a in sys.argv[1:] if a.startswith("--seed=")), None)
    if len(args) < 2:
        print(__doc__)
        return 2
    count, build = int(args[0]), os.path.abspath(args[1])
    fixtures = args[2] if len(args) > 2 and args[2] else None
    if seed is None:
        seed = random.SystemRandom().randrange(1 << 30)
    rng = random.Random(seed)
    scratch = make_scratch("kill-update.")
    try:
        update = Update(build, fixtures, scratch)
        return trials(update, count, rng, seed)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def trials(update, count, rng, seed):
    groups = sorted(update.points)
    choices = ["random delay"] + groups
    killed = survived = lost_total = failures = not_reached = 0
    by_group = {}
    steps_hit = set()
    for trial in range(1, count + 1):
        group = rng.choice(choices)
        coll = update.fresh_copy("trial")
        tmp = update.fresh_tmp("tmp-trial")
        argv = [update.installer, "--batch", coll]
        if group == "random delay":
            what = "random delay"
            proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    stdin=subprocess.DEVNULL, env=update.run_env(tmp))
            time.sleep(rng.uniform(0, update.duration))
            proc.send_signal(signal.SIGKILL)
            rc = proc.wait()
        else:
            kind, nth = rng.choice(update.points[group])
            what = f"{group}: after {kind} #{nth}"
            rc = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                env=update.run_env(tmp, {"VORN_KILL_CALL": kind,
                                                         "VORN_KILL_AFTER_CALLS": str(nth)})).returncode
            if rc != -signal.SIGKILL:
                not_reached += 1
                print(f"trial {trial} ({what}): the run was not killed (exit {rc})")
                failures += 1
                continue
        problems, lost, step = check_after_kill(update, coll)
        lost_total += lost
        if rc == -signal.SIGKILL:
            killed += 1
            by_group[group] = by_group.get(group, 0) + 1
        rerun_tmp = update.fresh_tmp("tmp-rerun")
        again = subprocess.run(argv, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                               env=update.run_env(rerun_tmp))
        if again.returncode != 0:
            problems.append(f"the second run failed ({again.returncode}): {again.stderr.strip()}")
        after = read_dir(coll)
        if after != update.final:
            diff = sorted(n for n in set(after) | set(update.final) if after.get(n) != update.final.get(n))
            problems.append(f"after the second run these files differ from the uninterrupted run: {diff}")
        if os.listdir(rerun_tmp):
            problems.append("the second run left its work directory")
        if problems:
            failures += 1
            for p in problems:
                print(f"trial {trial} ({what}, step {step}): {p}")
        elif rc == -signal.SIGKILL:
            survived += 1
            steps_hit.add(step)
    print(f"kill-update ({update.data_name} data, seed {seed}): {count} trials, {killed} killed, "
          f"{survived} faults survived, {lost_total} entries lost, {failures} failures")
    print("  kills by phase: " + ", ".join(f"{g} {n}" for g, n in sorted(by_group.items())))
    print(f"  states seen after a kill: {len(steps_hit)} of {len(update.states)}"
          + (f"; {not_reached} runs not killed" if not_reached else ""))
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
