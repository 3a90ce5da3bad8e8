#!/usr/bin/python3
"""Times the page's conversion of a file against morvane-cli --jobs 1 on the same lines, New Mode and
--trim-only, each kernel of the page, in one run: the repetitions interleaved, the medians compared.

The page is timed as the user waits for it, once its worker has warmed the module up: from the file being
chosen to the download being ready (reading the file into the module, converting, and the result's Blob
made), and its module alone: the time the worker spends in its calls that convert, reading excluded; the
page's other stages are listed after. The filter is timed from its start to its exit,
reading the file and writing its output to /dev/shm. The target (50% of the filter) is the module's;
the wait also holds the browser's reading of the file, timed alone too (the same file read through as
one stream in the page, nothing done with its bytes), which on its own may take as long as the
filter's whole run.

Usage: web_vs_cli.py PAGE-FOLDER PATH-TO-morvane-cli [LINES] [REPETITIONS]
Runs Debian's chromium headless through chromium-driver and python3-selenium (/usr/bin/python3).
"""
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

page = pathlib.Path(sys.argv[1]).resolve()
cli = sys.argv[2]
lines = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
repetitions = int(sys.argv[4]) if len(sys.argv) > 4 else 7
# The page's measure and the filter's are both at least this good; see the README for what was measured.
target = 0.5

work = pathlib.Path(tempfile.mkdtemp())
out = pathlib.Path(tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None))
source = work / "addresses.txt"
with open(source, "wb") as into:
    subprocess.run(["awk", "-v", f"n={lines}", "-f", str(pathlib.Path(__file__).with_name("addresses.awk"))],
                   stdout=into, check=True, env={**os.environ, "LC_ALL": "C.UTF-8"})
size = source.stat().st_size


def browser(kernel):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    options.add_argument("--headless=new")
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    for flag in ("--disable-background-networking", "--disable-component-update", "--no-first-run"):
        options.add_argument(flag)
    options.add_argument(f"--user-data-dir={work / ('profile-' + kernel)}")
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.get(f"{(page / 'index.html').as_uri()}?kernel={kernel}")
    # The worker warms the module up when the page starts, before a user could choose a file.
    while not driver.execute_script("return document.documentElement.dataset.warmed"):
        time.sleep(0.05)
    return driver


def page_seconds(driver, trim_only):
    driver.execute_script("document.getElementById('trim-only').checked = arguments[0];"
                          "const link = document.getElementById('download'); link.hidden = true;"
                          "delete link.dataset.milliseconds; document.getElementById('file').value = '';",
                          trim_only)
    driver.find_element(By.ID, "file").send_keys(str(source))
    while True:
        measured = driver.execute_script("const link = document.getElementById('download');"
                                         "return [link.dataset.milliseconds, link.dataset.converting,"
                                         "        link.dataset.stages]")
        if measured[0]:
            return float(measured[0]) / 1000, float(measured[1]) / 1000, json.loads(measured[2])
        time.sleep(0.01)


def reading_seconds(driver):
    """The browser's reading of the file alone, through a file input of the benchmark's own."""
    driver.execute_script("if (!document.getElementById('bench-file')) { const input = document.createElement('input');"
                          "input.type = 'file'; input.id = 'bench-file'; input.hidden = true; document.body.append(input); }"
                          "document.getElementById('bench-file').value = '';")
    driver.find_element(By.ID, "bench-file").send_keys(str(source))
    return driver.execute_async_script("const done = arguments[0]; const file = document.getElementById('bench-file').files[0];"
                                       "const started = performance.now(); const reader = file.stream().getReader();"
                                       "(async () => { while (!(await reader.read()).done) {} done(performance.now() - started); })();"
                                       ) / 1000


def cli_seconds(trim_only):
    with open(source, "rb") as given, open(out / "out", "wb") as result:
        start = time.perf_counter()
        subprocess.run([cli, "--jobs", "1", *(["--trim-only"] if trim_only else [])], stdin=given, stdout=result,
                       stderr=subprocess.DEVNULL)
        return time.perf_counter() - start


drivers = {kernel: browser(kernel) for kernel in ("simd128", "portable")}
times = {}
stages = {}  # the rest of the page's wait, in milliseconds
try:
    for _ in range(repetitions):
        for trim_only in (False, True):
            form = "trim only" if trim_only else "New Mode"
            times.setdefault(("morvane-cli --jobs 1", form), []).append(cli_seconds(trim_only))
            for kernel, driver in drivers.items():
                waited, converting, each = page_seconds(driver, trim_only)
                times.setdefault((f"page, {kernel}", form), []).append(waited)
                times.setdefault((f"  its module, {kernel}", form), []).append(converting)
                for stage, milliseconds in each.items():
                    stages.setdefault((kernel, form, stage), []).append(milliseconds)
            times.setdefault(("  the file read alone", form), []).append(reading_seconds(drivers["simd128"]))
finally:
    for driver in drivers.values():
        driver.quit()
    subprocess.run(["rm", "-rf", str(work), str(out)])

print(f"{lines} lines, {size / 1e6:.1f} MB; medians of {repetitions}, interleaved")
print(f"{'':24} {'form':10} {'MB/s':>8} {'of the filter':>14}")
failed = False
for form in ("New Mode", "trim only"):
    filter_median = statistics.median(times[("morvane-cli --jobs 1", form)])
    for (name, each_form), runs in times.items():
        if each_form != form:
            continue
        median = statistics.median(runs)
        ratio = filter_median / median
        mark = ""
        if name.startswith(("page", "  its module")):
            mark = "" if ratio >= target else f"  below {target:.0%}"
        failed = failed or (name == "  its module, simd128" and ratio < target)
        print(f"{name:24} {form:10} {size / median / 1e6:8.1f} {ratio:13.0%}{mark}")
print("the page's other stages, median milliseconds:")
for kernel in drivers:
    for form in ("New Mode", "trim only"):
        print(f"  {kernel:9} {form:10}", ", ".join(f"{stage} {statistics.median(runs):.1f}"
                                                  for (each_kernel, each_form, stage), runs in stages.items()
                                                  if (each_kernel, each_form) == (kernel, form)))
sys.exit(1 if failed else 0)
