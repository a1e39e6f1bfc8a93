"""What the benchmarks that run the command-line job share: reading OBJ
files back, border counts, running one job under GNU time, the first error
line of its user log, what it says of parts solved again and left damaged,
and quadeval's metrics of an output."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

JOB_TIMEOUT_S = 600


def read_obj_groups(path):
    """Vertices and, per "o"/"g" group in order, its faces (0-based)."""
    vertices, groups = [], [[]]
    with open(path, encoding="utf-8", errors="replace") as source:
        for line in source:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "v":
                vertices.append(tuple(float(c) for c in fields[1:4]))
            elif fields[0] in ("o", "g") and groups[-1]:
                groups.append([])
            elif fields[0] == "f":
                face = []
                for item in fields[1:]:
                    index = int(item.split("/")[0])
                    face.append(index - 1 if index > 0 else len(vertices) + index)
                groups[-1].append(face)
    return vertices, [g for g in groups if g]


def read_obj(path):
    """Vertices and faces (0-based index lists) of an OBJ file."""
    vertices, groups = read_obj_groups(path)
    return vertices, [face for group in groups for face in group]


RESOLVED_PART = re.compile(r"Part (\d+): solved again with (.+?): (.*)$", re.M)
DAMAGED_PART = re.compile(r"Part (\d+): result damaged: (.*)$", re.M)
# Past its first fifty parts a run sums up the parts that went well in one
# line: "N more parts: <text> (<count>); <text> (<count>)...".
SUMMED_PARTS = re.compile(r"[\d,]+ more parts?: (.*)$", re.M)
SUMMED_ITEM = re.compile(r"^solved again with (.+?): (.*) \(([\d,]+)\)$")


class ResolveFindings:
    """What a job's user log says of its damaged parts: every way tried
    (part, way, whether it left the part whole) and the parts that stayed
    damaged (part, the log's words)."""

    def __init__(self, log_path=None):
        self.tries, self.damaged = [], []
        if log_path is None or not os.path.exists(log_path):
            return
        with open(log_path, encoding="utf-8", errors="replace") as log:
            text = log.read()
        self.tries = [(int(m.group(1)), m.group(2), m.group(3).strip() == "whole")
                      for m in RESOLVED_PART.finditer(text)]
        for summed in SUMMED_PARTS.finditer(text):
            for item in summed.group(1).split("; "):
                found = SUMMED_ITEM.match(item.strip())
                if found:
                    count = int(found.group(3).replace(",", ""))
                    self.tries += [(-1, found.group(1), found.group(2).strip() == "whole")] * count
        self.damaged = [(int(m.group(1)), m.group(2).strip()) for m in DAMAGED_PART.finditer(text)]

    def cell(self):
        """"tries (whole) / damaged parts": "3 (1) / 2"."""
        return "%d (%d) / %d" % (len(self.tries), sum(1 for t in self.tries if t[2]), len(self.damaged))


def resolve_summary(named_findings):
    """Lines over (name, ResolveFindings) pairs: per way how often it was
    tried, in how many runs and how often it left its part whole; the parts
    left damaged; then each run's damaged parts as its log names them."""
    ways = {}
    for name, findings in named_findings:
        for _, way, whole in findings.tries:
            entry = ways.setdefault(way, [0, set(), 0])
            entry[0] += 1
            entry[1].add(name)
            entry[2] += 1 if whole else 0
    damaged = [(name, f) for name, f in named_findings if f.damaged]
    lines = ["solved again: " + ("; ".join("%s %d times in %d runs, %d left the part whole" % (
        way, entry[0], len(entry[1]), entry[2]) for way, entry in sorted(ways.items())) or "never"),
             "parts left damaged: %d in %d runs" % (sum(len(f.damaged) for _, f in damaged), len(damaged))]
    for name, findings in damaged:
        lines.append("damaged (user log) %s: %s" % (name, "; ".join(
            "Part %d: %s" % part for part in findings.damaged)))
    return lines


def border_edges_and_loops(faces):
    """The number of edges used by one face side, and the number of
    connected pieces they form (one per hole)."""
    uses = {}
    for face in faces:
        for k, a in enumerate(face):
            b = face[(k + 1) % len(face)]
            key = (a, b) if a < b else (b, a)
            uses[key] = uses.get(key, 0) + 1
    border = [edge for edge, count in uses.items() if count == 1]
    parent = {}

    def root(v):
        while parent.setdefault(v, v) != v:
            parent[v] = parent[parent[v]]
            v = parent[v]
        return v

    for a, b in border:
        parent[root(a)] = root(b)
    return len(border), len({root(v) for edge in border for v in edge})


def _modified(path):
    try:
        return os.stat(path).st_mtime_ns
    except OSError:
        return None


def run_job(loftan, job_path, progress_path=None, timeout=JOB_TIMEOUT_S):
    """Runs one job: (result code, wall seconds, peak resident MB or None,
    longest seconds between two writes of the progress file or None). The
    job runs in a process group of its own, ended whole at the timeout."""
    command = [loftan, "-s", job_path]
    gnu_time = shutil.which("time", path="/usr/bin:/bin")
    if gnu_time:
        command = [gnu_time, "-v"] + command
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    errors = []
    reader = threading.Thread(target=lambda: errors.append(process.stderr.read()))
    reader.start()
    last_change, last_stamp, gap = start, _modified(progress_path) if progress_path else None, 0.0
    code = None
    while code is None:
        try:
            code = process.wait(timeout=0.02)
        except subprocess.TimeoutExpired:
            now = time.monotonic()
            if now - start > timeout:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                reader.join()
                return "timeout", now - start, None, None
            if progress_path:
                stamp = _modified(progress_path)
                if stamp != last_stamp:
                    gap = max(gap, now - last_change)
                    last_change, last_stamp = now, stamp
    seconds = time.monotonic() - start
    reader.join()
    gap = max(gap, start + seconds - last_change) if progress_path else None
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", "".join(errors))
    return code, seconds, int(peak.group(1)) / 1024.0 if peak else None, gap


def first_error_line(log_path):
    """The first error line of a job's user log (the later ones mostly
    repeat it further up), for the notes under the table."""
    if not os.path.exists(log_path):
        return None
    with open(log_path, encoding="utf-8", errors="replace") as log:
        for line in log:
            if "error" in line.lower():
                return line.strip()
    return None


def evaluate(quadeval, output_path, input_path, target, samples, json_path):
    """quadeval's metrics of one output as a dict (also kept in json_path),
    or None when it failed."""
    command = [quadeval] if os.access(quadeval, os.X_OK) else [sys.executable, quadeval]
    command += [output_path, "--ref", input_path, "--target", str(target), "--json"]
    if samples:
        command += ["--samples", str(samples)]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.stderr.write("quadeval failed on %s:\n%s" % (output_path, done.stderr))
        return None
    with open(json_path, "w", encoding="utf-8") as out:
        out.write(done.stdout)
    return json.loads(done.stdout)


def number(value, form):
    return "-" if value is None else form % value


