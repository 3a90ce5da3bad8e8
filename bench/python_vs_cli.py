"""Times the Python module against morvane-cli on generated addresses, as ratios from one run.

convert_many on a column of str with its default threads, against morvane-cli with its default jobs (both the
processors this process may run on); convert_lines on the file's bytes in one call, on one thread; a pandas
column's .map(morvane.convert); a plain Python function doing only the first stage with urllib.parse; and the
Dask recipe of docs/python.md on two local worker processes. The outputs of convert_lines and of the Dask run
must be morvane-cli's. The repetitions are interleaved and the medians compared.

Usage: PYTHONPATH=BUILD/python/site /usr/bin/python3 bench/python_vs_cli.py BUILD/cli/morvane-cli [LINES] [REPETITIONS]
"""

import os
import pathlib
import re
import runpy
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

import pandas as pd

import morvane

HERE = pathlib.Path(__file__).parent


def trim_with_urllib(url: str) -> str:
    """The first stage as one writes it with urllib.parse: the arguments that have a value, joined again."""
    parts = urllib.parse.urlsplit(url)
    return urllib.parse.urlunsplit(parts._replace(query=urllib.parse.urlencode(urllib.parse.parse_qsl(parts.query))))


def dask_recipe(work: pathlib.Path):
    """The clean_file of docs/python.md's Dask recipe, the script that tests/python/test_dask.py runs."""
    text = (HERE.parent / "docs" / "python.md").read_text(encoding="utf-8")
    found = re.search(r"tests/python/test_dask\.py runs this block.*?\n```python\n(.*?\n)```", text, re.S)
    script = work / "clean_urls.py"
    script.write_text(found[1], encoding="utf-8")
    return runpy.run_path(str(script), run_name="recipe")["clean_file"]


def timed(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def main(cli: str, lines: int = 500000, repetitions: int = 5) -> None:
    with tempfile.TemporaryDirectory() as work:
        measure(cli, lines, repetitions, pathlib.Path(work))


def measure(cli: str, lines: int, repetitions: int, work: pathlib.Path) -> None:
    source = work / "in"
    with open(source, "wb") as out:
        subprocess.run(["awk", "-v", f"n={lines}", "-f", str(HERE / "addresses.awk")], stdout=out, check=True)
    data = source.read_bytes()
    urls = data.decode().split("\n")[:-1]
    column = pd.Series(urls, dtype=object)
    with_result = column[pd.Series(morvane.convert_many(urls)).notna()]

    def run_cli():
        with open(source, "rb") as stdin, open(work / "out.cli", "wb") as stdout:
            status = subprocess.run([cli], stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL).returncode
        assert status in (0, 1), status

    cases = {
        "morvane-cli": run_cli,
        "convert_many": lambda: morvane.convert_many(urls),
        "convert_lines, one thread": lambda: morvane.convert_lines(data),
        "convert_many, those with a result": lambda: morvane.convert_many(with_result),
        "map(convert), those with a result": lambda: with_result.map(morvane.convert),
        "urllib.parse, first stage": lambda: [trim_with_urllib(url) for url in urls],
    }
    times = {name: [] for name in cases}
    for repetition in range(repetitions + 1):  # the first round warms up
        for name, run in cases.items():
            seconds = timed(run)
            if repetition:
                times[name].append(seconds)
    median = {name: statistics.median(seconds) for name, seconds in times.items()}

    # The Dask run: a cluster of two worker processes, started once, then the
    # recipe on blocks of 4 MiB of lines, each written as a part.
    from dask.distributed import Client, LocalCluster

    clean_file = dask_recipe(work)
    start = time.perf_counter()
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster):
        started = time.perf_counter() - start
        dask_times = []
        for repetition in range(3):
            for part in (work / "clean").glob("part-*"):
                part.unlink()
            dask_times.append(timed(lambda: clean_file(str(source), str(work / "clean"), blocksize=4 * 2**20)))
    parts = sorted((work / "clean").glob("part-*"))
    identical = b"".join(part.read_bytes() for part in parts) == (work / "out.cli").read_bytes()
    lines_identical = morvane.convert_lines(data) == (work / "out.cli").read_bytes()

    jobs = len(os.sched_getaffinity(0))
    print(f"lines: {lines} ({len(data)} bytes), {repetitions} repetitions, medians; the default is {jobs} jobs")
    print(f"  {len(with_result)} of them have a result in path form")
    subset = sum(len(url) + 1 for url in with_result)
    for name, seconds in median.items():
        size = subset if "with a result" in name else len(data)
        print(f"  {name:36} {seconds:8.3f} s  {size / seconds / 1e6:8.1f} MB/s")
    print(f"  {'Dask, 2 workers (' + str(len(parts)) + ' parts)':36} {statistics.median(dask_times):8.3f} s"
          f"  (cluster started in {started:.1f} s; output {'identical to' if identical else 'DIFFERS from'} "
          f"morvane-cli's)")

    def ratio(label, value, target=None, unit="x"):
        verdict = "" if target is None else f"  target >= {target}{unit}: {'met' if value >= target else 'missed'}"
        print(f"  {label:56} {value:7.1f}{unit}{verdict}")

    print("ratios:")
    ratio("convert_many throughput / morvane-cli's", 100 * median["morvane-cli"] / median["convert_many"], 50, "%")
    ratio("convert_lines (one thread) throughput / morvane-cli's",
          100 * median["morvane-cli"] / median["convert_lines, one thread"], unit="%")
    ratio("map(convert) time / convert_many's, the same addresses",
          median["map(convert), those with a result"] / median["convert_many, those with a result"])
    ratio("urllib.parse first stage time / convert_many's", median["urllib.parse, first stage"] / median["convert_many"],
          20)
    ratio("Dask on 2 workers throughput / morvane-cli's", 100 * median["morvane-cli"] / statistics.median(dask_times),
          unit="%")
    if not lines_identical:
        sys.exit("convert_lines' output is not morvane-cli's")
    if not identical:
        sys.exit("the Dask run's output is not morvane-cli's")


if __name__ == "__main__":
    main(sys.argv[1], *map(int, sys.argv[2:]))
