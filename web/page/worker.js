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

// The worker: converts the file it is sent, in blocks, and sends back progress, messages and the result.
function morvaneWorker() {
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  // Progress is sent at most this often, in bytes read.
  const progressStep = 4 << 20;

  async function convert({ module, file, pathForm, keep, notes }) {
    const reader = new FileReaderSync();
    const results = [];
    const messageBytes = [];
    let messages = '';
    let position = 0;
    let told = 0;
    let exports = null;
    const page = {
      read(into, room) {
        const end = Math.min(file.size, position + (room >>> 0));
        if (end <= position) {
          return 0;
        }
        let bytes;
        try {
          bytes = new Uint8Array(reader.readAsArrayBuffer(file.slice(position, end)));
        } catch {
          return -1;
        }
        new Uint8Array(exports.memory.buffer, into >>> 0, bytes.length).set(bytes);
        position += bytes.length;
        if (position - told >= progressStep) {
          told = position;
          postMessage({ progress: position, size: file.size });
        }
        return bytes.length;
      },
      results(at, size) {
        // A Blob holds its own copy, which the browser may keep on disk.
        results.push(new Blob([new Uint8Array(exports.memory.buffer, at >>> 0, size >>> 0)]));
      },
      messages(at, size) {
        const bytes = new Uint8Array(exports.memory.buffer, at >>> 0, size >>> 0);
        messageBytes.push(new Blob([bytes]));
        messages += decoder.decode(bytes);
      },
    };
    // A new instance for each file: one that trapped is never used again.
    exports = await morvaneInstance(module, page);
    const writtenAt = exports.mv_lines_written() >>> 0;
    let status;
    try {
      status = exports.mv_convert_lines(pathForm ? 1 : 0, keep ? 1 : 0, notes ? 1 : 0);
    } catch (error) {
      if (!(error instanceof WebAssembly.RuntimeError)) {
        throw error;
      }
      const written = new Uint32Array(exports.memory.buffer, writtenAt, 1)[0];
      const fresh = await morvaneInstance(module, page);
      exports = fresh;
      exports.mv_out_of_memory(written);
      status = 2;
    }
    postMessage({
      done: true,
      status,
      result: new Blob(results),
      messages,
      messageFile: new Blob(messageBytes, { type: 'text/plain' }),
    });
  }

  self.onmessage = ({ data }) => {
    convert(data).catch((error) => postMessage({ failed: String(error) }));
  };
}
