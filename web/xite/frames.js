// X_ITE's frames shown off its own canvas, one at a time.
//
// A WebGL canvas on the page is read back by the compositor at the end of
// the task that drew on it; with a software rasterizer (headless chromium,
// a machine without a GPU) the page then waits for the whole frame to be
// rasterized, seconds for a large model. And X_ITE draws a frame at every
// display refresh while anything moves, so frames queue behind a slow
// rasterizer and whatever waits for the GPU waits for all of them.
//
// So X_ITE's canvas is made transparent (it still takes the pointer: X_ITE's
// navigation and touch sensors work as before) and the picture is shown on
// a 2D canvas under it: after X_ITE has drawn a frame, a fence is put in
// the GPU's queue; it is looked at every 2 ms, and once it is signalled the
// frame is copied onto the 2D canvas (pixels already there) and X_ITE may
// draw the next one. X_ITE asks for frames through its browser's
// addBrowserEvent(); the request is held here until the last frame is shown.
//
// X_ITE finds what is under the pointer by drawing the scene into a
// buffer of its own and reading a pixel back, which waits for every frame
// in the GPU's queue; a pointer move while a frame is drawn is therefore
// taken once that frame is shown (the latest move only).
//
// Returns null (X_ITE then draws as it does by itself) when X_ITE's browser
// or its WebGL 2 context is not as expected.

export function showFramesOffCanvas(browser, host) {
  const gl = typeof browser.getContext === "function" ? browser.getContext() : null;
  const request = browser.addBrowserEvent;
  const ends = browser._endEvents;
  const root = host.shadowRoot;
  const canvas = root && root.querySelector("canvas.x_ite-private-canvas");
  const frame = canvas && canvas.parentElement;
  if (!gl || typeof gl.fenceSync !== "function" || typeof request !== "function" || !ends ||
      typeof ends.addFieldCallback !== "function" || !canvas || !frame || !gl.getContextAttributes().preserveDrawingBuffer)
    return null;

  const shown = document.createElement("canvas");
  shown.className = "quarvis-shown-frame";
  Object.assign(shown.style, {
    position: "absolute", left: "0", top: "0", width: "100%", height: "100%", pointerEvents: "none",
  });
  const context = shown.getContext("2d", { alpha: false });
  frame.style.position = "relative";
  frame.append(shown);
  canvas.style.opacity = "0";

  let fence = null; // the last frame's, until it is done
  let wanted = false; // X_ITE asked for a frame
  let timer = 0;
  let drawn = 0, presented = 0;
  let holds = 0; // X_ITE's frames wait while the viewer changes the scene
  const waiting = [];
  const motion = browser.motionNotifyEvent;
  let move = null; // the pointer move held while a frame is drawn
  let over = false; // what X_ITE said of the last move it took

  const present = () => {
    if (shown.width !== canvas.width || shown.height !== canvas.height) {
      shown.width = canvas.width;
      shown.height = canvas.height;
    }
    context.drawImage(canvas, 0, 0);
    presented = drawn;
    for (const resolve of waiting.splice(0)) resolve();
  };
  const poll = () => {
    timer = 0;
    if (fence) {
      if (gl.getSyncParameter(fence, gl.SYNC_STATUS) !== gl.SIGNALED) {
        timer = setTimeout(poll, 2);
        return;
      }
      gl.deleteSync(fence);
      fence = null;
      present();
    }
    if (move) {
      const [x, y] = move;
      move = null;
      over = motion.call(browser, x, y);
    }
    if (wanted && !holds) {
      wanted = false;
      request.call(browser);
    }
  };
  const schedule = () => {
    if (!timer) timer = setTimeout(poll, fence ? 2 : 0);
  };
  browser.addBrowserEvent = function () {
    wanted = true;
    schedule();
  };
  if (typeof motion === "function")
    browser.motionNotifyEvent = function (x, y, ...rest) {
      if (!fence || rest.length) return (over = motion.call(this, x, y, ...rest));
      move = [x, y];
      return over;
    };
  // The end of each frame X_ITE draws.
  ends.addFieldCallback("quarvis-shown-frame", () => {
    ++drawn;
    if (fence) gl.deleteSync(fence);
    fence = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
    gl.flush();
    schedule();
  });

  return {
    canvas: shown,
    // Runs fn (async), X_ITE drawing no frame until it is done.
    async held(fn) {
      ++holds;
      try {
        return await fn();
      } finally {
        --holds;
        if (wanted) schedule();
      }
    },
    // Resolves once the last frame X_ITE drew is on the page.
    shown() {
      if (presented === drawn && !fence) return Promise.resolve();
      return new Promise((resolve) => waiting.push(resolve));
    },
  };
}
