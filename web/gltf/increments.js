// A compact scene's morph targets are increments: target i holds frame i
// minus frame i - 1, and the animation weights every target up to the
// frame shown (animation extras "morphTargets": "increments"). The viewer
// blends a part's frames itself, at most two at a time, so it turns the
// targets back into frames when loading, and the weights with them.

export const hasIncrements = (extras) => extras?.morphTargets === "increments";

// Targets (arrays, or null for a target that moves nothing) summed in
// place into frames; a frame without an increment is the one before it.
export function framesFromIncrements(targets) {
  let last = null;
  for (let k = 0; k < targets.length; ++k) {
    const t = targets[k];
    if (!t) {
      targets[k] = last;
      continue;
    }
    if (last) for (let j = 0; j < t.length; ++j) t[j] += last[j];
    last = t;
  }
}

// One key's weights of increments into those of frames, in place (the same
// blend: frame k's weight is what target k has more than target k + 1).
export function frameWeights(w, from = 0, count = w.length - from) {
  for (let k = from, end = from + count; k < end; ++k) w[k] -= k + 1 < end ? w[k + 1] : 0;
}
