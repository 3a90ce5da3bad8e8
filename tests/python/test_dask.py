"""The Dask recipe of docs/python.md run as a script, as a user runs it, and its column on a LocalCluster of two
worker processes, each against morvane-cli on the same lines."""

import os
import pathlib
import re
import runpy
import subprocess
import sys

import pandas as pd
import pytest
from dask.distributed import Client, LocalCluster

MANUAL = pathlib.Path(__file__).parents[2] / "docs" / "python.md"


def recipe(folder):
    """The manual's block of Python under the line that names this test, saved as a script in folder."""
    text = MANUAL.read_text(encoding="utf-8")
    found = re.search(r"tests/python/test_dask\.py runs this block.*?\n```python\n(.*?\n)```", text, re.S)
    assert found, "docs/python.md has no Dask recipe"
    script = folder / "clean_urls.py"
    script.write_text(found[1], encoding="utf-8")
    return script


def lines(count):
    """Addresses of the kinds people clean, some without a result, some not UTF-8, some not ASCII, some in CR LF,
    one with a NUL, and blank lines."""
    shapes = [
        b"https://shop.example.com/item/%d?id=7&sort=&q=red%%20shoes&f[size]=9&ref=mail",
        b"https://news.example.org/%d?utm_source=x&utm_campaign=&fbclid=&id=3",
        b"https://example.com/about/%d",
        b"https://example.com/login?next=%%2Fhome%%2F%d&remember",
        b"https://caf\xc3\xa9.example/%d?n=\xc3\xa9&x=",
        b"https://example.com/%d?raw=\xff\xfe&e=",
        b"https://example.com/%d?a=1&&b=2",
        b"https://example.com/%d?crlf=1&b=\r",  # its ending is CR LF, as morvane-cli reads it
        b"https://example.com/%d?nul=\x00&b=",
        b"",
    ]
    return [shapes[i % len(shapes)] % i if b"%d" in shapes[i % len(shapes)] else b"" for i in range(count)]


def cli(*arguments, data, status=1):
    """morvane-cli's output; without --keep, some of these lines have no result (status 1)."""
    run = subprocess.run([os.environ["MORVANE_CLI"], *arguments], input=data, capture_output=True, check=False)
    assert run.returncode == status, run.stderr
    return run.stdout


def test_script_on_two_files(tmp_path):
    script = recipe(tmp_path)
    data = b"\n".join(lines(40000))  # the last line without a line break
    (tmp_path / "urls-1.txt").write_bytes(data + b"\n")
    (tmp_path / "urls-2.txt").write_bytes(data)
    # As a user runs it: the interpreter the module is built for, a script of its own, small blocks for many parts.
    run = subprocess.run([sys.executable, str(script), "urls-*.txt", "clean", "256KiB"], cwd=tmp_path,
                         capture_output=True, timeout=120, check=False)
    assert run.returncode == 0, run.stderr.decode(errors="replace")[-4000:]
    assert b"bootstrapping phase" not in run.stderr
    parts = sorted((tmp_path / "clean").iterdir())
    assert len(parts) > 4
    assert b"".join(part.read_bytes() for part in parts) == cli(data=data + b"\n") + cli(data=data)


@pytest.fixture(scope="module")
def client():
    # Processes, not threads: each worker imports the module on its own, as on a real cluster.
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with Client(cluster) as client:
            yield client


def test_column_on_two_workers(client, tmp_path):
    clean_column = runpy.run_path(str(recipe(tmp_path)), run_name="recipe")["clean_column"]
    import dask.dataframe as dd

    # A column holds addresses, not lines: none ends in a CR or holds a NUL, and one is missing.
    urls = [line.decode() for line in lines(20000)
            if line and b"\xff" not in line and not line.endswith(b"\r") and b"\x00" not in line]
    frame = dd.from_pandas(pd.DataFrame({"url": urls + [None]}), npartitions=6)
    frame["clean"] = clean_column(frame["url"])
    cleaned = frame.compute()
    kept = cli("--keep", data="\n".join(urls).encode(), status=0).decode().split("\n")
    assert cleaned["clean"].tolist() == kept + [None]
    assert cleaned["url"].tolist() == urls + [None]
    assert len(client.scheduler_info()["workers"]) == 2
