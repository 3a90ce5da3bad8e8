#!/usr/bin/python3
"""The page in headless Chromium, through Selenium and Debian's chromium-driver.

Usage: web_test.py CASE PAGE CLI WORK
  CASE  one of the cases below (box, new-mode, status, files, drop, requests, dark, screenshot, limits,
        progress)
  PAGE  the built page's folder;  CLI  morvane-cli;  WORK  a folder for downloads and scratch files
With MORVANE_SCREENSHOTS=DIR the screenshot case saves there, else in WORK.
"""
import functools
import http.server
import json
import os
import pathlib
import random
import subprocess
import sys
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

CASE, PAGE, CLI, WORK = sys.argv[1], pathlib.Path(sys.argv[2]).resolve(), sys.argv[3], pathlib.Path(sys.argv[4])
WORK.mkdir(parents=True, exist_ok=True)
failures = []


def check(holds, what):
    if not holds:
        failures.append(what)
        print(f"FAILED: {what}", file=sys.stderr)


def browser(downloads=None):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    options.add_argument("--headless=new")
    if os.geteuid() == 0:
        # Chromium refuses to run as root with its sandbox.
        options.add_argument("--no-sandbox")
    # Nothing of the browser's own on the network, so that the requests seen are the page's.
    for flag in ("--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--no-first-run", "--disable-default-apps", "--disable-domain-reliability",
                 "--disable-client-side-phishing-detection", "--metrics-recording-only", "--no-pings"):
        options.add_argument(flag)
    options.add_argument(f"--user-data-dir={WORK / 'profile'}")
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    if downloads:
        options.add_experimental_option("prefs", {"download.default_directory": str(downloads),
                                                  "download.prompt_for_download": False})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait(until, what, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = until()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def open_page(driver, url):
    driver.get(url)
    wait(lambda: driver.execute_script("return document.documentElement.dataset.ready"), "the page to start")


def page_url(kernel=None):
    url = (PAGE / "index.html").as_uri()
    return f"{url}?kernel={kernel}" if kernel else url


def value(driver, id):
    return driver.find_element(By.ID, id).get_property("value")


def status(driver):
    return driver.find_element(By.ID, "status").get_property("textContent")


def kernels():
    return ["portable", "simd128"]


# The window's sentences for the same inputs, as the window shows them: the isolates (U+2068, U+2069) around
# every quote, and the characters that could hide or reorder words shown as escapes.
ISO, PDI = "\u2068", "\u2069"
STATUS_ROWS = [
    # input, New Mode, lower box, status line
    ("p?a=1&b=&c=x=y", True, "p//a/1/c/x",
     f'Dropped 1 empty argument; kept 2. Argument 3 loses "{ISO}=y{PDI}" behind a second "=".'),
    ("p?a=1&b=&c=x=y", False, "p?a=1&c=x=y", "Dropped 1 empty argument; kept 2."),
    ("page?a=1&c=x%20y", True, "page//a/1/c/x+y", "No empty argument dropped; kept 2."),
    ("p?a=1&b=#top", True, "p//a/1/b/#top",
     f'No empty argument dropped; kept 2. Argument 2 is kept: "{ISO}#top{PDI}" hides its empty value.'),
    # No result: the lower box is emptied, and the reason names the argument.
    ("", True, "", "There is no address to convert."),
    ("p?a=1&flag", True, "", f'Argument 2 ("{ISO}flag{PDI}") has no "=", so it has no path form.'),
    # Controls and bidirectional overrides are shown, not obeyed.
    ("https://e.example/p?a=1&\u202eflag", True, "",
     f'Argument 2 ("{ISO}\\u202Eflag{PDI}") has no "=", so it has no path form.'),
    ("p?a=1&f\tl\x1bag", True, "", f'Argument 2 ("{ISO}f\\tl\\x1Bag{PDI}") has no "=", so it has no path form.'),
    # A byte order mark at the start is text of the address, as the filter keeps it.
    ("\ufeffp?a=1&b=", False, "\ufeffp?a=1", "Dropped 1 empty argument; kept 1."),
]


def set_clipboard_and_paste(driver, text, into):
    """Puts `text` on the browser's clipboard (by copying it from the lower box) and pastes it with Ctrl+V."""
    lower = driver.find_element(By.ID, "lower")
    driver.execute_script("arguments[0].value = arguments[1]; arguments[0].select();", lower, text)
    ActionChains(driver).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
    driver.execute_script("arguments[0].value = ''", lower)
    target = driver.find_element(By.ID, into)
    driver.execute_script("arguments[0].value = ''", target)
    target.click()
    ActionChains(driver).key_down(Keys.CONTROL).send_keys("v").key_up(Keys.CONTROL).perform()


def case_box():
    """Paste with Ctrl+V, then press the button with the mouse, with Tab and Space, and with its access key."""
    driver = browser()
    try:
        for kernel in kernels():
            open_page(driver, page_url(kernel))
            address = "https://e.example/p?a=1&b=&c=x%20y"
            set_clipboard_and_paste(driver, address, "upper")
            check(value(driver, "upper") == address, f"{kernel}: Ctrl+V pastes {address!r}, got {value(driver, 'upper')!r}")
            ActionChains(driver).move_to_element(driver.find_element(By.ID, "trim")).click().perform()
            wait(lambda: value(driver, "lower"), "a result")
            check(value(driver, "lower") == "https://e.example/p//a/1/c/x+y", f"{kernel}: the mouse: {value(driver, 'lower')!r}")
            check(status(driver) == "Dropped 1 empty argument; kept 2.", f"{kernel}: the mouse: status {status(driver)!r}")
            # The keyboard: the Tab order is the window's, upper box, lower box, button, New Mode.
            driver.execute_script("document.getElementById('lower').value = ''")
            driver.find_element(By.ID, "upper").click()
            order = []
            for _ in range(3):
                ActionChains(driver).send_keys(Keys.TAB).perform()
                order.append(driver.switch_to.active_element.get_attribute("id"))
            check(order == ["lower", "trim", "new-mode"], f"Tab goes through {order}")
            ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
            ActionChains(driver).send_keys(Keys.SPACE).perform()
            wait(lambda: value(driver, "lower"), "a result from Space")
            check(value(driver, "lower") == "https://e.example/p//a/1/c/x+y", f"{kernel}: Space: {value(driver, 'lower')!r}")
            # The access key, from the upper box.
            set_clipboard_and_paste(driver, "p?x=&y=2", "upper")
            ActionChains(driver).key_down(Keys.ALT).send_keys("t").key_up(Keys.ALT).perform()
            wait(lambda: value(driver, "lower") == "p//y/2", f"Alt+T to convert, lower box {value(driver, 'lower')!r}", 10)
    finally:
        driver.quit()


def case_new_mode():
    """New Mode is checked at start; unchecked (by its access key, then by the mouse) Trim only trims."""
    driver = browser()
    try:
        open_page(driver, page_url())
        box = driver.find_element(By.ID, "new-mode")
        check(box.is_selected(), "New Mode is checked at start")
        driver.find_element(By.ID, "upper").send_keys("p?a=1&b=&c=x%20y")
        driver.find_element(By.ID, "trim").click()
        check(value(driver, "lower") == "p//a/1/c/x+y", f"New Mode on: {value(driver, 'lower')!r}")
        driver.find_element(By.ID, "upper").click()
        ActionChains(driver).key_down(Keys.ALT).send_keys("n").key_up(Keys.ALT).perform()
        check(not box.is_selected(), "Alt+N unchecks New Mode")
        driver.find_element(By.ID, "trim").click()
        check(value(driver, "lower") == "p?a=1&c=x%20y", f"New Mode off: {value(driver, 'lower')!r}")
        box.click()
        driver.find_element(By.ID, "trim").click()
        check(value(driver, "lower") == "p//a/1/c/x+y", f"New Mode on again: {value(driver, 'lower')!r}")
    finally:
        driver.quit()


def case_status():
    """The status line's sentences and the lower box, row by row, in both modules."""
    driver = browser()
    try:
        for kernel in kernels():
            open_page(driver, page_url(kernel))
            for text, new_mode, lower, expected in STATUS_ROWS:
                driver.execute_script(
                    "document.getElementById('upper').value = arguments[0];"
                    "document.getElementById('lower').value = 'stale';"
                    "document.getElementById('new-mode').checked = arguments[1];", text, new_mode)
                driver.find_element(By.ID, "trim").click()
                got = (value(driver, "lower"), status(driver))
                check(got == (lower, expected), f"{kernel}: {text!r} (New Mode {new_mode}) gives {got!r}, expected {(lower, expected)!r}")
            # The status line is a live region, and the lower box is described by it.
            line = driver.find_element(By.ID, "status")
            check(line.get_attribute("role") == "status" and line.get_attribute("aria-live") == "polite", "the status line is live")
            check("status" in driver.find_element(By.ID, "lower").get_attribute("aria-describedby").split(), "the lower box names the status line")
    finally:
        driver.quit()


def batch():
    """Lines of every kind the filter keeps as they are: CR LF, bytes that are not UTF-8, NUL, blank lines,
    lines without a result, lines with notes, and a line longer than a block."""
    rng = random.Random(26)
    kinds = [b"https://e.example/p?a=1&b=&c=x%20y", b"p?q=%5Bx%5D&r=", b"p?a=1&flag", b"page", b"",
             b"p?a=1&b=#top", b"p?a=x=y&b=2", b"\xff\xfep?a=1&b=", b"p?a=\x00&b=", b"  p?a=1&b=2  ",
             b"p?a=1&&b=2", b"\xef\xbb\xbfp?a=1&b=", "p?a=é&b=\u202e".encode(), b"p?t=YWJjZA==&u=%2f",
             b"p?a=1\r"]
    lines = []
    for number in range(20000):
        # A few lines longer than the filter's blocks.
        line = b"p?" + b"k=v&" * 70000 + b"z=" if number % 10000 == 5 else rng.choice(kinds)
        if rng.random() < 0.3:
            line += b"&x=" + bytes(rng.randrange(256) for _ in range(rng.randrange(8)))
        lines.append(line + rng.choice([b"\n", b"\r\n", b"\n"]))
    # The last line has no ending.
    return b"".join(lines) + b"p?last=1&b="


def converted_by_page(driver, path, downloads, options, drop=False):
    for id, on in zip(("trim-only", "keep", "notes"), options):
        driver.execute_script("arguments[0].checked = arguments[1]", driver.find_element(By.ID, id), on)
    for old in downloads.iterdir():
        old.unlink()
    driver.execute_script("document.getElementById('download').hidden = true")
    if drop:
        # A drop of the file, as a file manager's drag gives it.
        driver.execute_script(
            "const input = document.createElement('input'); input.type = 'file'; input.id = 'dragged';"
            "input.hidden = true; document.body.append(input);")
        driver.find_element(By.ID, "dragged").send_keys(str(path))
        driver.execute_script(
            "const input = document.getElementById('dragged'); const data = new DataTransfer();"
            "data.items.add(input.files[0]); input.remove();"
            "for (const type of ['dragenter', 'dragover', 'drop'])"
            "  document.getElementById('drop').dispatchEvent(new DragEvent(type, {dataTransfer: data, bubbles: true, cancelable: true}));")
    else:
        field = driver.find_element(By.ID, "file")
        driver.execute_script("arguments[0].value = ''", field)
        field.send_keys(str(path))
    link = wait(lambda: (lambda e: e if e.is_displayed() else None)(driver.find_element(By.ID, "download")),
                "the download", 300)
    name = link.get_attribute("download")
    link.click()
    target = downloads / name
    wait(lambda: target.exists() and not any(p.suffix == ".crdownload" for p in downloads.iterdir()),
         f"{name} to download", 120)
    listed = driver.execute_script("return [...document.querySelectorAll('#messages li')].map(e => e.textContent)")
    messages = b""
    if driver.find_element(By.ID, "download-messages").is_displayed():
        driver.find_element(By.ID, "download-messages").click()
        told = downloads / f"{name}.messages.txt"
        wait(lambda: told.exists() and not any(p.suffix == ".crdownload" for p in downloads.iterdir()),
             f"{told.name} to download", 120)
        messages = told.read_bytes()
    return target.read_bytes(), messages, listed


def compare_files(drop):
    downloads = WORK / "downloads"
    downloads.mkdir(exist_ok=True)
    path = WORK / "batch.txt"
    path.write_bytes(batch())
    driver = browser(downloads)
    try:
        for kernel in kernels():
            open_page(driver, page_url(kernel))
            option_sets = [(t, k, n) for t in (False, True) for k in (False, True) for n in (False, True)]
            if drop:
                option_sets = [(False, False, True), (True, True, False)]
            for options in option_sets:
                flags = [flag for flag, on in zip(("--trim-only", "--keep", "--notes"), options) if on]
                with open(path, "rb") as given:
                    cli = subprocess.run([CLI, "--jobs", "1", *flags], stdin=given, capture_output=True)
                got, messages, listed = converted_by_page(driver, path, downloads, options, drop)
                what = f"{kernel} {'drop' if drop else 'file input'} {' '.join(flags) or 'no options'}"
                check(got == cli.stdout, f"{what}: the download differs from the filter's output"
                      f" ({len(got)} bytes, the filter's {len(cli.stdout)})")
                check(messages == cli.stderr, f"{what}: the messages differ from the filter's"
                      f" ({len(messages)} bytes, the filter's {len(cli.stderr)})")
                # The page lists the first thousand, and says how many more.
                expected = cli.stderr.decode().splitlines()
                shown = expected[:1000] + ([f"… and {len(expected) - 1000} more messages."] if len(expected) > 1000 else [])
                check(listed == shown, f"{what}: the page lists {listed[:2]}..., expected {shown[:2]}...")
                print(f"{what}: {len(got)} bytes and {len(expected)} messages as the filter's")
    finally:
        driver.quit()


def case_files():
    """The download's bytes and the messages against morvane-cli --jobs 1, in every option set."""
    compare_files(drop=False)


def case_drop():
    """A file dropped on the drop zone converts as the one chosen does."""
    compare_files(drop=True)


def requests_of(driver, base):
    """Every request the page and its worker made (the browser's own pages make theirs too)."""
    made = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            params = message["params"]
            if params.get("documentURL", "").startswith((base, "blob:")):
                made.append(params["request"]["url"])
    return made


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def case_requests():
    """From file:// and from a local server, the page asks for its own files only, and works."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=str(PAGE)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    driver = browser(WORK)
    try:
        for base in (PAGE.as_uri() + "/", f"http://127.0.0.1:{server.server_port}/"):
            before = len(failures)
            driver.get_log("performance")
            open_page(driver, base + "index.html")
            driver.find_element(By.ID, "upper").send_keys("p?a=1&b=")
            driver.find_element(By.ID, "trim").click()
            check(value(driver, "lower") == "p//a/1", f"{base}: the page converts: {value(driver, 'lower')!r}")
            path = WORK / "small.txt"
            path.write_bytes(b"p?a=1&b=\r\n\np?c=\n")
            driver.find_element(By.ID, "file").send_keys(str(path))
            wait(lambda: driver.find_element(By.ID, "download").is_displayed(), "the download")
            made = requests_of(driver, base)
            foreign = [url for url in made if not url.startswith((base, "blob:"))]
            check(foreign == [], f"{base}: requests beyond the page's files: {foreign}")
            # The icon, the browser's own request, may come later or not at all.
            files = sorted({url[len(base):].split("?")[0] for url in made if url.startswith(base)} - {"icon.svg"})
            check(files == ["index.html", "module-simd128.js", "morvane.css", "morvane.js", "worker.js"],
                  f"{base}: the page asked for {files}")
            errors = [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]
            check(errors == [], f"{base}: the console has errors: {errors}")
            if len(failures) == before:
                print(f"{base}: works, and asks for nothing but its own files: {', '.join(files)}")
    finally:
        driver.quit()
        server.shutdown()


def case_dark():
    """Dark when the system is dark."""
    driver = browser()
    try:
        colours = {}
        for scheme in ("light", "dark"):
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
            open_page(driver, page_url())
            colours[scheme] = driver.execute_script(
                "return [getComputedStyle(document.body).backgroundColor, getComputedStyle(document.getElementById('upper')).color]")
        check(colours["light"] == ["rgb(244, 244, 244)", "rgb(27, 27, 27)"], f"light: {colours['light']}")
        check(colours["dark"] == ["rgb(30, 31, 34)", "rgb(232, 232, 232)"], f"dark: {colours['dark']}")
    finally:
        driver.quit()


def case_screenshot():
    """The page with a result and its notes, saved as web-page.png."""
    folder = pathlib.Path(os.environ.get("MORVANE_SCREENSHOTS") or WORK)
    folder.mkdir(parents=True, exist_ok=True)
    driver = browser()
    try:
        driver.set_window_size(900, 900)
        open_page(driver, page_url())
        driver.find_element(By.ID, "upper").send_keys("https://e.example/p?a=1&b=&c=x=y&d=#top")
        driver.find_element(By.ID, "trim").click()
        shot = folder / "web-page.png"
        check(driver.save_screenshot(str(shot)) and shot.stat().st_size > 0, "a screenshot")
        print(f"saved {shot}")
    finally:
        driver.quit()


def case_limits():
    """A line or a box text too long for the page is refused with a message naming it, the rest as before."""
    downloads = WORK / "downloads"
    downloads.mkdir(exist_ok=True)
    driver = browser(downloads)
    try:
        open_page(driver, page_url())
        path = WORK / "long.txt"
        path.write_bytes(b"p?a=1&b=\r\np?" + b"k=v&" * (4 << 20) + b"z=1\np?c=1\n")
        got, messages, listed = converted_by_page(driver, path, downloads, (False, False, False))
        check(got == b"p//a/1\r\n", f"the lines before the long one are converted: {got[:40]!r}")
        check(listed == ["morvane-cli: line 2: longer than the 16 MiB a line may have here"], f"the message: {listed}")
        check(messages == b"morvane-cli: line 2: longer than the 16 MiB a line may have here\n", f"the messages: {messages!r}")
        status_text = driver.find_element(By.ID, "file-status").get_property("textContent")
        check(status_text == "long.txt: The conversion stopped. 1 message.", f"the file's status: {status_text!r}")
        # The box: both boxes stay as they were.
        driver.execute_script("document.getElementById('upper').value = 'p?a=1&'.repeat(3 << 20);"
                              "document.getElementById('lower').value = 'before';")
        driver.find_element(By.ID, "trim").click()
        check(status(driver) == "Not enough memory to convert this address; both boxes are as they were.",
              f"a box text too long: {status(driver)!r}")
        check(value(driver, "lower") == "before" and len(value(driver, "upper")) == 6 * (3 << 20),
              "a box text too long leaves both boxes")
        driver.execute_script("document.getElementById('upper').value = 'p?a=1&b='")
        driver.find_element(By.ID, "trim").click()
        check((value(driver, "lower"), status(driver)) == ("p//a/1", "Dropped 1 empty argument; kept 1."),
              "the box converts after a text too long")
        # What the module cannot go on from is a trap, never a write through a null pointer.
        trapped = driver.execute_script(
            "try { page.box.mv_box_sentence(1000000); return 'no trap'; } catch (e) { return e.constructor.name; }")
        check(trapped == "RuntimeError", f"an index past the sentences: {trapped}")
    finally:
        driver.quit()


def case_progress():
    """A large file shows its progress as it is read, a piece after another, before the download is offered."""
    downloads = WORK / "downloads"
    downloads.mkdir(exist_ok=True)
    path = WORK / "large.txt"
    # Numbered lines: the result comes to the page in parts, and parts of like lines would hide their order.
    line = b"https://shop.example.com/list?cat=%d&f%%5Bsize%%5D=12&sort=&page=3\r\n"
    path.write_bytes(b"".join(line % number for number in range((40 << 20) // len(line))))
    driver = browser(downloads)
    try:
        open_page(driver, page_url())
        driver.execute_script(
            "window.seen = []; const bar = document.getElementById('progress');"
            "new MutationObserver(() => { if (!bar.hidden) window.seen.push(bar.value); })"
            ".observe(bar, {attributes: true, attributeFilter: ['value']});")
        got, _, listed = converted_by_page(driver, path, downloads, (False, False, False))
        with open(path, "rb") as given:
            expected = subprocess.run([CLI, "--jobs", "1"], stdin=given, capture_output=True).stdout
        check(got == expected, "the large file converts as the filter converts it")
        seen = [value for value in driver.execute_script("return window.seen") if value > 0]
        size = path.stat().st_size
        check(len(seen) >= 4 and seen == sorted(seen) and seen[-1] < size,
              f"progress shown on the way: {seen} of {size}")
        check(driver.find_element(By.ID, "progress").get_property("hidden"), "the progress bar goes once done")
    finally:
        driver.quit()


CASES = {"box": case_box, "new-mode": case_new_mode, "status": case_status, "files": case_files,
         "drop": case_drop, "requests": case_requests, "dark": case_dark, "screenshot": case_screenshot, "limits": case_limits,
         "progress": case_progress}
CASES[CASE]()
if failures:
    print(f"{len(failures)} checks failed", file=sys.stderr)
    sys.exit(1)
print(f"{CASE}: every check holds")
