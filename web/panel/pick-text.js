// What the panel says about a picked point and a measured distance.

import { formatTime } from "./labels.js";

function coordinates(p) {
  return "(" + p.map((v) => Number(v.toPrecision(5))).join(", ") + ")";
}

// The element under the pointer and its nearest node, at the time shown.
export function pickText(info, adapter) {
  const lines = [];
  if (info.elementId !== undefined) lines.push("Element " + info.elementId + (info.elementKind ? " (" + info.elementKind + ")" : ""));
  else if (info.elementKind) lines.push("Element: " + info.elementKind + " (the scene gives no element ids)");
  else lines.push("Element: the scene gives no element ids");
  if (info.nodeId !== undefined) lines.push("Node " + info.nodeId + " " + coordinates(info.point));
  else if (info.point) lines.push("Point " + coordinates(info.point) + " (the scene gives no node ids)");
  if (adapter.dynamic) lines.push("at t = " + formatTime(adapter.time()));
  return lines.join("\n");
}

// The distance between the two last picked nodes.
export function measureText(picks) {
  if (picks.length < 2) return "Node " + picks[0].nodeId + "; click the second node";
  const [a, b] = picks;
  const d = Math.hypot(a.point[0] - b.point[0], a.point[1] - b.point[1], a.point[2] - b.point[2]);
  return "Nodes " + a.nodeId + " – " + b.nodeId + ": distance " + Number(d.toPrecision(5));
}
