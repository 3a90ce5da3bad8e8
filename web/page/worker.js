'use strict';
// What the page and its worker share: an instance of the module, and the worker's conversion of a file. The
// worker is made from these functions' own text (a worker cannot be loaded from file://), so each refers to
// nothing outside itself but the other.

// An instance of `module` with the page's side of its imports; `page` holds read, results and messages. The
// C library's few calls get their answers here: no environment, no files, and an exit is a trap.
async function morvaneInstance(module, page) {
  let memory = null;
  const noFiles = () => 8; // EBADF
  const wasi = {
    environ_get: () => 0,
    environ_sizes_get: (countAt, sizeAt) => {
      const view = new DataView(memory.buffer);
      view.setUint32(countAt >>> 0, 0, true);
      view.setUint32(sizeAt >>> 0, 0, true);
      return 0;
    },
    fd_close: noFiles,
    fd_seek: noFiles,
    fd_write: noFiles,
    proc_exit: (status) => {
      throw new WebAssembly.RuntimeError(`the module exited with ${status}`);
    },
  };
  const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi, page });
  memory = instance.exports.memory;
  instance.exports._initialize();
  return instance.exports;
}

// The worker: converts the file it is sent, a piece at a time, the browser reading on while the module
// converts, and sends back progress, the result and the messages.
function morvaneWorker() {
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  // The module converts the file in pieces of this size, gathered from the chunks the browser reads it in.
  // The first piece is smaller, so that converting starts soon.
  const firstPiece = 256 << 10;
  const piece = 1 << 20;
  // The result goes to the page in parts of this size, made into Blobs there while the worker converts on: a
  // Blob made costs a call to the browser, which would otherwise all come at the end of the wait.
  const resultPart = 4 << 20;
  // The messages the page lists; all of them are in their download.
  const listed = 1000;

  // A few lines of the kinds people clean, converted in each option set when the worker starts. V8 first runs
  // a module's functions as its baseline compiler made them and recompiles those that run often with its
  // optimising one, between calls: a file's few long calls would otherwise run mostly in the slower code.
  const warmingLines = [
    'https://shop.example.com/item/1?id=7&sort=&q=red%20shoes&page=&f[size]=4&ref=mail',
    'https://shop.example.com/list?cat=3&f%5Bsize%5D=2&f%5Bbrand%5D=&sort=&page=1',
    'https://news.example.org/a-story?utm_source=letter&utm_campaign=&fbclid=&id=9',
    'https://www.example.com/search?q=cheap+flights&lang=en&sid=',
    'https://cdn.example.net/img/5.jpg?w=640&h=&auto=format%2Ccompress',
    'https://example.com/p?a=1',
    'https://example.com/about/team/2',
    'https://example.com/login?next=%2Fhome&remember',
    '',
  ];
  // Rounds of about this many bytes, until a round takes no less time than the one before, or at most this
  // many: the optimised code replaces the baseline's in the background, a function at a time.
  const warmingBytes = 1 << 20;
  const warmingRounds = 12;

  // The instance that converts files, kept from one file to the next while its memory stays below this (a
  // memory never shrinks): its code is warm, its memory grown. Its imports call the file's sink.
  const keptMemory = 64 << 20;
  let exports = null;
  let sink = { results() {}, messages() {} };
  const page = {
    results: (at, size) => sink.results(at, size),
    messages: (at, size) => sink.messages(at, size),
  };

  // The module, sent with the first message: every instance the worker makes is of it.
  let module = null;

  async function warmUp() {
    const line = new TextEncoder().encode(`${warmingLines.join('\r\n')}\n\0\n`);
    const bytes = new Uint8Array(Math.ceil(warmingBytes / line.length) * line.length);
    for (let at = 0; at < bytes.length; at += line.length) {
      bytes.set(line, at);
    }
    exports = await morvaneInstance(module, page);
    const rounds = [];
    for (let round = 0; round < warmingRounds; ++round) {
      const started = performance.now();
      for (const [pathForm, keep, notes] of [[1, 0, 0], [0, 0, 0], [1, 1, 1], [0, 1, 1]]) {
        exports.mv_lines_begin(pathForm, keep, notes);
        const room = exports.mv_lines_room(bytes.length) >>> 0;
        new Uint8Array(exports.memory.buffer, room, bytes.length).set(bytes);
        exports.mv_lines_feed(bytes.length, 1);
      }
      rounds.push(performance.now() - started);
      // The optimising compiler's results are taken up between calls.
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (round >= 3 && rounds[round] >= 0.95 * rounds[round - 1]) {
        break;
      }
    }
    return rounds;
  }

  // The result's bytes are gathered here, a part at a time. The page sends each part's buffer back once it
  // has made its Blob, to be filled again: a new one would cost its pages again.
  let gathered = new Uint8Array(resultPart);
  const spare = [];

  // Sends the `used` bytes gathered to the page as a part of the result, and takes another buffer.
  function sendPart(used) {
    postMessage({ part: gathered.buffer, size: used }, [gathered.buffer]);
    gathered = spare.pop() ?? new Uint8Array(resultPart);
  }

  // The number of lines in `bytes`, each ended by "\n".
  function linesIn(bytes) {
    let count = 0;
    for (let at = bytes.indexOf(10); at !== -1; at = bytes.indexOf(10, at + 1)) {
      ++count;
    }
    return count;
  }

  async function convert({ file, pathForm, keep, notes }) {
    let used = 0;
    // For the benchmark: milliseconds waiting for the file's chunks, copying them into the module, and
    // gathering its results and sending them to the page.
    const stages = { reading: 0, copying: 0, results: 0 };
    // The messages' bytes, made into one Blob at the end, and the first of them as lines for the list.
    const messageBytes = [];
    const messages = [];
    let messageCount = 0;
    sink = {
      results(at, size) {
        const started = performance.now();
        const bytes = new Uint8Array(exports.memory.buffer, at >>> 0, size >>> 0);
        if (used + bytes.length > gathered.length) {
          sendPart(used);
          used = 0;
          if (bytes.length > gathered.length) {
            // For a long line's result, once.
            gathered = new Uint8Array(bytes.length);
          }
        }
        gathered.set(bytes, used);
        used += bytes.length;
        stages.results += performance.now() - started;
      },
      messages(at, size) {
        const bytes = new Uint8Array(exports.memory.buffer, at >>> 0, size >>> 0);
        messageBytes.push(bytes.slice());
        messageCount += linesIn(bytes);
        // Each call brings whole lines, decoded only while the list has room for them.
        if (messages.length < listed) {
          const lines = decoder.decode(bytes).split('\n');
          lines.pop();
          messages.push(...lines.slice(0, listed - messages.length));
        }
      },
    };
    exports ??= await morvaneInstance(module, page);
    const writtenAt = exports.mv_lines_written() >>> 0;
    let status;
    let converting = 0; // milliseconds in the module
    // One stream of the file: its chunks come as the browser reads them, while the module converts.
    const reader = file.stream().getReader();
    try {
      exports.mv_lines_begin(pathForm ? 1 : 0, keep ? 1 : 0, notes ? 1 : 0);
      let chunk = new Uint8Array(0);
      let done = false;
      let position = 0;
      for (let size = firstPiece; ; size = piece) {
        // The room first: making it may grow the memory, which detaches the buffer it had.
        const at = exports.mv_lines_room(size) >>> 0;
        const room = new Uint8Array(exports.memory.buffer, at, size);
        let filled = 0;
        while (filled < size && !done) {
          if (chunk.length === 0) {
            const waited = performance.now();
            const read = await reader.read();
            stages.reading += performance.now() - waited;
            done = read.done;
            chunk = read.done ? chunk : read.value;
          }
          const copied = performance.now();
          const taken = Math.min(chunk.length, size - filled);
          room.set(chunk.subarray(0, taken), filled);
          chunk = chunk.subarray(taken);
          filled += taken;
          stages.copying += performance.now() - copied;
        }
        position += filled;
        const started = performance.now();
        const fed = exports.mv_lines_feed(filled, done ? 1 : 0);
        converting += performance.now() - started;
        if (!fed || done) {
          break;
        }
        postMessage({ progress: position, size: file.size });
      }
      status = exports.mv_lines_status();
    } catch (error) {
      if (!(error instanceof WebAssembly.RuntimeError)) {
        throw error;
      }
      // The lines written so far are in the download; the message names the next one.
      const written = new Uint32Array(exports.memory.buffer, writtenAt, 1)[0];
      // One that trapped is never used again.
      exports = await morvaneInstance(module, page);
      exports.mv_out_of_memory(written);
      status = 2;
    } finally {
      // The rest of a file that stopped is not read.
      reader.cancel().catch(() => {});
    }
    if (exports.memory.buffer.byteLength > keptMemory) {
      exports = null;
    }
    if (used > 0) {
      sendPart(used);
    }
    postMessage({
      stages,
      done: true,
      status,
      converting,
      messages,
      messageCount,
      messageFile: new Blob(messageBytes, { type: 'text/plain' }),
    });
  }

  // The first message brings the module to warm up; each file waits for the one before it.
  let queue = null;
  self.onmessage = ({ data }) => {
    if (data.spare) {
      // Only a buffer of the usual size is kept: after a long line's result the memory goes back.
      if (data.spare.byteLength === resultPart) {
        spare.push(new Uint8Array(data.spare));
      }
      return;
    }
    if (queue === null) {
      module = data.module;
      queue = warmUp().then(
        (rounds) => postMessage({ warmed: rounds }),
        () => {
          exports = null;
          postMessage({ warmed: [] });
        },
      );
      return;
    }
    queue = queue.then(() => convert(data).catch((error) => postMessage({ failed: String(error) })));
  };
}
