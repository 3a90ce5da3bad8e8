"""Trims empty query arguments from web addresses and rewrites queries into paths, with Morvane's core.

A str gives a str: it is read as UTF-16, as the window reads its text, so a lone surrogate is one unit and stays.
Bytes give bytes, UTF-8 or not, as morvane-cli passes them, and so do a bytearray and a memoryview of bytes.
Offsets and lengths count the characters of a str (its indices) and the bytes of bytes. The sentences are the
window's and morvane-cli's.
"""

import enum
from collections.abc import Iterable
from typing import Generic, Literal, NamedTuple, TypeVar, overload

__version__: str

_Text = TypeVar("_Text", str, bytes)
# Read as bytes are: a memoryview of one dimension of contiguous bytes (format "B", "b" or "c").
_BytesLike = bytes | bytearray | memoryview
_Mode = Literal["path", "trim"]

class Reason(enum.Enum):
    """Why a conversion has no result: explain("page?a=").failure.reason -> Reason.NothingSurvives"""

    EmptyInput = 0
    NoQuestionMark = 1
    NothingSurvives = 2
    ArgumentWithoutEquals = 3
    EmptyArgument = 4

class InputNote(enum.Enum):
    """What the rules do with an input that a user may not expect: explain("p?a=x=y").notes[0].kind -> InputNote.LostAfterEquals"""

    SeveralLines = 0
    LineBreaksAtEnd = 1
    SpacesAtStart = 2
    TabsAtStart = 3
    SpacesAndTabsAtStart = 4
    SpacesAtEnd = 5
    TabsAtEnd = 6
    SpacesAndTabsAtEnd = 7
    QueryInFragment = 8
    FirstCutShort = 9
    QueryEndsEarly = 10
    LostAfterEquals = 11
    FragmentCarried = 12
    FragmentKeepsEmpty = 13
    FragmentDropped = 14
    ValueEndsInEquals = 15
    LowerCaseEscape = 16

class NoResult(ValueError):
    """An input without a result, why and where; the message is the sentence: explain("p?a=1&flag").failure.argument -> 2

    One made by hand, NoResult("..."), has reason None and argument, offset and length 0.
    """

    reason: Reason | None
    argument: int
    offset: int
    length: int

class Note(NamedTuple):
    """One note, where it first applies and how often: explain(b"p?a=x=y").notes[0].sentence -> 'Argument 1 loses "=y" behind a second "=".'"""

    kind: InputNote
    argument: int
    offset: int
    length: int
    count: int
    sentence: str

class Explanation(NamedTuple, Generic[_Text]):
    """The result or the failure, what was kept and dropped, the notes: explain("page?a=1&b=").summary -> "Dropped 1 empty argument; kept 1." """

    result: _Text | None
    failure: NoResult | None
    kept: int
    dropped: int
    notes: list[Note]
    summary: str | None

@overload
def convert(text: str, *, mode: _Mode = "path") -> str:
    """Both stages, as the window runs them, or mode="trim" for the first alone: convert("page?a=1&b=&c=x%20y") -> "page//a/1/c/x+y"

    Raises NoResult when there is none.
    """

@overload
def convert(text: _BytesLike, *, mode: _Mode = "path") -> bytes: ...
@overload
def trim(text: str) -> str:
    """Drops every argument ending in "=": trim("page?a=1&b=&c=3") -> "page?a=1&c=3"

    Raises NoResult when nothing is left.
    """

@overload
def trim(text: _BytesLike) -> bytes: ...
@overload
def explain(text: str, *, mode: _Mode = "path") -> Explanation[str]:
    """The result or the failure with the notes, as the window tells them: explain("p?a=x=y").result -> "p//a/x"

    Never raises NoResult: a failure is in .failure and .result is None.
    """

@overload
def explain(text: _BytesLike, *, mode: _Mode = "path") -> Explanation[bytes]: ...
@overload
def convert_many(
    texts: Iterable[_Text | None], *, mode: _Mode = "path", keep: Literal[False] = False, jobs: int | None = None
) -> list[_Text | None]:
    """Each text converted, in order, None for one without a result: convert_many(["page?a=1&b=", "page?a="]) -> ["page//a/1", None]

    texts is a list, a tuple, a pandas column or any other iterable of str and bytes (a bytearray or a memoryview
    gives bytes); one str or bytes on its own is not, and raises TypeError. A missing value, None or NaN, has no
    result. keep=True gives back an input without a result itself, so that a column stays aligned and a link with
    nothing to clean passes through. The conversion runs without the GIL, on jobs threads (by default as many as the
    processors this process may run on) once the input is long enough to pay for them.
    """

@overload
def convert_many(
    texts: Iterable[_Text | None], *, mode: _Mode = "path", keep: Literal[True], jobs: int | None = None
) -> list[_Text | None]: ...
def convert_lines(data: _BytesLike, *, mode: _Mode = "path", keep: bool = False) -> bytes:
    r"""Lines converted as morvane-cli converts them: convert_lines(b"p?a=1&b=\r\nq?a=\nr?x=2") -> b"p//a/1\r\n\nr//x/2"

    A line ends at LF, and a CR just before it belongs to the ending; a CR anywhere else, a NUL or a byte that is
    not UTF-8 is part of the line, and the last line may have no ending. Each result is written with its line's own
    ending; a line without a result gives an empty line, or with keep=True the line as it is, and a blank line stays
    blank. So a file cut just past a line break converts piece by piece, each piece one call, into morvane-cli's
    output for the whole file. The conversion runs without the GIL once the data is long enough to pay for it.
    """
