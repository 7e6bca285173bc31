// Uploads of large vertex and index arrays in slices, each in a task of
// its own. three.js uploads a geometry's arrays whole (gl.bufferData, then
// gl.bufferSubData of what changed) within the draw; at a million elements
// that is tens of MB at first and 13 MB of positions a frame, and the
// page's thread waits while the browser's GPU side takes them in. Here
// three.js's first draw only sizes the large buffers; from then on this
// module fills them: markChanged records what changed, uploadSome sends
// slices of it until a time budget is spent, and the viewer draws once
// nothing is left, so a picture never mixes two states.

export const kSliceBytes = 1 << 20;

// Large arrays this module sized: array → { target, buffer, data, ranges,
// queue }; the queue of changed arrays is the WebGL context's.
const owned = new WeakMap();
const queues = new WeakMap();
const queueOf = (gl) => {
  if (!queues.has(gl)) queues.set(gl, []);
  return queues.get(gl);
};

// Resolves once the GPU side has done every command given so far (a
// fence, polled between tasks): what follows then does not queue behind
// it on the page's thread.
export function gpuDone(gl) {
  const fence = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
  gl.flush();
  return new Promise((resolve) => {
    const poll = () => {
      if (gl.getSyncParameter(fence, gl.SYNC_STATUS) !== gl.SIGNALED) return setTimeout(poll, 4);
      gl.deleteSync(fence);
      resolve();
    };
    setTimeout(poll, 0);
  });
}

// An attribute's elements [start, start + count) changed: three.js sends
// them at the next draw, or, for an array this module sized, uploadSome.
export function markChanged(attribute, start = 0, count = attribute.array.length - start) {
  const own = owned.get(attribute.array);
  if (own) {
    // (gl.bufferSubData takes a length of 0 as "to the end".)
    if (count <= 0) return;
    if (own.ranges.length === 0) own.queue.push(own);
    own.ranges.push([start, count]);
    return;
  }
  if (start !== 0 || count !== attribute.array.length) attribute.addUpdateRange(start, count);
  attribute.needsUpdate = true;
}

// Whether changes wait for uploadSome.
export const uploadsPending = (renderer) => queueOf(renderer.getContext()).length > 0;

// Sends changed slices until budgetMs have passed (at least one slice);
// returns whether all are sent.
export function uploadSome(renderer, budgetMs = Infinity) {
  const gl = renderer.getContext();
  const queue = queueOf(gl);
  if (queue.length === 0) return true;
  const t0 = performance.now();
  // No vertex array bound: an index buffer bound now changes none.
  gl.bindVertexArray(null);
  while (queue.length) {
    const own = queue[0];
    const [start, count] = own.ranges[0];
    const n = Math.min(count, Math.max(1, Math.floor(kSliceBytes / own.data.BYTES_PER_ELEMENT)));
    gl.bindBuffer(own.target, own.buffer);
    gl.bufferSubData(own.target, start * own.data.BYTES_PER_ELEMENT, own.data, start, n);
    if (n === count) own.ranges.shift();
    else own.ranges[0] = [start + n, count - n];
    if (own.ranges.length === 0) queue.shift();
    if (performance.now() - t0 >= budgetMs) break;
  }
  gl.bindBuffer(gl.ARRAY_BUFFER, null);
  // three.js's record of the bindings is stale now.
  renderer.resetState();
  return queue.length === 0;
}

// draws: the renderer's first draws, one a task, of everything to upload
// (a program's first use waits for its link, so each draw brings in few);
// their picture is not shown: it lacks the data until the last slice.
// Arrays under a slice go up in the draws as usual; the large ones are
// sized there and sent here, a slice a task.
export async function uploadInSlices(renderer, draws) {
  const gl = renderer.getContext();
  const plain = gl.bufferData;
  const sized = function (target, data, usage) {
    if (!ArrayBuffer.isView(data) || data.byteLength <= kSliceBytes) return plain.apply(gl, arguments);
    const binding = target === gl.ELEMENT_ARRAY_BUFFER ? gl.ELEMENT_ARRAY_BUFFER_BINDING : gl.ARRAY_BUFFER_BINDING;
    const own = { target, buffer: gl.getParameter(binding), data, ranges: [[0, data.length]], queue: queueOf(gl) };
    owned.set(data, own);
    own.queue.push(own);
    plain.call(gl, target, data.byteLength, usage);
  };
  for (const draw of draws) {
    gl.bufferData = sized;
    try {
      draw();
    } finally {
      delete gl.bufferData;
    }
    await gpuDone(gl);
  }
  while (!uploadSome(renderer, 0)) await gpuDone(gl);
}
