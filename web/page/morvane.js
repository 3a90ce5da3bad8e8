'use strict';
// The page: the upper box converted as the window's button converts it, and files converted as the filter's
// line mode converts its input, in a worker. Every sentence about an address comes from the module.

// The smallest module with a 128-bit SIMD instruction: where it validates, the simd128 module runs.
const simdProbe = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // the header
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b, // one type: () -> v128
  0x03, 0x02, 0x01, 0x00, // one function of it
  0x0a, 0x08, 0x01, 0x06, 0x00, 0x41, 0x00, 0xfd, 0x0f, 0x0b, // i32.const 0, i8x16.splat, end
]);

// The kernel the page runs: the one "?kernel=" names, for comparing them, else the best the browser runs.
function chosenKernel() {
  const named = new URLSearchParams(location.search).get('kernel');
  if (named === 'portable' || named === 'simd128') {
    return named;
  }
  return WebAssembly.validate(simdProbe) ? 'simd128' : 'portable';
}

// The module's script, added to the page (a classic script loads from file://, where fetch fails).
function loadModule(kernel) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = `module-${kernel}.js`;
    script.onload = () => {
      const text = atob(self.morvaneModules[kernel]);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) {
        bytes[i] = text.charCodeAt(i);
      }
      resolve(WebAssembly.compile(bytes));
    };
    script.onerror = () => reject(new Error(`module-${kernel}.js did not load`));
    document.head.append(script);
  });
}

// UTF-16 units in the module's memory, as a string; lone surrogates stay as they are.
function unitsToString(memory, at, units) {
  const view = new Uint16Array(memory.buffer, at >>> 0, units >>> 0);
  let text = '';
  for (let i = 0; i < view.length; i += 8192) {
    text += String.fromCharCode.apply(null, view.subarray(i, i + 8192));
  }
  return text;
}

// A NUL-terminated UTF-8 text in the module's memory.
function cString(memory, at) {
  const bytes = new Uint8Array(memory.buffer, at >>> 0);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
}

const page = {
  module: null,
  box: null, // the instance that converts the upper box
  started: 0, // when the file being converted was chosen
};

const element = (id) => document.getElementById(id);

// The instance for the box; the imports for files are never called through it.
async function newBoxInstance() {
  const none = () => {
    throw new WebAssembly.RuntimeError('the box converts no file');
  };
  page.box = await morvaneInstance(page.module, { results: none, messages: none });
}

function showStatus(sentences) {
  element('status').textContent = sentences.join(' ');
}

// The button: the result in the lower box and the sentences on the status line, or, when the text is too
// long for memory, both boxes as they were.
async function trim() {
  const text = element('upper').value;
  const pathForm = element('new-mode').checked;
  const box = page.box;
  let sentences;
  try {
    const at = box.mv_box_room(text.length) >>> 0;
    if (at === 0) {
      showStatus([cString(box.memory, box.mv_box_too_long())]);
      return;
    }
    const units = new Uint16Array(box.memory.buffer, at, text.length);
    for (let i = 0; i < text.length; ++i) {
      units[i] = text.charCodeAt(i);
    }
    const converted = box.mv_box_convert(pathForm ? 1 : 0) !== 0;
    const result = converted ? unitsToString(box.memory, box.mv_box_result(), box.mv_box_result_units()) : '';
    sentences = [];
    for (let i = 0, count = box.mv_box_sentences() >>> 0; i < count; ++i) {
      sentences.push(unitsToString(box.memory, box.mv_box_sentence(i), box.mv_box_sentence_units(i)));
    }
    element('lower').value = result;
  } catch (error) {
    if (!(error instanceof WebAssembly.RuntimeError)) {
      throw error;
    }
    // A trap leaves an instance unusable: a new one takes its place.
    await newBoxInstance();
    sentences = [cString(page.box.memory, page.box.mv_box_too_long())];
  }
  showStatus(sentences);
}

// The name the download gets: "links.txt" -> "links.converted.txt".
function convertedName(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? `${name.slice(0, dot)}.converted${name.slice(dot)}` : `${name}.converted`;
}

let worker = null;

// The worker, made when the page starts: it warms the module up before the first file comes.
function startWorker() {
  const source = `${morvaneInstance}\n(${morvaneWorker})();\n`;
  worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
  worker.onmessage = ({ data }) => warmed(data.warmed);
  worker.postMessage({ module: page.module });
}

// For the benchmark: the warming rounds' times, once they are over.
function warmed(rounds) {
  document.documentElement.dataset.warmed = rounds.map((each) => each.toFixed(1)).join(' ');
}

// Offers `blob` as a download named `name` through the link `id`.
function offer(id, blob, name, caption) {
  const link = element(id);
  if (link.href) {
    URL.revokeObjectURL(link.href);
  }
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.textContent = caption;
  link.hidden = false;
  return link;
}

function fileFinished(file, data, result) {
  const progress = element('progress');
  progress.hidden = true;
  const name = convertedName(file.name);
  if (data.messageCount > 0) {
    offer('download-messages', data.messageFile, `${name}.messages.txt`, 'Download the messages');
  }
  const link = offer('download', result, name, `Download ${name}`);
  // For the benchmark: the time the user waited, and the module's share of it.
  link.dataset.milliseconds = String(performance.now() - page.started);
  link.dataset.converting = String(data.converting);
  link.dataset.stages = JSON.stringify(data.stages);
  const list = element('messages');
  list.replaceChildren();
  for (const line of data.messages) {
    const item = document.createElement('li');
    item.textContent = line;
    list.append(item);
  }
  const more = data.messageCount - data.messages.length;
  if (more > 0) {
    const item = document.createElement('li');
    item.textContent = `… and ${more} more messages.`;
    list.append(item);
  }
  const outcome = ['Every line was converted.', 'Some lines had no result.', 'The conversion stopped.'][data.status];
  const count = data.messageCount;
  element('file-status').textContent = `${file.name}: ${outcome} ${count} ${count === 1 ? 'message' : 'messages'}.`;
  element('file').disabled = false;
}

function convertFile(file) {
  page.started = performance.now();
  // The worker starts reading the file while the page shows that it does.
  worker.postMessage({
    file,
    pathForm: !element('trim-only').checked,
    keep: element('keep').checked,
    notes: element('notes').checked,
  });
  element('file').disabled = true;
  element('download').hidden = true;
  element('download-messages').hidden = true;
  element('messages').replaceChildren();
  const progress = element('progress');
  progress.max = file.size;
  progress.value = 0;
  progress.hidden = false;
  element('file-status').textContent = `Converting ${file.name}…`;
  // The result's parts, each a Blob made as it comes while the worker converts on.
  const parts = [];
  worker.onmessage = ({ data }) => {
    if (data.warmed) {
      warmed(data.warmed);
    } else if (data.part) {
      parts.push(new Blob([new Uint8Array(data.part, 0, data.size)]));
      worker.postMessage({ spare: data.part }, [data.part]);
    } else if (data.progress !== undefined) {
      progress.value = data.progress;
    } else if (data.done) {
      // Each Blob made costs a call to the browser: a result of one part is that part.
      fileFinished(file, data, parts.length === 1 ? parts[0] : new Blob(parts));
    } else {
      element('file-status').textContent = `${file.name} could not be converted: ${data.failed}`;
      progress.hidden = true;
      element('file').disabled = false;
    }
  };
}

async function start() {
  const kernel = chosenKernel();
  page.module = await loadModule(kernel);
  await newBoxInstance();
  startWorker();
  element('kernel').textContent = `Kernel: ${kernel}.`;
  document.documentElement.dataset.kernel = kernel;
  element('trim').addEventListener('click', () => trim());
  element('trim').disabled = false;
  const input = element('file');
  input.addEventListener('change', () => {
    if (input.files.length > 0) {
      convertFile(input.files[0]);
    }
  });
  input.disabled = false;
  const drop = element('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    if (event.dataTransfer.files.length > 0 && !input.disabled) {
      convertFile(event.dataTransfer.files[0]);
    }
  });
  // A file dropped beside the zone is not opened in place of the page.
  for (const type of ['dragover', 'drop']) {
    window.addEventListener(type, (event) => event.preventDefault());
  }
  document.documentElement.dataset.ready = 'true';
}

start().catch((error) => {
  element('status').textContent = `The page could not start: ${error.message}`;
});
