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

// The worker: converts the file it is sent, a piece at a time, reading the next piece while the module
// converts one, and sends back progress, the result and the messages.
function morvaneWorker() {
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  // The bytes read at once: fewer reads cost less, and the module holds about this much. The first pieces are
  // smaller, so that converting starts soon and the next reads go on meanwhile.
  const firstPiece = 1 << 20;
  const piece = 8 << 20;
  // The result is gathered into Blobs of about this size: a Blob made costs a call to the browser.
  const resultPart = 16 << 20;
  // The messages the page lists; all of them are in their download.
  const listed = 1000;

  async function convert({ module, file, pathForm, keep, notes }) {
    const results = [];
    let gathered = new Uint8Array(resultPart);
    let used = 0;
    const messageBytes = [];
    const messages = [];
    let messageCount = 0;
    let exports = null;
    const page = {
      results(at, size) {
        const bytes = new Uint8Array(exports.memory.buffer, at >>> 0, size >>> 0);
        if (used + bytes.length > gathered.length) {
          results.push(new Blob([gathered.subarray(0, used)]));
          gathered = new Uint8Array(Math.max(resultPart, bytes.length));
          used = 0;
        }
        gathered.set(bytes, used);
        used += bytes.length;
      },
      messages(at, size) {
        const bytes = new Uint8Array(exports.memory.buffer, at >>> 0, size >>> 0);
        messageBytes.push(new Blob([bytes]));
        // Each call brings whole lines.
        const lines = decoder.decode(bytes).split('\n');
        lines.pop();
        messageCount += lines.length;
        messages.push(...lines.slice(0, Math.max(0, listed - messages.length)));
      },
    };
    // A new instance for each file: one that trapped is never used again.
    exports = await morvaneInstance(module, page);
    const writtenAt = exports.mv_lines_written() >>> 0;
    let status;
    let converting = 0; // milliseconds in the module
    try {
      exports.mv_lines_begin(pathForm ? 1 : 0, keep ? 1 : 0, notes ? 1 : 0);
      let position = 0;
      let size = firstPiece;
      let next = file.slice(0, size).arrayBuffer();
      for (;;) {
        const bytes = new Uint8Array(await next);
        position += bytes.length;
        const last = position >= file.size || bytes.length === 0;
        if (!last) {
          size = Math.min(2 * size, piece);
          next = file.slice(position, position + size).arrayBuffer();
        }
        // The room first: making it may grow the memory, which detaches the buffer it had.
        const room = exports.mv_lines_room(bytes.length) >>> 0;
        new Uint8Array(exports.memory.buffer, room, bytes.length).set(bytes);
        const started = performance.now();
        const fed = exports.mv_lines_feed(bytes.length, last ? 1 : 0);
        converting += performance.now() - started;
        if (!fed || last) {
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
      exports = await morvaneInstance(module, page);
      exports.mv_out_of_memory(written);
      status = 2;
    }
    results.push(new Blob([gathered.subarray(0, used)]));
    postMessage({
      done: true,
      status,
      converting,
      result: new Blob(results),
      messages,
      messageCount,
      messageFile: new Blob(messageBytes, { type: 'text/plain' }),
    });
  }

  self.onmessage = ({ data }) => {
    convert(data).catch((error) => postMessage({ failed: String(error) }));
  };
}
