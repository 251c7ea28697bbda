"""Cold start and command round trip of the real app window, under Xvfb through WebKitWebDriver.
   /usr/bin/python3 bench/window_bench.py --app build/release/src/app/lumenvale [--starts 5] [--calls 1000]

Cold start: from the moment the driver is asked to start the app (a new process, an empty data
folder) to the first contentful paint of the entry document, by the wall clock of both sides.
Round trip: lv_app_info called from the page, one call after the other, timed in the page with
performance.now(), which WebKit rounds to whole milliseconds."""
import argparse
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

ROUND_TRIPS = """
const [calls, done] = arguments;
const times = [];
(async () => {
  for (let i = 0; i < calls; i += 1) {
    const start = performance.now();
    await window.lumenvale.invoke('lv_app_info');
    times.push(performance.now() - start);
  }
  done(times);
})().catch(e => done(String(e)));
"""


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--starts", type=int, default=5)
    parser.add_argument("--calls", type=int, default=1000)
    options = parser.parse_args()

    display = Display()
    starts = []
    loads = []
    try:
        for run in range(options.starts):
            data_home = tempfile.mkdtemp(prefix="lv-bench-")
            asked = time.time() * 1000
            app = AppSession(os.path.abspath(options.app), display, data_home)
            try:
                origin, fcp, load_end, _ = wait_for(lambda: (lambda r: r if r[1] is not None else None)(
                    app.execute(FIRST_PAINT)), 15, "the first paint")
                starts.append(origin + fcp - asked)
                if load_end:
                    loads.append(origin + load_end - asked)
                if run == options.starts - 1:
                    wait_for(lambda: app.execute(FIRST_PAINT)[3], 15, "the app info on the page")
                    # A thousand calls may outlast the test driver's usual script limit.
                    app.command("POST", "/timeouts", {"script": 300000})
                    times = app.command("POST", "/execute/async", {"script": ROUND_TRIPS, "args": [options.calls]},
                                        timeout=310)
                    if isinstance(times, str):
                        raise RuntimeError(times)
            finally:
                app.close()
                shutil.rmtree(data_home, ignore_errors=True)
    finally:
        display.close()

    print(f"cold start to first contentful paint over {len(starts)} starts: "
          f"median {statistics.median(starts):.0f} ms, min {min(starts):.0f} ms, max {max(starts):.0f} ms")
    if loads:
        print(f"cold start to the load event: median {statistics.median(loads):.0f} ms")
    print(f"lv_app_info round trip over {len(times)} calls: p50 {percentile(times, 50):.3f} ms, "
          f"p99 {percentile(times, 99):.3f} ms, max {max(times):.3f} ms")


if __name__ == "__main__":
    main()
