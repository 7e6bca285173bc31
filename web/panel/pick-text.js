// What the panel says about a picked point and a measured distance.

import { formatTime } from "./labels.js";
import { formatValue } from "./colour-maps.js";

function coordinates(p) {
  return "(" + p.map((v) => Number(v.toPrecision(5))).join(", ") + ")";
}

// An element as the scene numbers it: the d3plot database's id, or its
// number in the model file (which keeps no ids), said as such.
function elementLine(info) {
  const kind = info.elementKind ? " (" + info.elementKind + ")" : "";
  if (info.elementIdsFrom === "model file") return "Element #" + info.elementId + " of the model file" + kind;
  if (info.elementId === 0) return "Element: not in the d3plot database" + kind;
  return "Element " + info.elementId + kind;
}

// The element under the pointer and its nearest node, at the time shown.
export function pickText(info, adapter) {
  const lines = [];
  if (info.elementId !== undefined) lines.push(elementLine(info));
  else if (info.elementKind) lines.push("Element: " + info.elementKind + " (the scene gives no element ids)");
  else lines.push("Element: the scene gives no element ids");
  if (info.nodeId !== undefined) lines.push("Node " + info.nodeId + " " + coordinates(info.point));
  else if (info.point) lines.push("Point " + coordinates(info.point) + " (the scene gives no node ids)");
  // The result shown, at the picked point (as coloured there).
  if (info.result) lines.push(info.result.name + " = " + formatValue(info.result.value) + " here");
  if (adapter.dynamic) lines.push("at t = " + formatTime(adapter.time()));
  return lines.join("\n");
}

// A picked point: its node when the scene gives node ids, and where it is.
function pointName(info) {
  return (info.nodeId !== undefined ? "node " + info.nodeId + " " : "point ") + coordinates(info.point);
}

// The distance between the two last picked points (the nearest corner of
// the element under each click).
export function measureText(picks) {
  if (picks.length < 2) return "From " + pointName(picks[0]) + "; click the second point";
  const [a, b] = picks;
  const d = Math.hypot(a.point[0] - b.point[0], a.point[1] - b.point[1], a.point[2] - b.point[2]);
  return "Distance " + Number(d.toPrecision(5)) + " from " + pointName(a) + " to " + pointName(b);
}
