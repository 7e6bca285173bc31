// The words and numbers the panel shows, the same in both viewers.

// A scene names a part "part_" and the deck's name in some formats and the
// plain name in others; the panel shows the plain name. A VRML or X3D node
// name cannot hold a ".", which the scene writers turn into "_": the panel
// does the same so both viewers show one name.
export function displayName(name) {
  const plain = name.startsWith("part_") && name.length > 5 ? name.slice(5) : name;
  return plain.replaceAll(".", "_");
}

export function formatTime(value) {
  if (!Number.isFinite(value)) return "–";
  return Number(value.toPrecision(4)).toString();
}

// "t = 26.74 of 70.03 ms": the model time, its end and the unit (when known).
export function timeReadout(time, endTime, unit) {
  const tail = unit ? "\u00a0" + unit : "";
  if (!Number.isFinite(endTime)) return "t = " + formatTime(time) + tail;
  return "t = " + formatTime(time) + " of " + formatTime(endTime) + tail;
}

// A deletion group's times from the frames: the last frame at which its
// elements are still there and the first at which they are gone. The
// deletion time is written with six significant digits, so a frame within
// that rounding of it counts as at it (the elements still there).
export function groupTimes(deleteTime, frameTimes) {
  if (!Number.isFinite(deleteTime) || !frameTimes || frameTimes.length === 0)
    return { lastShownTime: NaN, goneTime: NaN };
  const slack = Math.abs(deleteTime) * 1e-5;
  let lastShownTime = NaN, goneTime = NaN;
  for (const t of frameTimes) {
    if (t <= deleteTime + slack) lastShownTime = t;
    else if (!(goneTime <= t)) goneTime = t;
  }
  return { lastShownTime, goneTime };
}

// The label of a deletion group: when its elements are gone.
export function groupLabel(group) {
  const { goneTime, lastShownTime } = group;
  if (Number.isFinite(goneTime)) return "gone at t\u00a0=\u00a0" + formatTime(goneTime);
  if (Number.isFinite(lastShownTime)) return "gone after t\u00a0=\u00a0" + formatTime(lastShownTime);
  if (group.step !== undefined) return "gone at time step " + group.step;
  return group.name;
}

// The tooltip of a group: the interval in which its elements went.
export function groupTitle(group, ownerLabel) {
  const { goneTime, lastShownTime } = group;
  let when = groupLabel(group);
  if (Number.isFinite(goneTime) && Number.isFinite(lastShownTime))
    when = "deleted between t\u00a0=\u00a0" + formatTime(lastShownTime) + " and t\u00a0=\u00a0" + formatTime(goneTime);
  return group.name + ": elements of " + ownerLabel + ", " + when;
}

// The seven views every Quarvis scene names, with the panel's labels.
export const kViews = [
  ["Normal", "Normal"],
  ["Front", "Front"],
  ["Rear", "Rear"],
  ["Top", "Top"],
  ["Bottom", "Bottom"],
  ["Right_Side", "Right"],
  ["Left_Side", "Left"],
];
export const kFitAll = "FitAll";

// One pass of the animation, in seconds, whatever the model's time unit.
export const kDefaultPassSeconds = 5;

// Clearly different hues for neighbouring parts (a near-white written
// palette tells parts apart poorly): a golden-angle walk round the hue
// circle at two lightnesses. Returns [r, g, b] in 0..1.
export function partColour(index) {
  const hue = (index * 137.508) % 360;
  const light = index % 2 === 0 ? 0.55 : 0.68;
  return hslToRgb(hue, 0.6, light);
}

function hslToRgb(h, s, l) {
  const c = (1 - Math.abs(2 * l - 1)) * s;
  const x = c * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = l - c / 2;
  const [r, g, b] = h < 60 ? [c, x, 0] : h < 120 ? [x, c, 0] : h < 180 ? [0, c, x]
    : h < 240 ? [0, x, c] : h < 300 ? [x, 0, c] : [c, 0, x];
  return [r + m, g + m, b + m];
}

// Whether a palette (colours in 0..1) is near-white: most parts light and
// unsaturated, so they cannot be told apart.
export function nearWhite(colours) {
  if (colours.length === 0) return false;
  const pale = colours.filter(([r, g, b]) => Math.min(r, g, b) > 0.7).length;
  return pale >= colours.length / 2;
}
