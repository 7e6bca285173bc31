// Fitting a view to the model, the same in both viewers: the camera looks
// at the middle of the model's box along the view's direction, from just
// far enough for every corner of the box to lie inside the picture.

const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];

// The eight corners of a box { min, max } (arrays of three).
export function boxCorners(min, max) {
  const corners = [];
  for (let i = 0; i < 8; ++i) corners.push([i & 1 ? max[0] : min[0], i & 2 ? max[1] : min[1], i & 4 ? max[2] : min[2]]);
  return corners;
}

// The distance from the centre of the corners, along `back` (the view's
// +z: towards the eye), at which the view with axes right, up, back and
// half-angle tangents tanH (across) and tanV (up) holds every corner, with
// a small margin. fovOfSmallerSide: the angle of the picture's smaller
// side, as a VRML/X3D viewpoint gives it; aspect = width / height.
export function fitDistance(corners, right, up, back, fovOfSmallerSide, aspect) {
  const t = Math.tan(Math.min(fovOfSmallerSide, 3) / 2);
  const tanH = aspect >= 1 ? t * aspect : t;
  const tanV = aspect >= 1 ? t : t / aspect;
  const centre = [0, 1, 2].map((k) => corners.reduce((s, c) => s + c[k], 0) / corners.length);
  let distance = 0, size = 0;
  for (const corner of corners) {
    const d = corner.map((v, k) => v - centre[k]);
    const x = Math.abs(dot(d, right)), y = Math.abs(dot(d, up)), z = dot(d, back);
    // A 5 % margin on the picture's sides.
    distance = Math.max(distance, z + (1.05 * x) / tanH, z + (1.05 * y) / tanV);
    size = Math.max(size, Math.hypot(...d));
  }
  return { centre, distance: Math.max(distance, size * 1e-3, 1e-6) };
}
