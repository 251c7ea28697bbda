"""Cold start, command round trip, calls per second and memory of the real app window, under Xvfb
through WebKitWebDriver; with --bare, side by side with a bare WebKitGTK window (bare_webkit) that
serves the same built console on the same scheme and answers from a canned table, interleaved.
   /usr/bin/python3 bench/window_bench.py --app build/release/src/app/lumenvale \
       [--bare build/release/bench/bare_webkit --dist dist] [--starts 5] [--calls 1000]

Cold start: from the moment the driver is asked to start the program (a new process, an empty data
folder) to the first contentful paint of the entry document, by the wall clock of both sides.
Round trip: lv_app_info called from the page, one call after the other, timed in the page with
performance.now(); calls per second sequentially and with every call in flight at once; resident
memory (VmRSS) of the window's process after the calls. The bare window's canned replies are the
app's own replies to the console's first calls, read in a warm-up start that is not counted."""
import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from webdriver import AppSession, Display, wait_for  # noqa: E402

FIRST_PAINT = """
const paint = performance.getEntriesByType('paint');
const fcp = paint.find(p => p.name === 'first-contentful-paint') || paint[0];
const nav = performance.getEntriesByType('navigation')[0];
return [performance.timeOrigin, fcp ? fcp.startTime : null, nav ? nav.loadEventEnd : null,
        !!document.querySelector('#app-info dd[data-key=version]')];
"""

# Sequential round trips, then the total time of the same number of calls all in flight at once.
CALLS = """
const [calls, done] = arguments;
(async () => {
  const times = [];
  for (let i = 0; i < calls; i += 1) {
    const start = performance.now();
    await window.lumenvale.invoke('lv_app_info');
    times.push(performance.now() - start);
  }
  const start = performance.now();
  await Promise.all(Array.from({length: calls}, () => window.lumenvale.invoke('lv_app_info')));
  done({times, parallel: performance.now() - start});
})().catch(e => done(String(e)));
"""

# The replies the console's first page asks for, encoded as the bridge sends them.
CANNED = """
const done = arguments[0];
const asks = [['lv_app_info', {}], ['lv_list_printers', {}], ['lv_get_printer_settings', {printer_ids: []}],
              ['plugin:store|entries', {path: 'settings.json'}], ['plugin:event|listen', {event: 'x'}]];
Promise.all(asks.map(([cmd, args]) => window.lumenvale.invoke(cmd, args).then(
    value => [cmd, JSON.stringify({ok: true, value: value === undefined ? null : value})],
    error => [cmd, JSON.stringify({ok: false, error: String(error)})]))).then(done, e => done(String(e)));
"""


def process_tree(pid):
    """The process and its descendants (WebKit's web and network processes), as {pid: /proc stat fields}."""
    found = {}
    pending = [pid]
    while pending:
        current = pending.pop()
        try:
            with open(f"/proc/{current}/stat") as f:
                found[current] = f.read().rsplit(")", 1)[1].split()
            for task in os.listdir(f"/proc/{current}/task"):
                with open(f"/proc/{current}/task/{task}/children") as f:
                    pending.extend(int(child) for child in f.read().split())
        except (FileNotFoundError, ProcessLookupError):
            pass
    return found


def cpu_ms(pid):
    """The processor time the process and its descendants used."""
    ticks = os.sysconf("SC_CLK_TCK")
    return sum((int(fields[11]) + int(fields[12])) * 1000 / ticks for fields in process_tree(pid).values())


def wait_gone(pids, seconds=10):
    """Waits until none of the processes is left: WebKit's processes outlive their window by a
    second or two, and would still be at work during the next program's start."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and any(os.path.exists(f"/proc/{pid}") for pid in pids):
        time.sleep(0.05)


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


class Program:
    """One program under test and what its runs measured."""

    def __init__(self, name, command):
        self.name, self.command = name, command
        self.starts, self.round_trips, self.sequential, self.parallel, self.memory = [], [], [], [], []
        self.cpu = []  # processor ms of the program and its web processes for all its timed calls


def wrapper_for(command, folder):
    """A launcher that starts the program with its fixed arguments, as the driver starts one binary."""
    path = os.path.join(folder, "launch.sh")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nexec " + " ".join(f"'{part}'" for part in command) + ' "$@"\n')
    os.chmod(path, 0o755)
    return path


def run_once(program, display, calls, measure_calls, script=None):
    data_home = tempfile.mkdtemp(prefix="lv-bench-")
    launcher = wrapper_for(program.command, data_home)
    asked = time.time() * 1000
    app = AppSession(launcher, display, data_home)
    processes = []
    try:
        origin, fcp, _, _ = wait_for(lambda: (lambda r: r if r[1] is not None else None)(
            app.execute(FIRST_PAINT)), 15, "the first paint")
        processes = list(process_tree(app.app_pid()))
        if script:
            return app.command("POST", "/execute/async", {"script": script, "args": []}, timeout=30)
        program.starts.append(origin + fcp - asked)
        if measure_calls:
            wait_for(lambda: app.execute(FIRST_PAINT)[3], 15, "the app info on the page")
            app.command("POST", "/timeouts", {"script": 300000})
            before = cpu_ms(app.app_pid())
            result = app.command("POST", "/execute/async", {"script": CALLS, "args": [calls]}, timeout=310)
            if isinstance(result, str):
                raise RuntimeError(result)
            times = result["times"]
            program.round_trips.append(statistics.mean(times))
            program.sequential.append(calls / (sum(times) / 1000))
            program.parallel.append(calls / (result["parallel"] / 1000))
            program.memory.append(resident_mb(app.app_pid()))
            program.cpu.append(cpu_ms(app.app_pid()) - before)
        return None
    finally:
        app.close()
        wait_gone(processes)
        shutil.rmtree(data_home, ignore_errors=True)


def report(program, calls):
    print(f"{program.name}: cold start to first contentful paint over {len(program.starts)} starts: "
          f"median {statistics.median(program.starts):.0f} ms, min {min(program.starts):.0f}, "
          f"max {max(program.starts):.0f}")
    if program.round_trips:
        print(f"{program.name}: lv_app_info round trip, mean of {len(program.round_trips)} runs: "
              f"{statistics.mean(program.round_trips):.3f} ms; sequential {statistics.mean(program.sequential):.0f}/s; "
              f"all in flight {statistics.mean(program.parallel):.0f}/s; "
              f"resident memory {statistics.mean(program.memory):.0f} MB; "
              f"processor time for the {2 * calls} calls {statistics.mean(program.cpu):.0f} ms")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--bare", help="the bare_webkit program, to run side by side")
    parser.add_argument("--dist", default="dist", help="the built console the bare window serves")
    parser.add_argument("--starts", type=int, default=5)
    parser.add_argument("--calls", type=int, default=1000)
    parser.add_argument("--call-runs", type=int, default=2, help="starts of each program that also time calls")
    options = parser.parse_args()

    display = Display()
    scratch = tempfile.mkdtemp(prefix="lv-bench-canned-")
    try:
        app = Program("Lumenvale", [os.path.abspath(options.app)])
        programs = [app]
        if options.bare:
            canned = run_once(app, display, 0, False, CANNED)
            if isinstance(canned, str):
                raise RuntimeError(canned)
            table = os.path.join(scratch, "canned.tsv")
            with open(table, "w") as f:
                f.writelines(f"{cmd}\t{reply}\n" for cmd, reply in canned)
            programs.append(Program("bare WebKitGTK", [os.path.abspath(options.bare), os.path.abspath(options.dist), table]))
        for run in range(options.starts):
            for program in programs:  # interleaved, so a change in the machine's load hits both
                run_once(program, display, options.calls, run >= options.starts - options.call_runs)
    finally:
        display.close()
        shutil.rmtree(scratch, ignore_errors=True)

    for program in programs:
        report(program, options.calls)
    if len(programs) == 2:
        a, b = programs
        print("ratio Lumenvale / bare: "
              f"start {statistics.median(a.starts) / statistics.median(b.starts):.2f}, "
              f"round trip {statistics.mean(a.round_trips) / statistics.mean(b.round_trips):.2f}, "
              f"sequential calls/s {statistics.mean(a.sequential) / statistics.mean(b.sequential):.2f}, "
              f"in flight calls/s {statistics.mean(a.parallel) / statistics.mean(b.parallel):.2f}, "
              f"memory {statistics.mean(a.memory) - statistics.mean(b.memory):+.0f} MB, "
              f"processor time {statistics.mean(a.cpu) / statistics.mean(b.cpu):.2f}")
        # Each run of the one against the run of the other right after it: a drift of the machine's
        # speed over the whole benchmark cancels out.
        print("ratio run by run, median (min to max): "
              f"start {paired(a.starts, b.starts)}, round trip {paired(a.round_trips, b.round_trips)}, "
              f"sequential calls/s {paired(a.sequential, b.sequential)}, "
              f"in flight calls/s {paired(a.parallel, b.parallel)}, "
              f"processor time {paired(a.cpu, b.cpu)}")


def paired(ours, theirs):
    ratios = [x / y for x, y in zip(ours, theirs)]
    return f"{statistics.median(ratios):.2f} ({min(ratios):.2f} to {max(ratios):.2f})"

if __name__ == "__main__":
    main()
