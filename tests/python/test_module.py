"""The Python module: results for str and bytes-like objects in both modes, failures, surrogates, convert_many,
convert_lines against morvane-cli, the types it refuses, the docstrings and the signatures."""

import array
import ast
import io
import math
import multiprocessing
import os
import pathlib
import pickle
import pydoc
import random
import re
import subprocess
import threading
import time

import pandas
import pytest

import morvane
from morvane import InputNote, NoResult, Reason

ROOT = pathlib.Path(__file__).parents[2]
STUB = ROOT / "python" / "morvane.pyi"

# input, path form, trim only; a Reason where there is no result.
CASES = {
    "typical": ("page?a=1&b=&c=x%20y", "page//a/1/c/x+y", "page?a=1&c=x%20y"),
    "first-dropped": ("page?a=&b=2", "page//b/2", "page?b=2"),
    "double-amp": ("page?a=1&&b=2", Reason.EmptyArgument, "page?a=1&&b=2"),
    "bare-question": ("page?", "page//", "page?"),
    "leading-empty": ("page?&a=1", Reason.EmptyArgument, "page?&a=1"),
    "last-char-decides": ("page?a=b=&c", Reason.ArgumentWithoutEquals, "page?c"),
    "second-question": ("page?x?y&a=1", Reason.ArgumentWithoutEquals, "page?x&a=1"),
    "question-in-later": ("page?a=1&b=2?c=", "page//a/1", "page?a=1"),
    "question-ends-query": ("page?a=1&b=2?c", "page//a/1/b/2", "page?a=1&b=2?c"),
    "ends-in-line-break": ("page?a=1&b=\n", "page//a/1/b/\n", "page?a=1&b=\n"),
    "trailing-amp": ("page?a=1&", Reason.EmptyArgument, "page?a=1&"),
    "nothing-survives": ("page?a=", Reason.NothingSurvives, Reason.NothingSurvives),
    "amp-before-question": ("page&a=1?b=2", Reason.NoQuestionMark, Reason.NoQuestionMark),
    "empty-element-0": ("&a=1", Reason.NoQuestionMark, Reason.NoQuestionMark),
    "empty": ("", Reason.EmptyInput, Reason.EmptyInput),
    "brackets": ("page?f[x]=1", "page//f-x/1", "page?f[x]=1"),
    "escaped-brackets": ("page?f%5Bx%5D=1", "page//f-x/1", "page?f%5Bx%5D=1"),
    "lower-case-escapes": ("page?f%5bx%5d=1", "page//f%5bx%5d/1", "page?f%5bx%5d=1"),
    "slash-and-amp": ("page?q=a%2Fb&r=c%26d", "page//q/a-percent-2Fb/r/c-percent-26d", "page?q=a%2Fb&r=c%26d"),
    "second-equals": ("page?a=b=c", "page//a/b", "page?a=b=c"),
    "empty-key": ("page?=x", "page///x", "page?=x"),
    "spaces": ("page?v=%20%20", "page//v/++", "page?v=%20%20"),
    "latin-1": ("café?é=ü&x=", "café//é/ü", "café?é=ü"),
    "two-byte": ("页?键=值&空=", "页//键/值", "页?键=值"),
    "beyond-first-plane": ("p\U0001f600?k=\U0001f4a9&x=", "p\U0001f600//k/\U0001f4a9", "p\U0001f600?k=\U0001f4a9"),
}


def both_types():
    for name, (text, path, trimmed) in CASES.items():
        yield pytest.param(text, path, trimmed, id=f"{name}-str")
        encode = lambda value: value.encode() if isinstance(value, str) else value
        yield pytest.param(encode(text), encode(path), encode(trimmed), id=f"{name}-bytes")


@pytest.mark.parametrize("text, path, trimmed", list(both_types()))
def test_each_mode(text, path, trimmed):
    for mode, expected in (("path", path), ("trim", trimmed)):
        if isinstance(expected, Reason):
            with pytest.raises(NoResult) as raised:
                morvane.convert(text, mode=mode)
            assert raised.value.reason is expected, mode
        else:
            result = morvane.convert(text, mode=mode)
            assert type(result) is type(text), mode
            assert result == expected, mode
    if isinstance(trimmed, Reason):
        with pytest.raises(NoResult):
            morvane.trim(text)
    else:
        assert morvane.trim(text) == trimmed


# The failures: where they apply, in the characters of a str and the bytes of bytes.
FAILURES = {
    "empty": ("", "path", Reason.EmptyInput, 0, 0, 0, "There is no address to convert."),
    "no-question": ("page&a=1?b=2", "path", Reason.NoQuestionMark, 0, 0, 0,
                    'No arguments: there is no "?" before the first "&" or the end.'),
    "all-empty": ("page?a=&b=", "trim", Reason.NothingSurvives, 0, 0, 0,
                  "Every argument has an empty value, so none is left."),
    # A str's message holds the quote as it is read, with no isolates around it.
    "flag": ("p?a=1&flag", "path", Reason.ArgumentWithoutEquals, 2, 6, 4,
             'Argument 2 ("flag") has no "=", so it has no path form.'),
    # The input's own isolates and other controls of direction are quoted as escapes.
    "isolates-in-str": ("p?a=1&\u2068f\u2069\u202el\u2066g", "path", Reason.ArgumentWithoutEquals, 2, 6, 7,
                        'Argument 2 ("\\u2068f\\u2069\\u202El\\u2066g") has no "=", so it has no path form.'),
    "rtl-str": ("p?a=1&\u05d0\u05d1", "path", Reason.ArgumentWithoutEquals, 2, 6, 2,
                'Argument 2 ("\u05d0\u05d1") has no "=", so it has no path form.'),
    "double-amp": ("page?a=1&&b=2", "path", Reason.EmptyArgument, 2, 9, 0,
                   'Argument 2 is empty (as in "&&"), so it has no path form.'),
    "trailing-amp": ("page?a=1&", "path", Reason.EmptyArgument, 2, 9, 0,
                     'The empty argument after the last "&" has no path form.'),
    # A character beyond the first plane is one index of a str and four bytes of UTF-8.
    "wide-str": ("p\U0001f600?a=1&b=&fl\U0001f600g", "path", Reason.ArgumentWithoutEquals, 3, 10, 4,
                 'Argument 3 ("fl\U0001f600g") has no "=", so it has no path form.'),
    "wide-bytes": ("p\U0001f600?a=1&b=&fl\U0001f600g".encode(), "path", Reason.ArgumentWithoutEquals, 3, 13, 7,
                   'Argument 3 ("fl\U0001f600g") has no "=", so it has no path form.'),
    "not-utf8": (b"p?a=1&b=&fl\xffg", "path", Reason.ArgumentWithoutEquals, 3, 9, 4,
                 'Argument 3 ("fl\\xFFg") has no "=", so it has no path form.'),
}


@pytest.mark.parametrize("text, mode, reason, argument, offset, length, message", FAILURES.values(),
                         ids=FAILURES.keys())
def test_failure(text, mode, reason, argument, offset, length, message):
    with pytest.raises(NoResult) as raised:
        morvane.convert(text, mode=mode)
    error = raised.value
    assert isinstance(error, ValueError)
    assert (error.reason, error.argument, error.offset, error.length, str(error)) == (
        reason, argument, offset, length, message)
    # The same failure from explain(), and through pickle (a worker process sends it so).
    failure = morvane.explain(text, mode=mode).failure
    again = pickle.loads(pickle.dumps(failure))
    for seen in (failure, again):
        assert (type(seen), seen.reason, seen.argument, seen.offset, seen.length, str(seen)) == (
            NoResult, reason, argument, offset, length, message)


def test_offset_indexes_the_str():
    text = "p\U0001f600\U0001f600?a=1&fl\U0001f4a9g"
    with pytest.raises(NoResult) as raised:
        morvane.convert(text)
    assert text[raised.value.offset:raised.value.offset + raised.value.length] == "fl\U0001f4a9g"


# A lone surrogate is one UTF-16 unit and stays, as the window keeps it; UTF-8 would refuse it.
@pytest.mark.parametrize("text, path, trimmed", [
    ("p?a=\ud800&b=", "p//a/\ud800", "p?a=\ud800"),
    ("p?\udc80=1&b=\udfff", "p//\udc80/1/b/\udfff", "p?\udc80=1&b=\udfff"),
    ("\U0001f600\udbff?a=\udc00", "\U0001f600\udbff//a/\udc00", "\U0001f600\udbff?a=\udc00"),
], ids=["high", "low", "with-a-pair"])
def test_lone_surrogate(text, path, trimmed):
    assert morvane.convert(text) == path
    assert morvane.convert(text, mode="trim") == trimmed


def test_bytes_not_utf8_pass_through():
    assert morvane.convert(b"p\xff?a=\xc3&b=&c=\xe2\x82") == b"p\xff//a/\xc3/c/\xe2\x82"


def test_explain():
    explained = morvane.explain("p\U0001f600?a=x=y&b=&c=x=z")
    assert explained.result == "p\U0001f600//a/x/c/x"
    assert explained.failure is None
    assert (explained.kept, explained.dropped, explained.summary) == (2, 1, "Dropped 1 empty argument; kept 2.")
    # The note's place indexes the str: "=y" at 6.
    assert explained.notes == [morvane.Note(InputNote.LostAfterEquals, 1, 6, 2, 2,
                                            'Argument 1 loses "=y" behind a second "=" (1 more does).')]
    lines = morvane.explain(b"p?a=1 \nq?b=2")
    assert lines.result == b"p//a/1 \nq"
    assert [(note.kind, note.offset, note.length, note.sentence) for note in lines.notes] == [
        (InputNote.SeveralLines, 6, 1, "The input has 2 lines; they count as one address."),
        (InputNote.FirstCutShort, 1 + 7, 4, 'Argument 1 loses "?b=2" behind a second "?".'),
    ]
    failed = morvane.explain("p?a=1&b=#top&flag")
    assert (failed.result, failed.summary, failed.failure.reason) == (None, None, Reason.ArgumentWithoutEquals)
    assert failed.notes == []


def mixed_texts(count):
    """str, bytes and bytearray of every kind, about a tenth without a result in path form, and some None."""
    shapes = ["shop?id={i}&sort=&q=red%20shoes&f[size]={i}", "p?a={i}&flag", "caf\u00e9?n={i}&x=",
              "\u9875?\u952e={i}&b=", "p\U0001f600?a={i}&s=\ud800", "list?cat={i}&page=", "no-query/{i}",
              "p?a={i}&&b=2"]
    texts = [shapes[i % len(shapes)].format(i=i) for i in range(count)]
    texts = [text.encode("utf-8", "surrogatepass") if i % 3 == 0 else text for i, text in enumerate(texts)]
    return [None if i % 101 == 7 else bytearray(text) if i % 15 == 0 else text for i, text in enumerate(texts)]


def one_at_a_time(text, mode, keep):
    if text is None:
        return None
    try:
        return morvane.convert(text, mode=mode)
    except NoResult:
        return text if keep else None


@pytest.mark.parametrize("jobs", [1, 4, None])
@pytest.mark.parametrize("keep", [False, True])
@pytest.mark.parametrize("mode", ["path", "trim"])
def test_convert_many_agrees_with_convert(mode, keep, jobs):
    # Long enough for four threads of 2048 texts and more.
    texts = mixed_texts(20011)
    results = morvane.convert_many(iter(texts), mode=mode, keep=keep, jobs=jobs)
    assert results == [one_at_a_time(text, mode, keep) for text in texts]
    # A result is a str for a str, and bytes for any other text; one kept is the text itself.
    assert [type(result) for text, result in zip(texts, results) if result is not None and result is not text] == [
        str if isinstance(text, str) else bytes for text, result in zip(texts, results)
        if result is not None and result is not text]
    if keep:
        failed = [i for i, text in enumerate(texts) if one_at_a_time(text, mode, False) is None]
        assert failed and all(results[i] is texts[i] for i in failed)


def test_convert_many_results_are_canonical():
    # A result stored wider than its characters need would compare unequal to the same text typed in.
    results = morvane.convert_many(["caf\u00e9?a=1&\u00e9=", "\u9875?a=1&\u952e=", "p?a=\U0001f600&b=\ud800"])
    assert results == ["caf\u00e9//a/1", "\u9875//a/1", "p//a/\U0001f600/b/\ud800"]
    assert [hash(result) for result in results] == [hash("caf\u00e9//a/1"), hash("\u9875//a/1"),
                                                    hash("p//a/\U0001f600/b/\ud800")]


@pytest.mark.parametrize("call", [
    lambda text: morvane.convert_many([text] * 4, mode="trim", jobs=1),
    lambda text: morvane.convert(text, mode="trim"),
], ids=["convert_many", "convert-long"])
def test_conversion_lets_other_threads_run(call):
    # A long text with a small result: nearly all of the call's time is the conversion itself.
    text = b"p?" + b"a=&" * 8000000
    ticks = []
    done = threading.Event()

    def tick():
        while not done.is_set():
            ticks.append(time.monotonic())

    ticker = threading.Thread(target=tick)
    ticker.start()
    while not ticks:
        time.sleep(0.001)
    start = time.monotonic()
    call(text)
    end = time.monotonic()
    done.set()
    ticker.join()
    during = [start] + [t for t in ticks if start < t < end] + [end]
    # Holding the GIL, the call would stop the other thread for all of its time.
    longest = max(later - earlier for earlier, later in zip(during, during[1:]))
    assert longest < (end - start) / 2, (longest, end - start)


# What each function refuses, and the words that say why.
REFUSED = {
    "int": (lambda: morvane.convert(3), TypeError, "convert() takes str or bytes, not int"),
    "mode": (lambda: morvane.convert("p?a=1", mode="new"), ValueError, 'mode is "path" or "trim", not "new"'),
    # A bytes-like object is read as bytes only in one dimension of contiguous bytes.
    "view-of-ints": (lambda: morvane.convert(memoryview(array.array("i", [1]))), TypeError,
                     "convert() takes str or bytes, not memoryview of format 'i'"),
    "array-of-ints": (lambda: morvane.trim(array.array("H", [1])), TypeError,
                      "trim() takes str or bytes, not array.array of format 'H'"),
    "view-2d": (lambda: morvane.explain(memoryview(b"p?a=").cast("B", (2, 2))), TypeError,
                "explain() takes str or bytes, not memoryview of 2 dimensions"),
    "view-strided": (lambda: morvane.convert(memoryview(b"p?a=1&b=")[::2]), TypeError,
                     "convert() takes str or bytes, not memoryview with gaps between its bytes"),
    # One text is not a list of texts.
    "many-str": (lambda: morvane.convert_many("p?a=1&b="), TypeError,
                 "convert_many() takes an iterable of texts, not one str"),
    "many-bytes": (lambda: morvane.convert_many(b"p?a=1&b="), TypeError,
                   "convert_many() takes an iterable of texts, not one bytes"),
    "many-bytearray": (lambda: morvane.convert_many(bytearray(b"p?a=1")), TypeError,
                       "convert_many() takes an iterable of texts, not one bytearray"),
    "many-view": (lambda: morvane.convert_many(memoryview(b"p?a=1")), TypeError,
                  "convert_many() takes an iterable of texts, not one memoryview"),
    "not-iterable": (lambda: morvane.convert_many(5), TypeError, "convert_many() takes an iterable of str or bytes"),
    "item": (lambda: morvane.convert_many(["p?a=1", None, 2.5]), TypeError,
             "convert_many() takes str, bytes or None, not float (item 2)"),
    "jobs-float": (lambda: morvane.convert_many(["p?a=1"], jobs=2.0), TypeError,
                   "convert_many() takes an int or None for jobs, not float"),
    "jobs-str": (lambda: morvane.convert_many(["p?a=1"], jobs="2"), TypeError,
                 "convert_many() takes an int or None for jobs, not str"),
    "jobs-zero": (lambda: morvane.convert_many(["p?a=1"], jobs=0), ValueError, "jobs is at least 1, not 0"),
    "lines-str": (lambda: morvane.convert_lines("p?a=1\n"), TypeError, "convert_lines() takes bytes, not str"),
    "lines-int": (lambda: morvane.convert_lines(7), TypeError, "convert_lines() takes bytes, not int"),
}


@pytest.mark.parametrize("call, error, words", REFUSED.values(), ids=REFUSED.keys())
def test_refused(call, error, words):
    with pytest.raises(error) as raised:
        call()
    assert type(raised.value) is error
    assert str(raised.value).startswith(words)


# Bytes-like objects are read as bytes are, and give bytes.
BYTES_LIKE = {
    "bytearray": bytearray,
    "memoryview": memoryview,
    "view-b": lambda data: memoryview(data).cast("b"),
    "view-c": lambda data: memoryview(data).cast("c"),
    "view-slice": lambda data: memoryview(b"__" + data + b"__")[2:-2],
    "array-B": lambda data: array.array("B", data),
}


@pytest.mark.parametrize("make", BYTES_LIKE.values(), ids=BYTES_LIKE.keys())
def test_bytes_like(make):
    text = "p\U0001f600?a=1&b=&fl\U0001f600g&c=x%20y".encode() + b"\xff"
    assert morvane.convert(make(b"page?a=1&b=&c=x%20y")) == b"page//a/1/c/x+y"
    assert morvane.trim(make(text)) == b"p\xf0\x9f\x98\x80?a=1&fl\xf0\x9f\x98\x80g&c=x%20y\xff"
    assert morvane.convert(make(b"p?a=1&b="), mode="trim") == b"p?a=1"
    assert type(morvane.convert(make(b"p?a=1&b="))) is bytes
    with pytest.raises(NoResult) as raised:
        morvane.convert(make(text))
    assert (raised.value.reason, raised.value.offset, raised.value.length, str(raised.value)) == (
        Reason.ArgumentWithoutEquals, 13, 7, 'Argument 3 ("fl\U0001f600g") has no "=", so it has no path form.')
    explained = morvane.explain(make(b"p?a=x=y&b="))
    assert (explained.result, explained.notes[0].sentence) == (b"p//a/x", 'Argument 1 loses "=y" behind a second "=".')
    assert morvane.convert_many([make(b"p?a=1&b="), b"q?b=2", make(b"r?x=")]) == [b"p//a/1", b"q//b/2", None]
    assert morvane.convert_lines(make(b"p?a=1&b=\r\nq?x=")) == b"p//a/1\r\n"


def test_buffers_are_released():
    # A bytes-like object is held exported while it converts, so that it cannot be resized, and let go after,
    # whatever the call ends with: a bytearray grows again, a memoryview is released.
    text = bytearray(b"p?a=1&b=")
    calls = [lambda: morvane.convert(text), lambda: morvane.convert_many([text] * 5000, jobs=2),
             lambda: morvane.convert_lines(text), lambda: morvane.explain(text)]
    for call in calls:
        call()
        text.extend(b"&flag")
        text[-5:] = b""
    with pytest.raises(NoResult):
        morvane.convert(text + b"&flag")
    with pytest.raises(TypeError):
        morvane.convert_many([text, 3])
    text.extend(b"&c=2")
    view = memoryview(text)
    square = view.cast("B", (3, 4))
    with pytest.raises(TypeError):
        morvane.convert(square)
    square.release()
    view.release()


# None, a missing value in a column, gives None, with keep or not; so does NaN, as pandas reads a missing value
# from a file, which keep gives back.
@pytest.mark.parametrize("keep", [False, True])
def test_missing_values(keep):
    assert morvane.convert_many([None, "p?a=1&b=", None, b"q?b=", None], keep=keep) == [
        None, "p//a/1", None, b"q?b=" if keep else None, None]
    column = pandas.read_csv(io.StringIO("url,n\np?a=1&b=,1\n,2\nq?a=2,3\n"))["url"]
    results = morvane.convert_many(column, keep=keep)
    assert results[::2] == ["p//a/1", "q//a/2"]
    assert math.isnan(results[1]) if keep else results[1] is None
    with pytest.raises(TypeError):
        morvane.convert_many(["p?a=1", 1.5])


def test_version_is_the_project_version():
    project = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    assert morvane.__version__ == re.search(r"project\(Morvane\s+VERSION\s+(\S+)", project)[1]


def test_no_result_made_by_hand():
    error = morvane.NoResult("by hand")
    assert (error.reason, error.argument, error.offset, error.length, str(error)) == (None, 0, 0, 0, "by hand")
    again = pickle.loads(pickle.dumps(error))
    assert (again.reason, again.argument, str(again)) == (None, 0, "by hand")
    # What the module sets stays on the one raised.
    raised = morvane.explain("p?a=1&flag").failure
    assert (raised.reason, raised.argument) == (Reason.ArgumentWithoutEquals, 2)


def test_functions_go_to_other_processes():
    # multiprocessing and Dask send a function by pickling it: the module's pickle by name.
    for name in ("convert", "trim", "explain", "convert_many", "convert_lines"):
        function = getattr(morvane, name)
        assert pickle.loads(pickle.dumps(function)) is function, name
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        assert pool.map(morvane.convert, ["p?a=1&b=", b"q?x=2"]) == ["p//a/1", b"q//x/2"]


def test_signatures_name_the_types():
    # pybind11 writes them into the message of a call that does not fit.
    expected = {
        morvane.convert: "(text: str | bytes, *, mode: str = 'path') -> str | bytes",
        morvane.trim: "(text: str | bytes) -> str | bytes",
        morvane.explain: "(text: str | bytes, *, mode: str = 'path') -> Explanation",
        morvane.convert_many: "(texts: Iterable[str | bytes | None], *, mode: str = 'path', keep: bool = False, "
                              "jobs: int | None = None) -> list",
        morvane.convert_lines: "(data: bytes, *, mode: str = 'path', keep: bool = False) -> bytes",
    }
    for function, signature in expected.items():
        with pytest.raises(TypeError) as raised:
            function()
        assert f"1. {signature}\n" in str(raised.value)
        assert "handle" not in str(raised.value) and "object" not in str(raised.value)


def generated_lines(count, seed):
    """Lines of every shape the filter meets: CR LF and LF, lone CRs, NULs, bytes that are not UTF-8, blank lines,
    spaces, lines without a result in either mode, and a last line without an ending."""
    shapes = [b"https://shop.example/item/%d?id=7&sort=&q=red%%20shoes&f[size]=9", b"p?a=%d&flag", b"p?a=%d&&b=2",
              b"caf\xc3\xa9?n=%d&x=", b"raw\xff\xfe?v=%d&e=", b"nul\x00?a=%d\x00&b=", b"cr?a=%d\rmid&b=",
              b"", b"   ", b"p?a=&b=%d=", b"no-query/%d", b"p?a=%d&t=YWJjZA==", b"\r", b"p?a=%d#x=&b=1"]
    rng = random.Random(seed)
    lines = [rng.choice(shapes).replace(b"%d", b"%d" % i) for i in range(count)]
    endings = [rng.choice([b"\n", b"\n", b"\r\n"]) for _ in lines]
    return b"".join(line + ending for line, ending in zip(lines, endings))


def cli_output(data, *options):
    run = subprocess.run([os.environ["MORVANE_CLI"], *options], input=data, capture_output=True, check=False)
    assert run.returncode in (0, 1), run.stderr
    return run.stdout


@pytest.mark.parametrize("keep", [False, True])
@pytest.mark.parametrize("mode", ["path", "trim"])
@pytest.mark.parametrize("tail", [b"", b"p?a=1&b=", b"p?a=1\r", b"\r", b"p?a=", b"\x00"],
                         ids=["ended", "unended", "cr-at-end", "lone-cr", "unended-without-result", "nul"])
def test_convert_lines_is_the_filter(mode, keep, tail):
    data = generated_lines(5000, seed=len(tail)) + tail
    options = (["--trim-only"] if mode == "trim" else []) + (["--keep"] if keep else [])
    expected = cli_output(data, *options)
    assert morvane.convert_lines(data, mode=mode, keep=keep) == expected
    # Cut just past any line break, the pieces give the same bytes one after the other.
    cuts = sorted(random.Random(7).sample([i + 1 for i, byte in enumerate(data) if byte == ord("\n")], 40))
    pieces = [data[start:end] for start, end in zip([0] + cuts, cuts + [len(data)])]
    assert b"".join(morvane.convert_lines(piece, mode=mode, keep=keep) for piece in pieces) == expected


# Literal rows of the filter's line rules, as morvane-cli writes them.
LINES = {
    "empty": (b"", False, b""),
    "lf": (b"p?a=1&b=\nq?x=2\n", False, b"p//a/1\nq//x/2\n"),
    "crlf": (b"p?a=1&b=\r\n", False, b"p//a/1\r\n"),
    "cr-inside": (b"p?a=1\r2&b=\n", False, b"p//a/1\r2\n"),
    "unended": (b"p?a=1\nq?x=2", False, b"p//a/1\nq//x/2"),
    "blank": (b"\n\r\n\n", False, b"\n\r\n\n"),
    "no-result": (b"p?a=\r\nq?x=2\n", False, b"\r\nq//x/2\n"),
    "no-result-kept": (b"p?a=\r\nq?x=2\n", True, b"p?a=\r\nq//x/2\n"),
    "unended-no-result": (b"q?x=2\np?a=", False, b"q//x/2\n"),
    "unended-kept": (b"q?x=2\np?a=", True, b"q//x/2\np?a="),
}


@pytest.mark.parametrize("data, keep, expected", LINES.values(), ids=LINES.keys())
def test_convert_lines_rows(data, keep, expected):
    assert morvane.convert_lines(data, keep=keep) == expected


def stub_docstrings():
    tree = ast.parse(STUB.read_text(encoding="utf-8"))
    docs = {}
    for node in tree.body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            docs.setdefault(node.name, ast.get_docstring(node))
    return tree, docs


def test_stub_and_module_agree():
    tree, docs = stub_docstrings()
    public = {name for name in dir(morvane) if not name.startswith("_")}
    assert public == set(docs)
    for node in tree.body:
        if isinstance(node, ast.ClassDef) and any(getattr(base, "attr", None) == "Enum" for base in node.bases):
            members = [(statement.targets[0].id, statement.value.value) for statement in node.body
                       if isinstance(statement, ast.Assign)]
            assert members == [(member.name, member.value) for member in getattr(morvane, node.name)], node.name
    assert morvane.__doc__ == ast.get_docstring(tree)


@pytest.mark.parametrize("name", sorted(stub_docstrings()[1]))
def test_docstring_example_holds(name):
    # Each first line ends in an example, "call -> value", that holds.
    doc = getattr(morvane, name).__doc__
    assert doc == stub_docstrings()[1][name]
    example = re.fullmatch(r".*: (.+) -> (.+)", doc.splitlines()[0])
    assert example, doc
    namespace = vars(morvane)
    assert eval(example[1], namespace) == eval(example[2], namespace)


def test_help_shows_signature_and_example():
    shown = pydoc.render_doc(morvane.convert, renderer=pydoc.plaintext)
    assert "convert(text, *, mode='path')" in shown
    assert 'convert("page?a=1&b=&c=x%20y") -> "page//a/1/c/x+y"' in shown


def test_convert_many_takes_a_pandas_column():
    texts = mixed_texts(5000)
    column = pandas.Series(texts, index=range(10, 5010), dtype=object)
    results = morvane.convert_many(column, keep=True, jobs=2)
    assert results == [one_at_a_time(text, "path", True) for text in texts]
    assert all(result is text for result, text in zip(results, texts) if result == text)
